#!/usr/bin/env bash
# Builds the x86_64 targets and runs the benchmarks (CTest label "bench") under Wine on
# a private Xvfb screen and a throwaway prefix. The figures are in the output.
#   BUILD_DIR   build folder (default: build/ in the repository; a relative one is taken
#               from the current folder)
# Ctrl-C or SIGTERM end the run at once, as in scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -ms "${BUILD_DIR:-$root/build}")/x86_64
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"
source "$root/scripts/wine-env.sh"
brisvane_env_traps
brisvane_start_xvfb
brisvane_make_prefix
# The benchmarks run one at a time (RUN_SERIAL); a set-up they need may want a screen.
brisvane_start_screens 1
export LC_ALL=C.UTF-8
# shellcheck disable=SC2086
brisvane_stoppable ctest --test-dir "$build" -L bench --output-on-failure -V --timeout 1800 \
  --resource-spec-file "$BRISVANE_RESOURCE_SPEC" ${CTEST_ARGS:-}
