#!/usr/bin/env bash
# The test phase of scripts/test.sh and scripts/dev.sh: runs the tests of a configured
# build with CTest and reports them (scripts/test_reruns.py).
#   run_tests.sh <build dir> [ctest args...]
#   JOBS                    parallel tests (default: the number of cores)
#   CTEST_ARGS              more ctest arguments (for example "-R Kernel")
#   BRISVANE_RESOURCE_SPEC  CTest's resource spec (the test screens, scripts/wine-env.sh)
# Every test runs once: a failure counts, also a fault or a hang after a test's last
# line, and so does a test that did not run (its fixture's set-up failed, its executable
# is missing) unless it was disabled or skipped itself. Only a test process that never
# started (no output at all: how Wine's failure to start a process on a loaded machine
# shows) runs a second time, with the tests that need a fixture it sets up. The end of
# the log lists every test that passed only on its second run, with its first run's
# result, every skipped test with its reason, and every failure. Exits 1 on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs="${JOBS:-$(nproc)}"
results="$dir/Testing/runs"
rm -rf "$results"; mkdir -p "$results"
spec=()
if [ -n "${BRISVANE_RESOURCE_SPEC:-}" ]; then spec=(--resource-spec-file "$BRISVANE_RESOURCE_SPEC"); fi
run_ctest() { # run_ctest <name> [ctest args...]: results in $results/<name>.{xml,console,rc}
  local name=$1; shift
  # The output of a passed test keeps its end (GoogleTest's closing line) when CTest
  # shortens it.
  # shellcheck disable=SC2086
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${spec[@]}" --test-output-truncation middle \
    --output-junit "$results/$name.xml" ${CTEST_ARGS:-} "$@" 2>&1 | tee "$results/$name.console"
  echo "${PIPESTATUS[0]}" >"$results/$name.rc"
}
echo "Test jobs: $jobs"
run_ctest first "$@"
# The tests' properties (fixtures, GoogleTest programs) for the report.
ctest --test-dir "$dir" --show-only=json-v1 >"$results/tests.json" 2>/dev/null || rm -f "$results/tests.json"
again=$(python3 "$root/scripts/test_reruns.py" never-started "$results")
if [ -n "$again" ]; then
  echo "Running again the tests whose process never started (with the tests of their fixtures): $again"
  run_ctest second "$@" -R "$again"
fi
python3 "$root/scripts/test_reruns.py" report "$results"
