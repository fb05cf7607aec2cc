# A GoogleTest program for the runner's own test (runner_tests.sh): it lists its tests as
# GoogleTest does and runs the one its --gtest_filter names, printing GoogleTest's lines and
# writing GoogleTest's XML report (--gtest_output=xml:<file>) when its tests have ended, as
# GoogleTest does before the program's end. Lines marked "a child's" are what a child
# process (the same program, started by the test for a test of its own) writes into the
# test's output under Wine. It makes the start mark first, as every test program does
# (tests/support/StartMark.cpp).
if [ -n "${BRISVANE_START_MARK:-}" ]; then : >"$BRISVANE_START_MARK"; fi
list= filter= report=
for arg; do
  case $arg in
    --gtest_list_tests) list=1 ;;
    --gtest_filter=*) filter=${arg#--gtest_filter=} ;;
    --gtest_output=xml:*) report=${arg#--gtest_output=xml:} ;;
  esac
done
echo "Running main() from gtest_main.cc"
if [ -n "$list" ]; then
  echo "Cases."
  for name in Passes PassesLeavingAChildWithItsOutput SkipsItself SkipsThenFaultsAtItsEnd FailsWithAChildsSkipLine ExitsAfterAChildsPassedLine \
              EndsSilently; do
    echo "  $name"
  done
  exit 0
fi
name=${filter#Cases.}

# report <result> [<skipped|failure> <message>]: GoogleTest's report of the one test.
report() {
  failures=0 skipped=0 inner=
  case ${2:-} in
    failure) failures=1 ;;
    skipped) skipped=1 ;;
  esac
  if [ -n "${2:-}" ]; then
    inner="
      <$2 message=\"cases.cpp:12&#x0A;$3\"><![CDATA[cases.cpp:12
$3]]></$2>
    "
  fi
  cat >"$report" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" failures="$failures" disabled="0" errors="0" time="0." timestamp="2024-05-06T07:08:09.000" name="AllTests">
  <testsuite name="Cases" tests="1" failures="$failures" disabled="0" skipped="$skipped" errors="0" time="0." timestamp="2024-05-06T07:08:09.000">
    <testcase name="$name" file="cases.cpp" line="3" status="run" result="$1" time="0." timestamp="2024-05-06T07:08:09.000" classname="Cases">$inner</testcase>
  </testsuite>
</testsuites>
XML
}

echo "[ RUN      ] Cases.$name"
case $name in
  Passes)
    echo "[       OK ] Cases.$name (0 ms)"
    echo "[  PASSED  ] 1 test."
    report completed
    exit 0 ;;
  PassesLeavingAChildWithItsOutput)
    # A process started by the program that outlives it with the program's output, as
    # Wine's desktop process does.
    RUNNER_LEFT_CHILD=1 sleep 60 &
    echo "[       OK ] Cases.$name (0 ms)"
    echo "[  PASSED  ] 1 test."
    report completed
    exit 0 ;;
  SkipsItself|SkipsThenFaultsAtItsEnd)
    echo "cases.cpp:12: Skipped"
    echo "raw sockets are refused here"
    echo "[  SKIPPED ] Cases.$name (0 ms)"
    echo "[  PASSED  ] 0 tests."
    echo "[  SKIPPED ] 1 test, listed below:"
    echo "[  SKIPPED ] Cases.$name"
    report skipped skipped "raw sockets are refused here"
    # The thread-left check's code (tests/support): a fault after the test's end.
    [ "$name" = SkipsItself ] || exit 3
    exit 0 ;;
  FailsWithAChildsSkipLine)
    echo "[  SKIPPED ] Child.Skips (0 ms)"  # a child's
    echo "cases.cpp:12: Failure"
    echo "the child's answer was wrong"
    echo "[  FAILED  ] Cases.$name (0 ms)"
    echo "[  FAILED  ] 1 test, listed below:"
    report completed failure "the child's answer was wrong"
    exit 1 ;;
  ExitsAfterAChildsPassedLine)
    echo "[       OK ] Child.Writes (0 ms)"  # a child's
    echo "[  PASSED  ] 1 test."             # a child's
    # exit(0) in the code under test: no report, no closing line of its own.
    exit 0 ;;
  EndsSilently)
    exit 0 ;;
  PassesAfterAWhile)
    # Not listed: the test of a program whose first start Wine refused (CMakeLists.txt,
    # refused_then_slow), whose second run takes longer than its first.
    sleep 2
    echo "[       OK ] Cases.$name (2000 ms)"
    echo "[  PASSED  ] 1 test."
    report completed
    exit 0 ;;
esac
echo "no test matches $filter"
exit 1
