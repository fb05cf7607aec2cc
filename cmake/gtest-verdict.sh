# Sourced by cmake/wine-exec.sh (and by the runner's own test, tests/runner, with a native
# launcher): how a run of a GoogleTest program counts, and how its listing of tests does.
# The sourcing script defines
#   launch <program> [args...]   runs the program and returns its exit code
#   report_file <path>           prints <path> as the program spells a file name
# and sets report_dir, a folder for the program's own report.
#
# A test's verdict is its own program's: the exit code and GoogleTest's XML report
# (--gtest_output) of the process CTest started. Its output cannot tell: the children a
# test starts (the same program, for a test of its own) write into it under Wine, "[  SKIPPED ]"
# and "[  PASSED  ]" lines included, and no other process writes the report. A skip reaches
# CTest as an exit code (SKIP_RETURN_CODE); the skip expression gtest_discover_tests gives
# every test ("[  SKIPPED ]" anywhere in the output, whatever the exit code, which no other
# property can take back) finds nothing, as the run's output reaches CTest with GoogleTest's
# "[  SKIPPED ]" written "[  Skipped ]".

# The exit code that tells CTest a test skipped itself (SKIP_RETURN_CODE of every GoogleTest
# test, cmake/BrisvaneTesting.cmake). A program that ends with it itself fails.
BRISVANE_GTEST_SKIP_CODE=77

# brisvane_gtest_list <program> --gtest_list_tests [args...]: the listing the tests are
# discovered from. A program that lists no test fails it, so that its tests do not vanish
# from the run without a word (the discovery stops CTest and says why).
brisvane_gtest_list() {
  listing=$(launch "$@")
  list_rc=$?
  printf '%s\n' "$listing"
  if [ "$list_rc" = 0 ] && ! printf '%s\n' "$listing" | grep -q '^  [^ ]'; then
    printf '%s\n' "wine-exec: the test program listed no test ($*): its tests would vanish from the run"
    return 1
  fi
  return "$list_rc"
}

# brisvane_gtest_verdict <report>: one line, "passed", "skipped <reason>", "failed <why>",
# "none" (no test ran) or "unreadable" (no report, or a broken one).
brisvane_gtest_verdict() {
  # The system's Python: a version manager's python3 on PATH can take seconds to start.
  if [ -x /usr/bin/python3 ]; then py=/usr/bin/python3; else py=python3; fi
  "$py" - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET
try:
    root = ET.parse(sys.argv[1]).getroot()
except (OSError, ET.ParseError):
    print("unreadable")
    sys.exit()
cases = list(root.iter("testcase"))
ran = [c for c in cases if c.get("status") == "run"]
failed = [c for c in cases if c.find("failure") is not None or c.find("error") is not None]
skipped = [c for c in ran if c.get("result") == "skipped"]
if failed:
    print("failed %s.%s" % (failed[0].get("classname"), failed[0].get("name")))
elif not ran:
    print("none")
elif len(skipped) == len(ran):
    # GoogleTest's message is the place of the skip, then what the test said.
    said = (skipped[0].find("skipped").get("message", "") if skipped[0].find("skipped") is not None else "").split("\n")
    print("skipped " + " ".join(line.strip() for line in (said[1:] or said) if line.strip()))
else:
    print("passed")
PY
}

# brisvane_gtest_run <program> [args...]: runs one test (or a whole program) and returns the
# verdict: 0 for a pass, BRISVANE_GTEST_SKIP_CODE for a test that skipped itself and ended
# with code 0, else the program's code or 1.
brisvane_gtest_run() {
  report=$(mktemp "$report_dir/wine-exec.XXXXXX")
  # The program's output goes into a file, passed on as it grows until the program has
  # ended: the run ends with the program. Read through a pipe, it would end only when
  # every process holding the pipe had: a process the program started lives on with the
  # program's output, as Wine's desktop process does, started by the first program that
  # opens a window on a display and ended only once no program uses that display.
  : >"$report.out"  # there before the reader starts, whenever the program's start gets to it
  launch "$@" "--gtest_output=xml:$(report_file "$report")" >>"$report.out" 2>&1 &
  program=$!
  tail -s 0.1 -c +1 -f --pid="$program" "$report.out" | LC_ALL=C sed -u 's/\[  SKIPPED \]/[  Skipped ]/g'
  wait "$program"
  rc=$?
  verdict=$(brisvane_gtest_verdict "$report" | LC_ALL=C sed 's/\[  SKIPPED \]/[  Skipped ]/g')
  rm -f "$report" "$report.out"
  if [ "$rc" != 0 ]; then
    case "$verdict" in
      passed|skipped*)
        printf '%s\n' "wine-exec: the test program ended with code $rc after its own report said ${verdict%% *}: a fault at its end" ;;
    esac
    if [ "$rc" = "$BRISVANE_GTEST_SKIP_CODE" ]; then
      printf '%s\n' "wine-exec: the test program ended with code $rc, the code by which this runner tells CTest of a skip"
      return 1
    fi
    return "$rc"
  fi
  case "$verdict" in
    passed) return 0 ;;
    skipped*)
      printf '%s\n' "wine-exec: skipped: ${verdict#skipped }"
      return "$BRISVANE_GTEST_SKIP_CODE" ;;
    none)
      printf '%s\n' "wine-exec: the test program ended with code 0 but ran no test (its filter matched none)"
      return 1 ;;
    failed*)
      printf '%s\n' "wine-exec: the test program ended with code 0, but its own report says ${verdict#failed } failed"
      return 1 ;;
    *)
      printf '%s\n' "wine-exec: the test program ended with code 0 without GoogleTest's report: something ended it early (exit(0) in the code under test, a crash whose code Wine lost)"
      return 1 ;;
  esac
}
