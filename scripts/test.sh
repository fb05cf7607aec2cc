#!/usr/bin/env bash
# Sets up the machine, builds both Windows targets and runs every test under Wine.
#   BUILD_DIR   build folder (default: build/ in the repository; a relative one is taken
#               from the current folder)
#   CTEST_ARGS  extra arguments for ctest (for example "-R Kernel")
# Ctrl-C or SIGTERM end the run at once, in the set-up of the screens and prefixes too: CTest,
# the tests and their Wine programs, the screens and prefixes (scripts/wine-env.sh); the script
# then exits with 130 or 143.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
bash "$root/scripts/setup.sh"
echo "Set-up phase: $((SECONDS - started)) s."
build=$(realpath -ms "${BUILD_DIR:-$root/build}")
jobs="${JOBS:-$(nproc)}"

configure() { # configure <arch> <dir> [cmake args...]
  local arch=$1 dir=$2; shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
}

started=$SECONDS
configure x86_64 "$build/x86_64"
cmake --build "$build/x86_64" -j "$jobs"
echo "x86_64 build phase: $((SECONDS - started)) s with $jobs jobs."
# The 32-bit form is what ships: it must always compile and link.
# (SKIP_I686=1 skips it while iterating on one area; CI never sets it.)
if [ -z "${SKIP_I686:-}" ]; then
  started=$SECONDS
  configure i686 "$build/i686" -DBRISVANE_TESTS=OFF
  cmake --build "$build/i686" -j "$jobs"
  echo "i686 build phase: $((SECONDS - started)) s with $jobs jobs."
fi

source "$root/scripts/wine-env.sh"
brisvane_env_traps
brisvane_start_xvfb
brisvane_make_prefix
# One screen and Wine prefix per parallel job for the tests that hold one.
brisvane_start_screens "$jobs"
brisvane_pointer_seed
export LC_ALL=C.UTF-8
# Every test runs once; what counts and what runs again: scripts/run_tests.sh.
started=$SECONDS
status=0
JOBS=$jobs brisvane_stoppable bash "$root/scripts/run_tests.sh" "$build/x86_64" -LE bench --timeout 300 || status=$?
echo "Test phase: $((SECONDS - started)) s with $jobs jobs."
[ "$status" = 0 ] || exit 1
# Every window's pictures, gathered from the tests into one folder with an index page
# (kept with the build, never committed).
python3 "$root/scripts/pictures.py" "$build/x86_64" "$build/pictures"
