#!/usr/bin/env bash
# Runs chosen tests of an existing build many times, under a chosen load, and reports for
# each test its runs, failures, time-outs and processes that never started.
#   soak.sh [-n N] [-c fast|loaded|parallel] ['<ctest -R regex>']
#   -n N        passes (default 10); each pass runs every chosen test once
#   -c          fast: at most 4 jobs; run it with nothing else on the machine, so that each
#                 test is as quick as this machine makes it (the default)
#               loaded: the whole run (the screens, the Wine servers, CTest and its tests)
#                 pinned to 2 cores (SOAK_CORES, default 0,1) with 2 jobs and 8 busy loops
#                 pinned to the same cores; every test's time-out is 4 times its own
#               parallel: one job per core, as the test command runs
#   regex       CTest's -R (default: every test but the benchmarks)
#   BUILD_DIR   the build folder of scripts/test.sh or scripts/dev.sh (default: build/ in
#               the repository; a relative one is taken from the current folder); the
#               x86_64 build in it must be made already: nothing is built here
# Every pass's CTest results and the whole output of each run that failed, timed out or
# never started are kept under <build>/x86_64/Testing/soak/<time>-<condition>/ (report.txt
# holds the table). A test process that never started (Wine refused its start: code 1 or
# 66 before the program's own code ran, no output; see scripts/test_reruns.py) is counted apart
# from the failures, and so are time-outs. Exits 1 when any run failed or timed out, or when a
# test never started in any of its runs. Ctrl-C or SIGTERM end the run at once (CTest,
# the tests, their Wine programs, the busy loops, the screens and prefixes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
passes=10 condition=fast
while getopts "n:c:" opt; do
  case $opt in
    n) passes=$OPTARG ;;
    c) condition=$OPTARG ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
regex="${1:-.}"
case $passes in ''|*[!0-9]*|0) echo "soak: -n takes a number of passes above 0" >&2; exit 2 ;; esac
cores=$(nproc)
case $condition in
  fast) jobs=$((cores < 4 ? cores : 4)); scale=1 ;;
  loaded) jobs=2; scale=4 ;;
  parallel) jobs=$cores; scale=1 ;;
  *) echo "soak: the condition is fast, loaded or parallel, not \"$condition\"" >&2; exit 2 ;;
esac
build=$(realpath -ms "${BUILD_DIR:-$root/build}")/x86_64
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "soak: no build in $build (make it first: scripts/test.sh or scripts/dev.sh)" >&2
  exit 2
fi

if [ "$condition" = loaded ] && [ -z "${SOAK_PINNED:-}" ]; then
  # Everything this script starts from here on inherits the two cores.
  SOAK_PINNED=1 exec taskset -c "${SOAK_CORES:-0,1}" bash "$0" -n "$passes" -c loaded "$regex"
fi

source "$root/scripts/wine-env.sh"
busy=""
soak_cleanup() {
  local p
  for p in $busy; do kill "$p" 2>/dev/null || true; done
  brisvane_env_cleanup
}
trap soak_cleanup EXIT
trap 'brisvane_stop INT 130' INT
trap 'brisvane_stop TERM 143' TERM
brisvane_start_xvfb
brisvane_make_prefix
brisvane_start_screens "$jobs"
brisvane_pointer_seed
export LC_ALL=C.UTF-8
if [ "$condition" = loaded ]; then
  for _ in 1 2 3 4 5 6 7 8; do
    sh -c 'while :; do :; done' &
    busy="$busy $!"
  done
  echo "Loaded: the run and 8 busy loops on cores $(taskset -pc $$ | sed 's/.*: //')."
fi
# Every test's own time-out (its TIMEOUT property) is scaled by cmake/TestTimeoutScale.cmake.
export BRISVANE_TEST_TIMEOUT_SCALE=$scale

out="$build/Testing/soak/$(date +%Y%m%d-%H%M%S)-$condition"
mkdir -p "$out"
echo "Soak: $passes passes, $condition ($jobs jobs), tests matching \"$regex\"; results in $out"
for pass in $(seq 1 "$passes"); do
  started=$SECONDS
  rc=0
  # shellcheck disable=SC2016
  brisvane_stoppable bash -c 'out=$1; shift; "$@" >"$out.console" 2>&1; echo $? >"$out.rc"' soak \
    "$out/pass$pass" ctest --test-dir "$build" --output-on-failure -j "$jobs" \
    --resource-spec-file "$BRISVANE_RESOURCE_SPEC" --test-output-truncation middle \
    --output-junit "$out/pass$pass.xml" --timeout $((300 * scale)) -LE bench -R "$regex" || rc=$?
  echo "Pass $pass of $passes: $(python3 "$root/scripts/soak_report.py" pass "$out" "$pass") in $((SECONDS - started)) s"
done
python3 "$root/scripts/soak_report.py" report "$out" "$passes" | tee "$out/report.txt"
