#!/usr/bin/env bash
# Sets up the machine, builds both Windows targets and runs every test under Wine.
#   BUILD_DIR   build folder (default: build/ in the repository)
#   CTEST_ARGS  extra arguments for ctest (for example "-R Kernel")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build}"
jobs="${JOBS:-$(nproc)}"

configure() { # configure <arch> <dir> [cmake args...]
  local arch=$1 dir=$2; shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
}

configure x86_64 "$build/x86_64"
cmake --build "$build/x86_64" -j "$jobs"
# The 32-bit form is what ships: it must always compile and link.
# (SKIP_I686=1 skips it while iterating on one area; CI never sets it.)
if [ -z "${SKIP_I686:-}" ]; then
  configure i686 "$build/i686" -DBRISVANE_TESTS=OFF
  cmake --build "$build/i686" -j "$jobs"
fi

source "$root/scripts/wine-env.sh"
trap brisvane_env_cleanup EXIT
brisvane_start_xvfb
brisvane_make_prefix
export LC_ALL=C.UTF-8
# Every test runs once: a failure counts, also a fault or a hang after a test's last line.
# Only a test process that never started (no output at all: how Wine's failure to start a
# process on a loaded machine shows) runs a second time. The end of the log lists every
# test that passed only on its second run, with its first run's result.
results="$build/x86_64/Testing/runs"
rm -rf "$results"; mkdir -p "$results"
run_ctest() { # run_ctest <name> [ctest args...]: results in $results/<name>.xml and .console
  local name=$1; shift
  # shellcheck disable=SC2086
  ctest --test-dir "$build/x86_64" --output-on-failure -j "$jobs" -LE bench --timeout 300 \
    --output-junit "$results/$name.xml" ${CTEST_ARGS:-} "$@" 2>&1 | tee "$results/$name.console" || true
}
run_ctest first
again=$(python3 "$root/scripts/test_reruns.py" never-started "$results/first.xml")
if [ -n "$again" ]; then
  echo "Running again the tests whose process never started: $again"
  run_ctest second -R "$again"
  report=(python3 "$root/scripts/test_reruns.py" report "$results/first.xml" "$results/first.console"
          "$results/second.xml" "$results/second.console")
else
  report=(python3 "$root/scripts/test_reruns.py" report "$results/first.xml" "$results/first.console")
fi
"${report[@]}" || exit 1
# Every window's pictures, gathered from the tests into one folder with an index page
# (kept with the build, never committed).
python3 "$root/scripts/pictures.py" "$build/x86_64" "$build/pictures"
