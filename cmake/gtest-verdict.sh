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
# "[  SKIPPED ]" written "[  Skipped ]". A program that ended with a code that is not 0 and
# without its report is named with its code; a start that Wine refused is said so, on a line
# scripts/test_reruns.py reads to run that test again. A test program that is not there (not
# built, or removed after CTest read the tests) is named as missing, not by its code.

# The exit code that tells CTest a test skipped itself (SKIP_RETURN_CODE of every GoogleTest
# test, cmake/BrisvaneTesting.cmake). A program that ends with it itself fails.
BRISVANE_GTEST_SKIP_CODE=77

# How a start ends that Wine refused: code 1 and nothing printed, before anything of the
# program ran; or code 66 (0xC0000142, a DLL's initialisation failed) and nothing printed,
# before it too. Code 1 seen once on a loaded machine (2 cores, 8 busy loops), at a program's
# listing of its tests: CMake's "Error running test executable", result 1, an empty standard
# output (CMake shows no other; one that wrote to standard error is no refusal here). Not made
# to happen here (Wine 8, pinned to 2 cores beside 8 busy loops): 3,000 starts of a trivial
# program and 2,000 listings of a GoogleTest program, 20 at a time, and 220 listings of the
# 44 test programs one after another on a fresh prefix, as CTest runs them (Wine's err
# channel on), all started. Made to happen once in 400 starts of the runner's own test
# program whose test ends with ExitProcess(1) (tests/runner/ends), 2 at a time beside the
# same load: 399 made the mark and were named by their code 1; one ended with code 1 before
# the program's first line ran (it left no trace) and was said refused.
# In Wine 8's start-up, ntdll's virtual.c ends the process with exit(1) where it cannot map
# the shared user data or its view of it, after an ERR line that WINEDEBUG=-all silences;
# its other fatal errors there print a line ("wine: ..."), and are no refusal to run again.
# Code 66 seen once at 2 jobs on 2 cores, of a test program that links nothing but Windows'
# own DLLs and passes at every other start (StoreClientTest.AnotherForbiddenReplyIsNotRetried):
# one of Wine's DLLs failed its initialisation before the program's first static object.
# A program that ends before its first line on its own gives (measured, WINEDEBUG=-all, no
# debugger): abort() 3, __fastfail 9 (0xC0000409), TerminateProcess of itself with
# 0xC0000005 5, a page fault 5 after Wine's line "wine: Unhandled page fault ...", all after
# the program's own code started; a DLL whose DllMain fails 66 (0xC0000142) and a missing DLL
# 53 (0xC0000135), both silent and before it (with WINEDEBUG's err channel on, Wine names the
# DLL on an "err:module" line); a missing program 53 after "wine: failed to open ...". But
# ExitProcess(1) gives 1 and prints nothing too, and ExitProcess(66) 66. So a start counts as
# refused only when it also never reached the program's own code: each test program makes
# the file that BRISVANE_START_MARK names as its first static object is constructed
# (tests/support/StartMark.cpp). Wine passes on the low byte of the Windows exit code
# (0xC0000409 ends as 9, 0xC0000142 as 66), and 1 for a code whose low byte is 0.
# The mark cannot tell what runs before it: a DLL the program imports whose DllMain fails, a
# silent exit(1) or exit(66) (or ExitProcess) in the start-up of such a DLL (its DllMain, its
# static objects), or in a static object of the mark's own priority (101) that runs before it
# (MinGW runs the constructors of one priority from the last linked to the first: one linked
# after the mark's), ends as a refused start does and is taken for one: the test runs a second
# time and fails only if it ends so again, then said as refused twice. A missing DLL (53) is
# no refusal: it is missing at every start.
BRISVANE_WINE_REFUSAL_CODES="1 66"

# brisvane_wine_refused <code> <mark file> <printed>: true when the start ended as Wine ends
# one it refused: with one of BRISVANE_WINE_REFUSAL_CODES, without the start mark, and
# <printed> (what the program printed) empty.
brisvane_wine_refused() {
  [ ! -e "$2" ] && [ -z "$3" ] || return 1
  case " $BRISVANE_WINE_REFUSAL_CODES " in
    *" $1 "*) return 0 ;;
  esac
  return 1
}

# brisvane_refusal_words <code>: how the line of a refused start names its code.
brisvane_refusal_words() {
  case $1 in
    66) printf 'code 66 (0xC0000142: a DLL'"'"'s initialisation failed)' ;;
    *) printf 'code %s' "$1" ;;
  esac
}

# brisvane_exit_code_words <code>: "code N (...)": the code as Wine gave it, with the Windows
# exit code (NTSTATUS) in hex that ends so and what it means, where known.
brisvane_exit_code_words() {
  case $1 in
    1) words="ExitProcess(1) or exit(1); or Wine's 1 for a Windows code whose low byte is 0" ;;
    3) words="abort(); or Wine's low byte of 0x80000003: a breakpoint" ;;
    5) words="Wine's low byte of 0xC0000005: an access violation" ;;
    9) words="Wine's low byte of 0xC0000409: a fast fail, __fastfail or a stack buffer overrun" ;;
    23) words="Wine's low byte of 0xC0000017: out of memory" ;;
    29) words="Wine's low byte of 0xC000001D: an illegal instruction" ;;
    53) words="Wine's low byte of 0xC0000135: a DLL it needs was not found" ;;
    66) words="Wine's low byte of 0xC0000142: a DLL's initialisation (DllMain) failed" ;;
    116) words="Wine's low byte of 0xC0000374: a corrupted heap" ;;
    123) words="Wine's low byte of 0xC000007B: not a valid image for this machine" ;;
    148) words="Wine's low byte of 0xC0000094: an integer division by zero" ;;
    253) words="Wine's low byte of 0xC00000FD: a stack overflow" ;;
    *) words=$(printf '0x%02X, the low byte of the Windows exit code, as Wine gives it' "$1") ;;
  esac
  if [ "$1" -gt 128 ] 2>/dev/null; then
    words="$words; or the Unix signal $(($1 - 128)) ended Wine"
  fi
  printf 'code %s (%s)' "$1" "$words"
}

# brisvane_missing_program <program>: true when the program is an absolute path (as CTest
# gives every test program) that names no file, with or without the ".exe" Wine would add.
# Wine ends the start of a missing program with 53, the code of a missing DLL too.
brisvane_missing_program() {
  case $1 in
    /*) [ ! -e "$1" ] && [ ! -e "$1.exe" ] ;;
    *) return 1 ;;
  esac
}

# brisvane_gtest_list <program> --gtest_list_tests [args...]: the listing the tests are
# discovered from (its standard output: every line of it is read as a name). A listing that
# Wine refused to start (code 1 or 66, no start mark, nothing printed) is tried again, up to 4
# tries, each said on standard error; any other failure ends it at once: a missing program
# is named so, any other with its code and the last line it printed on standard error, if
# any. A program that lists no test fails it, so that its tests do not vanish from the run
# without a word (the discovery stops CTest and says why).
brisvane_gtest_list() {
  list_tries=4
  list_try=1
  list_mark=$(mktemp "$report_dir/wine-exec.XXXXXX")
  while :; do
    rm -f "$list_mark"
    BRISVANE_START_MARK=$(report_file "$list_mark")
    export BRISVANE_START_MARK
    listing=$(launch "$@" 2>"$list_mark.err")
    list_rc=$?
    unset BRISVANE_START_MARK
    cat "$list_mark.err" >&2
    refused= printed=$listing
    [ ! -s "$list_mark.err" ] || printed="$printed (on standard error)"
    if brisvane_wine_refused "$list_rc" "$list_mark" "$printed"; then
      refused=$(brisvane_refusal_words "$list_rc")
    fi
    [ -n "$refused" ] && [ "$list_try" -lt "$list_tries" ] || break
    list_try=$((list_try + 1))
    printf '%s\n' "wine-exec: Wine refused to start the listing of tests ($*): $refused before its own code ran, no output; listing again, try $list_try of $list_tries" >&2
    sleep 1
  done
  unstarted=" before its own code ran"
  if [ -e "$list_mark" ]; then unstarted=; fi
  # The program's own error, if it printed one, is named with its code: the line of a code
  # alone reads as a silent end. A Windows program ends its lines with CR LF: the CR goes, or
  # it would split the line where it is shown (the closing summary reads CR as a line end).
  err_said=$(tr -d '\r' <"$list_mark.err" | grep -v '^[[:space:]]*$' | tail -n 1 | cut -c 1-200)
  if [ -n "$err_said" ]; then err_said=", after printing on standard error: $err_said"; fi
  rm -f "$list_mark" "$list_mark.err"
  printf '%s\n' "$listing"
  if [ -n "$refused" ]; then
    printf '%s\n' "wine-exec: Wine refused to start the listing of tests $list_tries times ($*): $refused before its own code ran, no output"
    return "$list_rc"
  elif [ "$list_rc" != 0 ] && [ -n "$unstarted" ] && brisvane_missing_program "$1"; then
    printf '%s\n' "wine-exec: the test program is missing: no file at $1 (not built, or removed after CTest read the tests); its listing of tests ended with code $list_rc"
    return "$list_rc"
  elif [ "$list_rc" != 0 ]; then
    printf '%s\n' "wine-exec: the listing of tests ended with $(brisvane_exit_code_words "$list_rc")$unstarted$err_said ($*)"
    return "$list_rc"
  fi
  if ! printf '%s\n' "$listing" | grep -q '^  [^ ]'; then
    printf '%s\n' "wine-exec: the test program listed no test ($*): its tests would vanish from the run"
    return 1
  fi
  return 0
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
# with code 0, else the program's code or 1. A program that ended with a code that is not 0
# and without its report is named with its code (one line), a missing program as missing;
# one that Wine refused to start (code 1 or 66, no start mark, nothing printed) is said so on
# a line of its own, which scripts/test_reruns.py reads: only such a test is run again.
brisvane_gtest_run() {
  report=$(mktemp "$report_dir/wine-exec.XXXXXX")
  # The program's output goes into a file, passed on as it grows until the program has
  # ended: the run ends with the program. Read through a pipe, it would end only when
  # every process holding the pipe had: a process the program started lives on with the
  # program's output, as Wine's desktop process does, started by the first program that
  # opens a window on a display and ended only once no program uses that display.
  : >"$report.out"  # there before the reader starts, whenever the program's start gets to it
  BRISVANE_START_MARK=$(report_file "$report.started")
  export BRISVANE_START_MARK
  launch "$@" "--gtest_output=xml:$(report_file "$report")" >>"$report.out" 2>&1 &
  program=$!
  unset BRISVANE_START_MARK
  tail -s 0.1 -c +1 -f --pid="$program" "$report.out" | LC_ALL=C sed -u 's/\[  SKIPPED \]/[  Skipped ]/g'
  wait "$program"
  rc=$?
  verdict=$(brisvane_gtest_verdict "$report" | LC_ALL=C sed 's/\[  SKIPPED \]/[  Skipped ]/g')
  unstarted=" before its own code ran" said= refused=
  if [ -e "$report.started" ]; then unstarted=; fi
  if [ -s "$report.out" ]; then said=1; fi
  if brisvane_wine_refused "$rc" "$report.started" "$said"; then refused=$(brisvane_refusal_words "$rc"); fi
  rm -f "$report" "$report.out" "$report.started"
  if [ "$rc" != 0 ]; then
    case "$verdict" in
      passed|skipped*)
        printf '%s\n' "wine-exec: the test program ended with code $rc after its own report said ${verdict%% *}: a fault at its end" ;;
      failed*) ;;
      none)
        printf '%s\n' "wine-exec: the test program ended with $(brisvane_exit_code_words "$rc") after its own report said it ran no test" ;;
      *)
        if [ -n "$unstarted" ] && brisvane_missing_program "$1"; then
          printf '%s\n' "wine-exec: the test program is missing: no file at $1 (not built, or removed after CTest read the tests); its start ended with code $rc"
        elif [ -n "$refused" ]; then
          printf '%s\n' "wine-exec: Wine refused to start the test program: $refused before its own code ran, no output"
        else
          printf '%s\n' "wine-exec: the test program ended with $(brisvane_exit_code_words "$rc")$unstarted, without GoogleTest's report"
        fi ;;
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
