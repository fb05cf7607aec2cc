#!/usr/bin/env bash
# The test command's runner (scripts/run_tests.sh) on a small CTest project of its own
# (project/): every test that did not pass is named and fails the run, a skip is listed
# with its reason and fails nothing, and a CTest run that stops early is reported as such.
#   runner_tests.sh <repository> <work folder>
set -uo pipefail
root=$1 work=$2
rm -rf "$work"; mkdir -p "$work"
# The inner run is native and on its own: nothing of the outer run's set-up reaches it.
unset CTEST_ARGS BRISVANE_RESOURCE_SPEC BRISVANE_SCREENS
export JOBS=2
cmake -S "$root/tests/runner/project" -B "$work/cases" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
failures=0
expect() { # expect <what> <log> <fixed string>
  if ! grep -qF -- "$3" "$2"; then
    echo "FAILED: $1: the runner's output lacks: $3"
    failures=$((failures + 1))
  fi
}
refuse() { # refuse <what> <log> <fixed string>
  if grep -qF -- "$3" "$2"; then
    echo "FAILED: $1: the runner's output holds: $(grep -F -- "$3" "$2" | head -1)"
    failures=$((failures + 1))
  fi
}
section() { # section <log> <heading>: the lines of one list of the report
  awk -v h="$2" '$0 == h {on = 1; next} on && /^[^ ]/ {on = 0} on' "$1"
}

log="$work/run.log"
bash "$root/scripts/run_tests.sh" "$work/cases" >"$log" 2>&1
rc=$?
section "$log" "Tests that failed or did not run:" >"$work/failed"
section "$log" "Tests that were skipped (they said why):" >"$work/skipped"
[ "$rc" -ne 0 ] || { echo "FAILED: the run with failing tests ended with code 0"; failures=$((failures + 1)); }
expect "a set-up that failed silently" "$work/failed" "  silent_setup: "
expect "the test that needs it" "$work/failed" "  needs_the_setup: "
expect "the set-up ran again with the test that needs it" "$log" "Running again the tests whose process never started (with the tests of their fixtures): ^(needs_the_setup|silent_setup)$"
expect "a missing executable" "$work/failed" "  missing_program: not run: Unable to find executable"
expect "a GoogleTest program's silent exit with code 0" "$work/failed" "  gtest_silent_exit: ended with code 0 without GoogleTest's closing"
expect "a skip, with its reason" "$work/skipped" "  skips_itself: raw sockets are refused here"
refuse "a skip is no failure" "$work/failed" "skips_itself"
refuse "a passing GoogleTest program" "$work/failed" "gtest_passes"
refuse "a disabled test" "$work/failed" "disabled_case"
refuse "a Python error" "$log" "Traceback"

log="$work/abort.log"
RUNNER_CASES_ABORT=1 bash "$root/scripts/run_tests.sh" "$work/cases" >"$log" 2>&1
rc=$?
[ "$rc" -ne 0 ] || { echo "FAILED: the run that CTest stopped ended with code 0"; failures=$((failures + 1)); }
expect "a CTest run that stops early" "$log" "CTest's first run ended without its results"
expect "with CTest's own words" "$log" "reading the tests failed (RUNNER_CASES_ABORT)"
refuse "a Python error" "$log" "Traceback"

if [ "$failures" -ne 0 ]; then
  echo "--- the run:"; cat "$work/run.log"; echo "--- the stopped run:"; cat "$work/abort.log"
  exit 1
fi
echo "the runner named every test that did not pass, listed the skip and reported the stopped run"
