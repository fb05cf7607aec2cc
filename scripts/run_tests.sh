#!/usr/bin/env bash
# The test phase of scripts/test.sh and scripts/dev.sh: runs the tests of a configured
# build with CTest and reports them (scripts/test_reruns.py).
#   run_tests.sh <build dir> [ctest args...]
#   JOBS                    parallel tests (default: the number of cores)
#   CTEST_ARGS              more ctest arguments (for example "-R Kernel")
#   BRISVANE_RESOURCE_SPEC  CTest's resource spec (the test screens, scripts/wine-env.sh)
# Every test runs once: a failure counts, also a fault or a hang after a test's last
# line, and so does a test that did not run (its fixture's set-up failed, its executable
# is missing) unless it was disabled or skipped itself. Only a test whose start Wine
# refused (cmake/gtest-verdict.sh says so: code 1, or 66 for a DLL's initialisation that
# failed, before the program's own code ran, and no output, how Wine's refusal to start a
# process on a loaded machine ends) runs a second time, with the tests that need a fixture
# it sets up; a time-out, a crash that Wine reports and any other silent end (named by its
# code) do not (see scripts/test_reruns.py). The end of the log lists every test that passed only on its
# second run, with its first run's result, every skipped test with its reason, and every
# failure. Exits 1 on any failure.
# Ctrl-C or SIGTERM end the run at once (CTest itself goes on with the next test after a
# Ctrl-C): CTest runs in a process group of its own, which the stop ends with every test
# in it; the run then ends with code 130 (SIGINT) or 143 (SIGTERM).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# CTest changes into the build folder: every path it is given is absolute.
dir=$(cd "$1" && pwd) || exit 1
shift
jobs="${JOBS:-$(nproc)}"
results="$dir/Testing/runs"
rm -rf "$results"; mkdir -p "$results"
spec=()
if [ -n "${BRISVANE_RESOURCE_SPEC:-}" ]; then spec=(--resource-spec-file "$BRISVANE_RESOURCE_SPEC"); fi

ctest_group=
stop() { # stop <signal> <exit code>
  trap '' INT TERM
  echo "run_tests: stopped by SIG$1: ending CTest and the tests it runs" >&2
  if [ -n "$ctest_group" ]; then
    kill -TERM -- "-$ctest_group" 2>/dev/null
    # A test that outlives SIGTERM for 10 s is killed.
    for _ in $(seq 1 100); do
      kill -0 -- "-$ctest_group" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$ctest_group" 2>/dev/null
  fi
  exit "$2"
}
trap 'stop INT 130' INT
trap 'stop TERM 143' TERM

run_ctest() { # run_ctest <name> [ctest args...]: results in $results/<name>.{xml,console,rc}
  local name=$1; shift
  # The output of a test keeps its end (GoogleTest's closing line, the runner's verdict) when
  # CTest shortens it. setsid: a session and process group of its own (see stop), out of the
  # terminal's reach; the shell waits for it (and runs a trap at once) only in the background.
  # shellcheck disable=SC2086,SC2016
  setsid bash -c 'out=$1; shift; "$@" 2>&1 | tee "$out.console"; echo "${PIPESTATUS[0]}" >"$out.rc"' \
    run_ctest "$results/$name" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${spec[@]}" \
    --test-output-truncation middle --output-junit "$results/$name.xml" ${CTEST_ARGS:-} "$@" </dev/null &
  ctest_group=$!
  wait "$ctest_group"
  ctest_group=
}
echo "Test jobs: $jobs"
run_ctest first "$@"
# The tests' properties (fixtures) for the report.
ctest --test-dir "$dir" --show-only=json-v1 >"$results/tests.json" 2>/dev/null || rm -f "$results/tests.json"
again=$(python3 "$root/scripts/test_reruns.py" never-started "$results")
if [ -n "$again" ]; then
  echo "Running again the tests whose start Wine refused (with the tests of their fixtures): $again"
  run_ctest second "$@" -R "$again"
fi
python3 "$root/scripts/test_reruns.py" report "$results"
