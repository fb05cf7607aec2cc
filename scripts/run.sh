#!/usr/bin/env bash
# The README's run command: sets up the machine, builds Brisvane (x86_64) with Tallowick,
# the stand-in meeting SDK and web engine, starts the fake back end and then Brisvane under
# Wine on the current display, where a person can sign in (README: "Running it") and land
# in the simulated meeting. Without a usable display it takes the road itself on a private
# Xvfb screen (the road test in demo mode) and saves a picture of each step.
#   bash scripts/run.sh [arguments...]
# The arguments go to Brisvane.exe (a link such as 'velmora://num=861234567&name=Ada&psw=pw-7Q/'
# joins by itself). The road takes none: without a display the script refuses arguments
# rather than leave them unused.
#   BUILD_DIR      build folder (default: build/ in the repository; a relative one is taken
#                  from the current folder, as is a relative SCREENSHOTS)
#   SCREENSHOTS    where the road's pictures go without a display (default: <build folder>/road)
#   BRISVANE_SDK_SCENARIO  the simulated meeting (default: another participant shares after 20 s)
# Ctrl-C or SIGTERM end the program (or the road) and clean up as its end does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
headless=
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  headless=1
  if [ $# -gt 0 ]; then
    echo "run.sh: there is no display here, so this run would take the road (the road test on a private screen), which takes no arguments; refused rather than leave them unused: $*" >&2
    echo "run.sh: give a display (DISPLAY) to start Brisvane.exe with them, or no arguments to take the road." >&2
    exit 2
  fi
fi
builds=$(realpath -ms "${BUILD_DIR:-$root/build}")
build="$builds/x86_64"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target Brisvane brisvane_web_engine brisvane_overlay
exe="$build/app/Brisvane.exe"

source "$root/scripts/wine-env.sh"
brisvane_env_traps
if [ -n "$headless" ]; then
  brisvane_start_xvfb
  echo "No display: running on a private Xvfb screen ($DISPLAY)."
fi
brisvane_make_prefix
brisvane_warm_prefix "$WINEPREFIX"

if [ -n "$headless" ]; then
  # The road test walks the program through its windows against fakes of its own and
  # leaves a picture of every step in the demo folder.
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target road_tests update_fake_installer
  shots=$(realpath -ms "${SCREENSHOTS:-$builds/road}")
  rm -rf "$shots" && mkdir -p "$shots/pictures"
  # The update step installs the update tests' signed fake installer (made as their set-up does).
  installers="$build/tests/update_window/installers"
  bash "$root/tests/update_window/make_signed_packages.sh" "$build/tests/update_window/update_fake_installer.exe" \
    "$installers" >/dev/null
  status=0
  brisvane_stoppable env BRISVANE_ROAD_INSTALLER="$installers/signed.exe" \
    BRISVANE_ROAD_DEMO="Z:$(printf '%s' "$shots/pictures" | tr / '\\')" LC_ALL="${LC_ALL:-zh_CN.UTF-8}" \
    /usr/lib/wine/wine64 "$build/tests/road/road_tests.exe" --gtest_filter='TheRoad.*' || status=$?
  python3 "$root/scripts/pictures.py" "$shots/pictures" "$shots"
  echo "Pictures of every step of the road: $shots/index.html"
  exit $status
fi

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

echo "Starting Brisvane on $DISPLAY${1:+ with $*}; close its window to end."
[ $# -gt 0 ] ||
  echo "Sign in with meeting number 861234567 and any name, or by phone 13800138000 with code 246810."
brisvane_stoppable env BRISVANE_SDK_SCENARIO="${BRISVANE_SDK_SCENARIO:-share=20@other}" LC_ALL="$program_locale" \
  /usr/lib/wine/wine64 "$exe" "$@"
