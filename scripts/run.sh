#!/usr/bin/env bash
# The README's run command: sets up the machine, builds Brisvane (x86_64) and starts
# it under Wine on the current display. Without a usable display it runs on a private
# Xvfb screen, takes a screenshot once the login window is up and says where it is.
#   BUILD_DIR   build folder (default: build/ in the repository)
#   SCREENSHOT  where the screenshot goes (default: <build folder>/brisvane-screenshot.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
builds="${BUILD_DIR:-$root/build}"
build="$builds/x86_64"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target Brisvane brisvane_web_engine
exe="$build/app/Brisvane.exe"

source "$root/scripts/wine-env.sh"
trap brisvane_env_cleanup EXIT
headless=
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  headless=1
  brisvane_start_xvfb
  echo "No display: running on a private Xvfb screen ($DISPLAY)."
fi
brisvane_make_prefix
# Wine reports the locale's language to the program (Chinese by default) without the
# Linux locale being generated; the shell itself keeps its own.
program_locale="${LC_ALL:-zh_CN.UTF-8}"

# --- The fake back end starts here (it serves the program's API, updates and object
# --- store on 127.0.0.1; the program's hosts point at it). -------------------------

# Back end, web site and update server (fake_servers/backend): HTTPS with a made-up
# certificate authority that this throwaway prefix trusts, plus plain HTTP for the test
# hosts; --configure-client points the client's host settings (cfg.json) at both.
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target FakeBackend >/dev/null
backend_ports="$WINEPREFIX/drive_c/fake-backend.port"
rm -f "$backend_ports"
/usr/lib/wine/wine64 "$build/fake_servers/backend/FakeBackend.exe" --https --port 0 --http-port 0 \
  --trust-ca --configure-client --port-file 'C:\fake-backend.port' </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 200); do
  [ -s "$backend_ports" ] && break
  sleep 0.1
done
[ -s "$backend_ports" ] || { echo "The fake back end did not start." >&2; exit 1; }
read -r backend_https backend_http <"$backend_ports"
echo "Fake back end: https://127.0.0.1:$backend_https/ (test hosts: http://127.0.0.1:$backend_http/)"

if [ -z "$headless" ]; then
  echo "Starting Brisvane on $DISPLAY; close its window to end."
  LC_ALL="$program_locale" /usr/lib/wine/wine64 "$exe"
  exit 0
fi

LC_ALL="$program_locale" /usr/lib/wine/wine64 "$exe" &
program=$!
for _ in $(seq 1 300); do
  xdotool search --name "翠岭星桥登录" >/dev/null 2>&1 && break
  kill -0 "$program" 2>/dev/null || { echo "Brisvane ended before its window appeared." >&2; exit 1; }
  sleep 0.1
done
sleep 3  # let it settle and paint
shot="${SCREENSHOT:-$builds/brisvane-screenshot.png}"
mkdir -p "$(dirname "$shot")"
/usr/bin/import -display "$DISPLAY" -window root "$shot"
echo "Screenshot of the running program: $shot"
