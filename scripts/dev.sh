#!/usr/bin/env bash
# Quick loop while working on one area (x86_64 only, no set-up step):
#   BUILD_DIR=/work/build-me scripts/dev.sh '<ctest -R regex>' [cmake targets...]
# Builds the named targets (all when none), then runs the matching tests under Wine
# on private Xvfb displays and throwaway prefixes (one per job for the tests that hold
# a screen), counted and reported as scripts/test.sh does (scripts/run_tests.sh).
# BRISVANE_POINTER_SEED=<seed> repeats the pointer's places of an earlier run. A relative
# BUILD_DIR is taken from the current folder. Ctrl-C or SIGTERM end the run at once, as in
# scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -ms "${BUILD_DIR:-$root/build}")/x86_64
regex="${1:-.}"; shift || true
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "${JOBS:-4}" --target "$@"
else
  cmake --build "$build" -j "${JOBS:-4}"
fi
source "$root/scripts/wine-env.sh"
brisvane_env_traps
brisvane_start_xvfb
brisvane_make_prefix
brisvane_start_screens "${JOBS:-4}"
brisvane_pointer_seed
export LC_ALL=C.UTF-8
JOBS="${JOBS:-4}" brisvane_stoppable bash "$root/scripts/run_tests.sh" "$build" -LE bench --timeout 300 -R "$regex"
