#!/usr/bin/env bash
# The test command's runner on small projects of its own.
#   runner_tests.sh <repository> <work folder> report|starts|soak|timeouts|stop|run|ends|setup
#   runner_tests.sh <repository> <work folder> setup-stop <step> TERM|INT
#   runner_tests.sh <repository> <work folder> setup-hang <desktop> <count>
# report: scripts/run_tests.sh on a CTest project of its own (project/): every test that did
#   not pass is named and fails the run, a GoogleTest test passes or skips by its own
#   program's verdict (never by a child's lines in its output), a skip is listed with its
#   reason and fails nothing, a missing test program run through the wrapper is named as
#   missing; a program that lists no test, a listing that printed its own error (the closing
#   summary shows it) and a CTest run that stops early are reported as such; the build folder
#   is given as a relative path.
# starts: only a start that Wine refused runs again: one that cmake/gtest-verdict.sh (through
#   native-exec.sh) says ended with code 1, or 66 (0xC0000142), before the program's own code
#   ran (no start mark) and printed nothing, also after the wrapper's line of the pointer. A
#   crash before the first line, which Wine reports with a line of its own, fails the run and
#   is named; a hang before the first line is a time-out and runs once; a silent end after
#   the program's own code started (code 1, code 66), one before it (a missing DLL's 53) and
#   one of a test not run through the wrapper fail, the first three named with their codes. A listing of tests that
#   Wine refused is tried again, said on the output; one that printed an error and one that
#   ended silently after the program's own code started stop CTest at their first try; the
#   listing of a missing program is named as missing.
# soak: scripts/soak_report.py on passes of CTest run as scripts/soak.sh runs them: a test
#   whose start Wine refused in every pass fails the soak and is named, every run that failed,
#   timed out or never started keeps its output; a crash's line, a hang before the first line
#   and a silent end (through the wrapper after the program's code started, or not through
#   it) are a failure or a time-out, not a process that never started.
# timeouts: with BRISVANE_TEST_TIMEOUT_SCALE=4 every time-out of every test is 4 times as
#   long (also of a test that carries TIMEOUT twice), and every other property is as it
#   was (a list value before TIMEOUT included).
# stop: SIGTERM to scripts/run_tests.sh, and SIGINT to scripts/dev.sh alone (a BUILD_DIR
#   relative to the current folder), while a long test runs: the run ends at once with a
#   code that is not 0 and leaves nothing running (CTest, the tests, their Wine programs,
#   the screens) and no prefix. Before, cmake/wine-exec.sh names the Wine program an
#   earlier test left on its screen, path and all, and the run says on its output that the
#   screen's kept-up desktop was ended from outside when a test killed it (and no other
#   desktop, though the run's end ends them all).
# run: scripts/run.sh hands its arguments to Brisvane.exe (a stand-in, run_command/), and
#   without a display refuses them.
# ends: scripts/dev.sh on a GoogleTest program under Wine, linked with tests/support (ends/),
#   whose tests each end their own way before their first line, once: abort(), __fastfail,
#   TerminateProcess with 0xC0000005, ExitProcess(1), ExitProcess(0xC0000142), a page fault,
#   a missing DLL, a hang; and starts ended as Wine ends one it refuses, from the DLL's
#   DllMain: code 1 and nothing printed, and a DllMain that fails (0xC0000142, nothing
#   printed). Every end of the program's own fails, named by its code, and the hang times
#   out, once; only the starts that never reached the program's code run again: the two
#   refused ones pass then, and one whose program ends with code 1 itself at its next start
#   fails named so. A start that Wine refused itself on a loaded machine runs again too, and
#   its row is its second run's; one that reached the program's code (its line in the
#   program's starts.log) never runs again. A test whose program is not there fails too,
#   named as missing (not as a missing DLL). The program's first listings of its tests,
#   refused so too (code 1, 66), are tried again and said.
# setup: scripts/dev.sh copies the Wine prefix it made for each screen while no Wine program
#   runs in it (a tar in front of the real one fails a read of a prefix in which one runs, as
#   the real one fails when they write in it meanwhile), and runs the test; when the copy
#   fails, the run stops before its tests, naming the step and tar's words.
# setup-stop <step> <signal>: scripts/dev.sh held at one step of its set-up
#   (BRISVANE_SETUP_HOLD, scripts/wine-env.sh: xvfb, prefix, registry, screen-xvfb, copy, warm,
#   desktop-program, desktops, and desktop-again: screen s0's desktop hung once and starts
#   again) and stopped there by SIGTERM or SIGINT, to dev.sh alone: the
#   run ends at once with 143 or 130 and leaves nothing: no process of the run (its Xvfb
#   screens, wineservers, Wine programs, what the set-up ran), nothing in the TMPDIR it was
#   given (its prefixes, screens, scratch files and Wine's server folders) and no display
#   socket of its Xvfb screens.
# setup-hang <desktop> <count>: scripts/dev.sh whose kept-up desktop <desktop> (s0, shared)
#   hangs at its first <count> starts (BRISVANE_SETUP_HANG, scripts/wine-env.sh). Each hang is
#   said with what ran in its prefix (the program that hung among it), and no other desktop's;
#   hung once, the desktop is started again and the run goes on with every desktop up, one
#   program of tests/screen_desktop in each prefix (the one that hung was ended), and none said
#   to have ended; hung twice, the set-up fails saying so, after what ran at the first hang
#   was ended, and no test runs.
set -uo pipefail
root=$1 work=$2 part=$3
rm -rf "$work"; mkdir -p "$work"
# The time-out scale of a loaded soak (scripts/soak.sh) lengthens the waits of a part too.
scale=${BRISVANE_TEST_TIMEOUT_SCALE:-1}
# The inner runs are on their own: nothing of the outer run's set-up reaches them.
unset CTEST_ARGS BRISVANE_RESOURCE_SPEC BRISVANE_SCREENS BUILD_DIR SCREENSHOTS WINEPREFIX BRISVANE_TEST_TIMEOUT_SCALE \
  BRISVANE_SETUP_HOLD
export JOBS=2
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
expect() { # expect <what> <log> <fixed string>
  if ! grep -qF -- "$3" "$2"; then
    fail "$1: the output lacks: $3"
  fi
}
refuse() { # refuse <what> <log> <fixed string>
  if grep -qF -- "$3" "$2"; then
    fail "$1: the output holds: $(grep -F -- "$3" "$2" | head -1)"
  fi
}
section() { # section <log> <heading>: the lines of one list of the report
  awk -v h="$2" '$0 == h {on = 1; next} on && /^[^ ]/ {on = 0} on' "$1"
}
within() { # within <seconds> <command...>: polls the command until it succeeds
  local end=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}
ended() { # ended <pid>: the process is gone (or a zombie its parent has not waited for)
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = Z ]
}
marked() { # marked <mark>: the processes whose environment holds RUNNER_MARK=<mark>
  grep -lsxzF "RUNNER_MARK=$1" /proc/[0-9]*/environ | sed 's#^/proc/\([0-9]*\)/environ$#\1#'
}
none_marked() { [ -z "$(marked "$1")" ]; }
end_run() { # end_run <pid> <mark>: a run that a part did not see end is not left to the machine:
  # SIGTERM (its own clean-up), SIGKILL after 60 s, and then whatever carries its mark
  if ! ended "$1"; then
    kill -TERM "$1" 2>/dev/null
    within $((60 * scale)) ended "$1" || kill -KILL "$1" 2>/dev/null
  fi
  marked "$2" | xargs -r kill 2>/dev/null
  within 5 none_marked "$2" || marked "$2" | xargs -r kill -KILL 2>/dev/null
}
x_sockets() { # x_sockets <pid...>: "<path>:<inode>" of each display socket an Xvfb among them listens on
  local pid inodes=""
  for pid; do
    [ "$(basename "$(readlink "/proc/$pid/exe" 2>/dev/null)")" = Xvfb ] || continue
    inodes="$inodes $(find "/proc/$pid/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n' | tr '\n' ' ')"
  done
  # /proc/net/unix: "... Inode Path"; the socket's inode is the kernel's, not the file's.
  awk -v want="$inodes" 'BEGIN { n = split(want, w, " "); for (i = 1; i <= n; i++) ours[w[i]] = 1 }
    ($7 in ours) && $8 ~ "^/tmp/[.]X11-unix/X[0-9]+$" { print $8 }' /proc/net/unix | sort -u |
    while read -r path; do printf '%s:%s\n' "$path" "$(stat -c %i "$path" 2>/dev/null)"; done
}
configure() { # configure <build folder> [cmake args...]: the cases project
  local dir=$1; shift
  cmake -S "$root/tests/runner/project" -B "$dir" "$@" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
}
finish() { # finish <what passed> <logs...>
  local what=$1; shift
  if [ "$failures" -ne 0 ]; then
    for log; do echo "--- $log:"; cat "$log"; done
    exit 1
  fi
  echo "$what"
  exit 0
}

part_report() {
  configure "$work/cases"
  # A relative build folder: CTest changes into it, the runner's paths must not.
  local log="$work/run.log"
  (cd "$work" && bash "$root/scripts/run_tests.sh" cases) >"$log" 2>&1
  local rc=$?
  section "$log" "Tests that failed or did not run:" >"$work/failed"
  section "$log" "Tests that were skipped (they said why):" >"$work/skipped"
  [ "$rc" -ne 0 ] || fail "the run with failing tests ended with code 0"
  expect "a set-up whose start Wine refused" "$work/failed" "  silent_setup: "
  expect "the test that needs it" "$work/failed" "  needs_the_setup: "
  expect "the set-up ran again with the test that needs it" "$log" "Running again the tests whose start Wine refused (with the tests of their fixtures): ^(needs_the_setup|refused_then_slow|silent_setup)$"
  section "$log" "Tests that passed only on their second run (the first run's result):" >"$work/again"
  grep -qE "^  refused_then_slow: Failed after [0-9.]+ s, Wine refused to start the process" "$work/again" ||
    fail "refused_then_slow did not pass on its second run as a start that Wine refused: $(cat "$work/again")"
  expect "a missing executable" "$work/failed" "  missing_program: not run: Unable to find executable"
  expect "a missing test program run through the wrapper" "$work/failed" \
    "  missing_test_program: Failed after"
  expect "named as missing, not by its code" "$work/failed" \
    "last line: wine-exec: the test program is missing: no file at $work/cases/never_built.sh (not built, or removed after CTest read the tests); its start ended with code"
  expect "a skip and then a fault at the program's end" "$work/failed" "  Cases.SkipsThenFaultsAtItsEnd: Failed after"
  expect "the fault named" "$work/failed" "ended with code 3 after its own report said skipped"
  expect "a failure whose output holds a child's skip line" "$work/failed" "  Cases.FailsWithAChildsSkipLine: Failed after"
  expect "with GoogleTest's words of the failure" "$work/failed" "      the child's answer was wrong"
  expect "a child's closing line, then the program's exit(0)" "$work/failed" "  Cases.ExitsAfterAChildsPassedLine: Failed after"
  expect "a GoogleTest program's silent exit with code 0" "$work/failed" "  Cases.EndsSilently: Failed after"
  expect "said why" "$work/failed" "ended with code 0 without GoogleTest's report"
  expect "a skip, with its reason" "$work/skipped" "  Cases.SkipsItself: raw sockets are refused here"
  [ "$(wc -l <"$work/skipped")" = 1 ] || fail "only Cases.SkipsItself skipped, but the list is: $(cat "$work/skipped")"
  refuse "a skip is no failure" "$work/failed" "Cases.SkipsItself:"
  refuse "a passing GoogleTest test" "$work/failed" "Cases.Passes"
  # The test ends with its program, not with a process the program left holding its output.
  local took
  took=$(grep -F " Cases.PassesLeavingAChildWithItsOutput " "$log" | grep -o "Passed *[0-9.]* sec" | tr -dc '0-9.')
  if [ -z "$took" ]; then
    fail "Cases.PassesLeavingAChildWithItsOutput did not pass"
  elif [ "${took%.*}" -ge 30 ]; then
    fail "Cases.PassesLeavingAChildWithItsOutput ended only with the child it left (${took} s)"
  fi
  grep -lsxzF "RUNNER_LEFT_CHILD=1" /proc/[0-9]*/environ | sed 's#^/proc/\([0-9]*\)/environ$#\1#' | xargs -r kill 2>/dev/null
  refuse "a disabled test" "$work/failed" "disabled_case"
  refuse "a Python error" "$log" "Traceback"
  # The report's first list: the ten slowest tests of the run (it has more that are not
  # disabled), each with its time, slowest first.
  section "$log" "The 10 slowest tests (seconds):" >"$work/slowest"
  [ "$(wc -l <"$work/slowest")" = 10 ] || fail "the report lists ten slowest tests, but: $(cat "$work/slowest")"
  grep -qvE '^ +[0-9]+\.[0-9] {2}[^ ]' "$work/slowest" && fail "a slowest test without its time: $(cat "$work/slowest")"
  sort -s -k1,1 -rn "$work/slowest" | cmp -s - "$work/slowest" ||
    fail "the slowest tests are not listed slowest first: $(cat "$work/slowest")"
  # Each time is that of the run whose result counts, as CTest's results of the runs have it
  # (scripts/run_tests.sh keeps them): a test that ran again shows its second run's time and
  # says so, never its first run's. refused_then_slow's second run takes a while more than its
  # first, a start that Wine refused.
  python3 - "$work/cases/Testing/runs" "$work/slowest" >"$work/slowest.check" 2>&1 <<'PY' ||
import re
import sys
import xml.etree.ElementTree as ET

runs, listed = sys.argv[1], sys.argv[2]


def times(run):
    try:
        root = ET.parse("%s/%s.xml" % (runs, run)).getroot()
    except (OSError, ET.ParseError) as e:
        print("no results of CTest's %s run: %s" % (run, e))
        return {}
    return {case.get("name"): float(case.get("time") or 0) for case in root.iter("testcase")}


first, second = times("first"), times("second")
faults, names = [], []
for line in open(listed):
    m = re.match(r"^ +([0-9]+\.[0-9])  (\S+)( \(its second run\))?$", line.rstrip("\n"))
    if not m:
        faults.append("a line of another form: %r" % line)
        continue
    shown, name, said_again = m.group(1), m.group(2), bool(m.group(3))
    names.append(name)
    run, took = ("second", second.get(name)) if name in second else ("first", first.get(name))
    if took is None:
        faults.append("%s: in neither run's results" % name)
        continue
    if shown != "%.1f" % took:
        faults.append("%s: %s s shown, but its %s run, whose result counts, took %.1f s (its first run %s)"
                      % (name, shown, run, took,
                         "%.1f s" % first[name] if name in first else "none"))
    if said_again != (run == "second"):
        faults.append("%s: %s as its second run's time, but its result is its %s run's"
                      % (name, "shown" if said_again else "not shown", run))
if "refused_then_slow" not in names:
    faults.append("refused_then_slow, which passed on its second run after a while, is not listed")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
PY
    fail "the slowest tests' times are not those of the runs whose results count: $(cat "$work/slowest.check") (the list: $(cat "$work/slowest"))"

  log="$work/lists_nothing.log"
  configure "$work/lists_nothing" -DRUNNER_CASES_LISTS_NOTHING=ON
  bash "$root/scripts/run_tests.sh" "$work/lists_nothing" >"$log" 2>&1
  rc=$?
  [ "$rc" -ne 0 ] || fail "the run with a program that lists no test ended with code 0"
  expect "a program that lists no test" "$log" "CTest's first run ended without its results"
  expect "named" "$log" "lists_no_test.sh --gtest_list_tests): its tests would vanish from the run"
  refuse "a Python error" "$log" "Traceback"

  # A listing that printed its own error: the closing summary shows it, and so does the
  # wrapper's line there.
  log="$work/listing_error.log"
  configure "$work/listing_error" -DRUNNER_CASES_LISTING_FAILS=error
  bash "$root/scripts/run_tests.sh" "$work/listing_error" >"$log" 2>&1
  rc=$?
  [ "$rc" -ne 0 ] || fail "the run with a listing that printed an error ended with code 0"
  sed -n "/CTest's last lines:\$/,\$p" "$log" >"$work/summary"
  expect "the summary of a listing that failed" "$work/summary" "CTest's last lines:"
  expect "with the listing's own error" "$work/summary" "  lists_with_an_error: cannot read the test data"
  expect "and the wrapper's line naming it" "$work/summary" \
    ", after printing on standard error: lists_with_an_error: cannot read the test data ($root/tests/runner/project/lists_with_an_error.sh --gtest_list_tests)"
  refuse "a Python error" "$log" "Traceback"

  log="$work/abort.log"
  RUNNER_CASES_ABORT=1 bash "$root/scripts/run_tests.sh" "$work/cases" >"$log" 2>&1
  rc=$?
  [ "$rc" -ne 0 ] || fail "the run that CTest stopped ended with code 0"
  expect "a CTest run that stops early" "$log" "CTest's first run ended without its results"
  expect "with CTest's own words" "$log" "reading the tests failed (RUNNER_CASES_ABORT)"
  refuse "a Python error" "$log" "Traceback"

  finish "the runner named every test that did not pass, listed the skip and reported the stopped runs" \
    "$work/run.log" "$work/lists_nothing.log" "$work/listing_error.log" "$work/abort.log"
}

part_starts() {
  configure "$work/starts" -DRUNNER_CASES_STARTS=ON
  local log="$work/starts.log" rc runs name
  bash "$root/scripts/run_tests.sh" "$work/starts" \
    -R '^(crashes_once|hangs_silently|exits_silently_once_unwrapped|refused_once|refused_once_after_the_pointer|dll_start_failed_once|exits_silently_once|exits_with_66_once|misses_a_dll_once|Relisted\.Cases\.Passes)$' \
    >"$log" 2>&1
  rc=$?
  section "$log" "Tests that failed or did not run:" >"$work/failed"
  section "$log" "Tests that passed only on their second run (the first run's result):" >"$work/again"
  [ "$rc" -ne 0 ] || fail "the run with a crash, a hang and silent ends ended with code 0"
  expect "a crash before the first line" "$work/failed" "  crashes_once: Failed after"
  expect "named by Wine's line" "$work/failed" "last line: wine: Unhandled page fault on write access"
  expect "a hang before the first line" "$work/failed" "  hangs_silently: Timeout after"
  # (A run that CTest ended before the shell wrote its line counts none.)
  runs=$( (wc -l <"$work/starts/hangs.count") 2>/dev/null || echo 0)
  [ "$runs" -le 1 ] || fail "the hang ran $runs times, not once"
  grep -qE "^  exits_silently_once_unwrapped: Failed after [0-9.]+ s, no output$" "$work/failed" ||
    fail "a silent end of a test not run through the wrapper is not a plain failure"
  expect "a silent end after the program's own code started" "$work/failed" \
    "  exits_silently_once: Failed after"
  expect "named with its code" "$work/failed" \
    "last line: wine-exec: the test program ended with code 1 (ExitProcess(1) or exit(1); or Wine's 1 for a Windows code whose low byte is 0), without GoogleTest's report"
  expect "code 66 after the program's own code started" "$work/failed" "  exits_with_66_once: Failed after"
  expect "named with its code, not as a refused start" "$work/failed" \
    "last line: wine-exec: the test program ended with code 66 (Wine's low byte of 0xC0000142: a DLL's initialisation (DllMain) failed), without GoogleTest's report"
  expect "a missing DLL's code before the program's own code" "$work/failed" "  misses_a_dll_once: Failed after"
  expect "named with its code" "$work/failed" \
    "last line: wine-exec: the test program ended with code 53 (Wine's low byte of 0xC0000135: a DLL it needs was not found) before its own code ran, without GoogleTest's report"
  [ "$(grep -c '^  [^ ]' "$work/failed")" = 6 ] ||
    fail "only the crash, the hang and the four silent ends failed, but the list is: $(cat "$work/failed")"
  expect "only the starts that Wine refused ran again" "$log" "Running again the tests whose start Wine refused (with the tests of their fixtures): ^(dll_start_failed_once|refused_once|refused_once_after_the_pointer)$"
  for name in refused_once refused_once_after_the_pointer; do
    grep -qE "^  $name: Failed after [0-9.]+ s, Wine refused to start the process \(code 1 before its own code ran, no output\)$" "$work/again" ||
      fail "$name did not pass on its second run as a start that Wine refused"
  done
  grep -qE "^  dll_start_failed_once: Failed after [0-9.]+ s, Wine refused to start the process \(code 66 \(0xC0000142: a DLL's initialisation failed\) before its own code ran, no output\)$" "$work/again" ||
    fail "dll_start_failed_once did not pass on its second run as a start that Wine refused (66)"
  # The first listing of relisted.sh ended as a start that Wine refused: listed again, said.
  expect "a refused listing tried again" "$log" \
    "wine-exec: Wine refused to start the listing of tests ($root/tests/runner/project/relisted.sh --gtest_list_tests): code 1 before its own code ran, no output; listing again, try 2 of 4"
  grep -qE "Relisted\.Cases\.Passes \.+ +Passed" "$log" || fail "the tests of the listing tried again did not run"
  refuse "a Python error" "$log" "Traceback"

  # A listing that printed an error, and one that ended silently after its own code started:
  # CTest stops at the first try, with the error or the code. (CTest alone: the runner lists
  # the tests once more for its report.)
  local kind count
  for kind in error silent; do
    configure "$work/listing_$kind" -DRUNNER_CASES_LISTING_FAILS=$kind
    log="$work/listing_$kind.log"
    ctest --test-dir "$work/listing_$kind" >"$log" 2>&1
    rc=$?
    [ "$rc" -ne 0 ] || fail "the CTest run whose listing failed ($kind) ended with code 0"
    expect "a listing that failed ($kind)" "$log" "Error running test executable."
    refuse "tried once ($kind)" "$log" "listing again"
    count=$(cat "$work/listing_$kind"/*.count 2>/dev/null | wc -l)
    [ "$count" = 1 ] || fail "the listing that failed ($kind) ran $count times, not once"
  done
  expect "the listing's error" "$work/listing_error.log" "lists_with_an_error: cannot read the test data"
  # A listing of a program that is not there is named so, not by its code.
  log="$work/listing_missing.log"
  sh "$root/tests/runner/project/native-exec.sh" "$work/never_built.sh" --gtest_list_tests >"$log" 2>&1
  rc=$?
  [ "$rc" -ne 0 ] || fail "the listing of a missing program ended with code 0"
  expect "a missing program's listing" "$log" \
    "wine-exec: the test program is missing: no file at $work/never_built.sh (not built, or removed after CTest read the tests); its listing of tests ended with code"
  expect "the silent listing's code" "$work/listing_silent.log" \
    "wine-exec: the listing of tests ended with code 3 (abort(); or Wine's low byte of 0x80000003: a breakpoint) ($root/tests/runner/project/lists_then_aborts.sh --gtest_list_tests)"
  finish "a crash, a hang and the silent ends failed, named by their codes; only the starts and the listing that Wine refused ran again" \
    "$work/starts.log" "$work/listing_error.log" "$work/listing_silent.log" "$work/listing_missing.log"
}

soak_passes() { # soak_passes <build> <out> <passes> <regex>: CTest's passes as scripts/soak.sh runs them
  local k
  mkdir -p "$2"
  for k in $(seq 1 "$3"); do
    ctest --test-dir "$1" --output-on-failure -j 2 --test-output-truncation middle \
      --output-junit "$2/pass$k.xml" --timeout 300 -R "$4" >"$2/pass$k.console" 2>&1
    echo $? >"$2/pass$k.rc"
  done
}

part_soak() {
  configure "$work/soak" -DRUNNER_CASES_SOAK=ON
  local out="$work/soak/passes" log="$work/soak.log" rc
  soak_passes "$work/soak" "$out" 2 \
    '^(passes|never_starts|crashes|hangs|fails_then_never_starts|ends_silently|ends_silently_unwrapped)$'
  python3 "$root/scripts/soak_report.py" report "$out" 2 >"$log" 2>&1
  rc=$?
  [ "$rc" -ne 0 ] || fail "the soak with failures ended with code 0"
  # runs, failed, timeout, never started, skipped of each test
  local name counts file
  for counts in "never_starts 2 0 0 2 0" "crashes 2 2 0 0 0" "hangs 2 0 2 0 0" "fails_then_never_starts 2 1 0 1 0" \
                "ends_silently 2 2 0 0 0" "ends_silently_unwrapped 2 2 0 0 0"; do
    name=${counts%% *}
    [ "$(awk -v n="$name" '$6 == n && NF == 6 {print n, $1, $2, $3, $4, $5}' "$log")" = "$counts" ] ||
      fail "the soak's row of $name is not \"$counts\": $(awk -v n="$name" '$6 == n' "$log")"
  done
  expect "the one test that passed every time" "$log" "... and 1 test that passed (or skipped) in every run"
  for file in never_starts.pass1 never_starts.pass2 crashes.pass1 hangs.pass2 fails_then_never_starts.pass1 \
              fails_then_never_starts.pass2 ends_silently.pass1 ends_silently_unwrapped.pass2; do
    [ -f "$out/failures/$file.txt" ] || fail "the soak kept no output of $file"
  done
  expect "a crash's output kept" "$out/failures/crashes.pass1.txt" "wine: Unhandled page fault on write access"
  expect "a refused start's output kept" "$out/failures/never_starts.pass1.txt" \
    "wine-exec: Wine refused to start the test program: code 1 before its own code ran, no output"
  expect "named on the last line" "$log" "2 passed, 9 failed, 1 never started in any of its runs: never_starts"
  refuse "a Python error" "$log" "Traceback"

  # A test that never started in any pass, beside one that passed: the soak fails.
  local alone="$work/soak/alone.log"
  out="$work/soak/alone"
  soak_passes "$work/soak" "$out" 2 '^(passes|never_starts)$'
  python3 "$root/scripts/soak_report.py" report "$out" 2 >"$alone" 2>&1
  rc=$?
  [ "$rc" -ne 0 ] || fail "the soak of a test that never started ended with code 0"
  [ "$(tail -1 "$alone")" = "2 passed, 0 failed, 1 never started in any of its runs: never_starts" ] ||
    fail "the soak's last line is: $(tail -1 "$alone")"
  finish "the soak failed a test that never started, kept every run's output and counted crashes, hangs and silent ends" \
    "$log" "$alone"
}

part_timeouts() {
  configure "$work/timeouts" -DRUNNER_CASES_TIMEOUTS=ON
  ctest --test-dir "$work/timeouts" --show-only=json-v1 >"$work/plain.json" 2>"$work/plain.err" ||
    fail "ctest could not list the tests: $(cat "$work/plain.err")"
  BRISVANE_TEST_TIMEOUT_SCALE=4 ctest --test-dir "$work/timeouts" --show-only=json-v1 >"$work/scaled.json" 2>"$work/scaled.err" ||
    fail "ctest could not list the tests with the scale: $(cat "$work/scaled.err")"
  python3 - "$work/plain.json" "$work/scaled.json" >"$work/timeouts.log" 2>&1 <<'PY' ||
import json
import sys

def load(path):
    with open(path) as f:
        return {t["name"]: {p["name"]: p["value"] for p in t.get("properties", [])} for t in json.load(f)["tests"]}

plain, scaled = load(sys.argv[1]), load(sys.argv[2])
faults = []
if set(plain) != set(scaled):
    faults.append("the scale changed the tests: %s" % sorted(set(plain) ^ set(scaled)))
twice = sorted(n for n in plain if n.startswith("Twice."))
if not twice:
    faults.append("no test of the program discovered with two time-outs")
for n in twice:
    if plain[n].get("TIMEOUT") != 600:
        faults.append("%s: time-out %s, not its own 600" % (n, plain[n].get("TIMEOUT")))
for props in (plain, scaled):
    if props.get("labelled", {}).get("LABELS") != ["a", "b"]:
        faults.append("labelled: the labels are %s" % props.get("labelled", {}).get("LABELS"))
if plain.get("labelled", {}).get("TIMEOUT") != 30:
    faults.append("labelled: time-out %s, not its own 30" % plain.get("labelled", {}).get("TIMEOUT"))
for n in sorted(set(plain) & set(scaled)):
    p, s = plain[n], scaled[n]
    if "TIMEOUT" in p and s.get("TIMEOUT") != 4 * p["TIMEOUT"]:
        faults.append("%s: time-out %s with the scale 4, %s without" % (n, s.get("TIMEOUT"), p["TIMEOUT"]))
    rest = lambda props: {k: v for k, v in props.items() if k != "TIMEOUT"}
    if rest(p) != rest(s):
        faults.append("%s: the scale changed its properties %s to %s" % (n, rest(p), rest(s)))
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
PY
    fail "the scaled time-outs: $(cat "$work/timeouts.log")"
  finish "every time-out was 4 times as long under the scale, and every other property as it was" "$work/timeouts.log"
}

part_stop() {
  # SIGTERM to the runner while a test sleeps.
  configure "$work/stop/x86_64" -G Ninja -DRUNNER_CASES_STOP=ON
  local mark="runner-$$-term" log="$work/term.log"
  RUNNER_MARK=$mark bash "$root/scripts/run_tests.sh" "$work/stop/x86_64" -R '^sleeps$' >"$log" 2>&1 &
  local runner=$! rc
  if ! within 60 test -s "$work/stop/x86_64/sleeps.pid"; then
    fail "the sleeping test did not start within 60 s"
  else
    local sleeper started=$SECONDS
    sleeper=$(cat "$work/stop/x86_64/sleeps.pid")
    kill -TERM "$runner"
    within 30 ended "$runner" || fail "the runner still ran 30 s after SIGTERM"
    wait "$runner"; rc=$?
    [ "$rc" = 143 ] || fail "the runner stopped by SIGTERM ended with code $rc, not 143"
    within 10 ended "$sleeper" || fail "the sleeping test still ran after the runner's end"
    within 10 none_marked "$mark" || fail "left running after SIGTERM: $(marked "$mark" | xargs -r ps -o pid=,args= -p)"
    echo "the runner ended $((SECONDS - started)) s after SIGTERM"
  fi
  end_run "$runner" "$mark"

  # SIGINT to dev.sh alone (not to its process group, as a terminal's Ctrl-C sends it) while
  # a Wine program runs. A command started in the background ignores SIGINT unless told.
  mark="runner-$$-int"; log="$work/int.log"
  (cd "$work" && RUNNER_MARK=$mark BUILD_DIR=stop JOBS=1 exec env --default-signal=INT \
    bash "$root/scripts/dev.sh" '^(leaves_a_program|ends_what_was_left|ends_its_desktop|long_wine_program)$') >"$log" 2>&1 &
  local dev=$! program=
  long_program() { # the long test's Wine program, once it runs
    local pid
    for pid in $(marked "$mark"); do
      if tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline" | head -1 | sed 's/ *$//' | grep -qixF 'C:\windows\system32\notepad.exe'; then
        program=$pid
        return 0
      fi
    done
    return 1
  }
  if ! within $((600 * scale)) long_program; then
    fail "the long Wine program did not start within $((600 * scale)) s"
  else
    # What the run made: its prefixes and screens, from its processes' environments.
    local made started=$SECONDS
    made=$(for pid in $(marked "$mark"); do tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ"; done |
      sed -n 's/^\(WINEPREFIX\|BRISVANE_SCREENS\)=//p' | sort -u)
    [ -n "$made" ] || fail "no prefix of the run found"
    kill -INT "$dev"
    within 60 ended "$dev" || fail "dev.sh still ran 60 s after SIGINT"
    wait "$dev"; rc=$?
    [ "$rc" = 130 ] || fail "dev.sh stopped by SIGINT ended with code $rc, not 130"
    within 10 ended "$program" || fail "the long test's Wine program still ran after dev.sh's end"
    within 15 none_marked "$mark" || fail "left running after SIGINT: $(marked "$mark" | xargs -r ps -o pid=,args= -p)"
    local folder
    for folder in $made; do
      [ ! -e "$folder" ] || fail "left after SIGINT: $folder"
    done
    echo "dev.sh ended $((SECONDS - started)) s after SIGINT"
  fi
  end_run "$dev" "$mark"
  # A Wine program left by an earlier test is named with its path as Windows writes it.
  expect "the program left running, named" "$log" 'wine-exec: ended C:\tests\notepad.exe (left running on screen s0'
  # The kept-up desktop that a test ended is said on the run's output, and the desktops the
  # run's own end ends are not.
  grep -qE "^[0-9]+/[0-9]+ Test +#[0-9]+: ends_its_desktop \.+ +Passed" "$log" ||
    fail "the test that ends its screen's desktop did not pass"
  # A desktop killed from outside (a Unix signal: Wine gives code 0) is said so, on one line.
  expect "the desktop that ended during the run, said" "$log" \
    "wine-env: the desktop of screen s0 ended during the run, after it came up: the tests there from now on have none kept up (screen-desktop: the desktop was ended from outside during the run (killed, or ended by another process; explorer.exe /desktop ended with code 0))"
  refuse "only that desktop said" "$log" "wine-env: the desktop of the prefix the tests without a screen share ended"
  finish "SIGTERM and SIGINT ended the runs at once and left nothing" "$work/term.log" "$work/int.log"
}

part_ends() {
  # Built with the project's toolchain and run by scripts/dev.sh (its screens and prefixes).
  cmake -S "$root/tests/runner/ends" -B "$work/ends/x86_64" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
  local log="$work/ends.log" rc row name said line runs reran by_design
  (cd "$work" && BUILD_DIR=ends bash "$root/scripts/dev.sh" '^Ends\.') >"$log" 2>&1
  rc=$?
  section "$log" "Tests that failed or did not run:" >"$work/failed"
  section "$log" "Tests that passed only on their second run (the first run's result):" >"$work/again"
  [ "$rc" -ne 0 ] || fail "the run of the program's ends ended with code 0"
  # Wine itself may refuse any start of the run on a loaded machine, as it refuses the ones
  # the program's DLL makes it refuse: such a test runs again, and its second run's end is
  # the one its row names. The program tells which starts reached its own code: each wrote
  # its test's name on a line of starts.log (ends.cpp).
  local starts="$work/ends/x86_64/starts.log"
  reached() { grep -cxF "$1" "$starts" 2>/dev/null; }
  reran=$(sed -n 's/^Running again the tests whose start Wine refused (with the tests of their fixtures): //p' "$log" |
    sed 's/^\^(//; s/)\$$//; s/\\//g' | tr '|' '\n')
  # Each end of the first start that reached the program's code (or of the first start, for
  # the ends before it), and how the report names it: after a start that Wine refused first,
  # as the second run's.
  local made="wine-exec: the test program ended with code"
  local code1="$made 1 (ExitProcess(1) or exit(1); or Wine's 1 for a Windows code whose low byte is 0), without GoogleTest's report"
  local rows=(
    "Aborts|$made 3 (abort(); or Wine's low byte of 0x80000003: a breakpoint), without GoogleTest's report"
    "FastFails|$made 9 (Wine's low byte of 0xC0000409: a fast fail, __fastfail or a stack buffer overrun), without GoogleTest's report"
    "TerminatesItselfWithAnAccessViolation|$made 5 (Wine's low byte of 0xC0000005: an access violation), without GoogleTest's report"
    "ExitsWithCodeOne|$code1"
    "RefusedThenExitsWithCodeOne|$code1"
    "ExitsWithTheCodeOfAFailedDllInitialisation|$made 66 (Wine's low byte of 0xC0000142: a DLL's initialisation (DllMain) failed), without GoogleTest's report"
    "PageFaults|$made 5 (Wine's low byte of 0xC0000005: an access violation), without GoogleTest's report"
    "MissingDll|$made 53 (Wine's low byte of 0xC0000135: a DLL it needs was not found) before its own code ran, without GoogleTest's report"
    "MissingProgram|wine-exec: the test program is missing: no file at $work/ends/x86_64/never_built/ends_tests.exe (not built, or removed after CTest read the tests); its start ended with code 53"
    "Hangs|"
  )
  local first="first run: Failed after "
  local refused=" s, Wine refused to start the process ("
  for row in "${rows[@]}"; do
    name=Ends.${row%%|*} said=${row#*|}
    line=$(grep -F "  $name: " "$work/failed" | head -1)
    if [ -n "$said" ]; then
      case $line in
        "  $name: Failed after "*" s, last line: $said") ;;
        "  $name: $first"*"$refused"*"); second run: Failed after "*" s, last line: $said") ;;
        *) fail "$name is not named as \"$said\": $line" ;;
      esac
    else
      case $line in
        "  $name: Timeout after "*) ;;
        "  $name: $first"*"$refused"*"); second run: Timeout after "*) ;;
        *) fail "the hang did not time out: $line" ;;
      esac
    fi
  done
  [ "$(grep -c '^  [^ ]' "$work/failed")" = "${#rows[@]}" ] ||
    fail "only the ${#rows[@]} ends failed, but the list is: $(cat "$work/failed")"
  expect "Wine's line of the page fault" "$log" "wine: Unhandled page fault on write access to 0000000000000000"
  runs=$(reached Ends.Hangs)
  [ "${runs:-0}" -le 1 ] || fail "the hang ran $runs times, not once"
  # The starts that the DLL ended as Wine ends one it refuses ran again: RefusedOnce and
  # DllMainFails then passed; RefusedThenExitsWithCodeOne's program ended with code 1 itself,
  # named so, after its second run.
  for row in "RefusedOnce|code 1" "DllMainFails|code 66 (0xC0000142: a DLL's initialisation failed)"; do
    name=Ends.${row%%|*} said=${row#*|}
    line=$(grep -F "  $name: " "$work/again" | head -1)
    case $line in
      "  $name: Failed after "*"$refused$said before its own code ran, no output)") ;;
      *) fail "$name did not pass on its second run as a start that Wine refused ($said): $(grep -F "  $name: " "$log" | head -1)" ;;
    esac
  done
  grep -qF "  Ends.RefusedThenExitsWithCodeOne: first run: Failed after" "$work/failed" ||
    fail "Ends.RefusedThenExitsWithCodeOne did not run again after its refused start: $(grep -F "  Ends.RefusedThenExitsWithCodeOne: " "$work/failed")"
  # Only a start that never reached the program's own code ran again: those the DLL ended,
  # and any that Wine refused itself (said); none that reached it.
  by_design="Ends.RefusedOnce Ends.DllMainFails Ends.RefusedThenExitsWithCodeOne"
  for name in $by_design; do
    printf '%s\n' "$reran" | grep -qxF "$name" || fail "$name did not run again: $(grep -F "Running again" "$log")"
  done
  for name in $reran; do
    runs=$(reached "$name")
    if [ "${runs:-0}" -ge 2 ]; then
      fail "$name ran again as a start that Wine refused, but both its starts reached the program's own code (starts.log)"
    else
      case " $by_design " in
        *" $name "*) ;;
        *) echo "Wine refused the first start of $name itself (its code never ran): its row is its second run's" ;;
      esac
    fi
  done
  [ -n "$reran" ] || fail "no test ran again: $(grep -F "Running again" "$log")"
  expect "the refused listing tried again" "$log" \
    "wine-exec: Wine refused to start the listing of tests ($work/ends/x86_64/ends_tests.exe --gtest_list_tests --gtest_filter=-Ends.Hangs): code 1 before its own code ran, no output; listing again, try 2 of 4"
  expect "the listing whose DLL's initialisation failed tried again" "$log" \
    "wine-exec: Wine refused to start the listing of tests ($work/ends/x86_64/ends_tests.exe --gtest_list_tests --gtest_filter=Ends.Hangs): code 66 (0xC0000142: a DLL's initialisation failed) before its own code ran, no output; listing again, try 2 of 4"
  grep -qE "Ends\.Passes \.+ +Passed" "$log" || fail "Ends.Passes did not pass"
  refuse "a Python error" "$log" "Traceback"
  finish "every silent end failed, named by its code; only the starts and the listings that never reached the program's code ran again" \
    "$log"
}

part_setup() {
  # The cases project as scripts/dev.sh builds it, with its one test that passes; the tar of
  # tests/runner/setup in front of the real one.
  configure "$work/setup/x86_64" -G Ninja -DRUNNER_CASES_SOAK=ON
  local log="$work/quiet.log" rc reads
  (cd "$work" && PATH="$root/tests/runner/setup:$PATH" RUNNER_TAR_LOG="$work/quiet.tar" BUILD_DIR=setup \
    bash "$root/scripts/dev.sh" '^passes$') >"$log" 2>&1
  rc=$?
  [ "$rc" = 0 ] || fail "dev.sh ended with code $rc"
  reads=$(grep -c '; running in it: nothing$' "$work/quiet.tar" 2>/dev/null)
  [ "$reads" = "$JOBS" ] ||
    fail "the prefix was not copied once per screen ($JOBS) with nothing running in it: $(cat "$work/quiet.tar" 2>/dev/null)"
  grep -qE "Test +#[0-9]+: passes \.+ +Passed" "$log" || fail "the test did not pass after the set-up"
  refuse "no step of the set-up failed" "$log" "wine-env: the set-up failed"

  # A copy that fails, as one of a prefix written while it is read: the run stops before its
  # tests, naming the step and tar's words.
  log="$work/changing.log"
  (cd "$work" && PATH="$root/tests/runner/setup:$PATH" RUNNER_TAR_CHANGES=1 BUILD_DIR=setup \
    bash "$root/scripts/dev.sh" '^passes$') >"$log" 2>&1
  rc=$?
  [ "$rc" -ne 0 ] || fail "dev.sh whose copy of the prefix failed ended with code 0"
  expect "the step that failed and why" "$log" \
    "wine-env: the set-up failed at copying the Wine prefix for screen s0 (exit code 1): tar: .: file changed as we read it"
  refuse "no test ran" "$log" "Test jobs:"
  finish "the set-up copied the prefix only while nothing ran in it, and a copy that failed stopped the run naming its step" \
    "$work/quiet.log" "$work/changing.log"
}

part_setup_stop() {
  local step=$1 signal=$2 code
  case $signal in
    TERM) code=143 ;;
    INT) code=130 ;;
    *) echo "runner_tests.sh: setup-stop takes TERM or INT, not \"$signal\"" >&2; exit 2 ;;
  esac
  # The cases project as scripts/dev.sh builds it; the run stops before its tests.
  configure "$work/stop/x86_64" -G Ninja -DRUNNER_CASES_SOAK=ON
  mkdir "$work/tmp"
  local mark="runner-$$-$step-$signal" log="$work/run.log" held="$work/held" rc hang=
  # A desktop starts again only after its first start hung.
  [ "$step" != desktop-again ] || hang=desktop:s0:1
  # SIGINT to dev.sh alone, as in part_stop (a command started in the background ignores it
  # unless told).
  (cd "$work" && RUNNER_MARK=$mark TMPDIR="$work/tmp" BRISVANE_SETUP_HOLD="$step:$held" BRISVANE_SETUP_HANG=$hang BUILD_DIR=stop \
    exec env --default-signal=INT bash "$root/scripts/dev.sh" '^passes$') >"$log" 2>&1 &
  local dev=$!
  held_or_ended() { [ -e "$held" ] || ended "$dev"; }
  if ! within $((700 * scale)) held_or_ended || [ ! -e "$held" ]; then
    fail "the set-up did not hold at the step \"$step\" within $((700 * scale)) s (dev.sh $(ended "$dev" && echo ended || echo "still ran"); its last lines: $(tail -n 5 "$log" | tr '\n' ' '); what the run ran then, with each process's state and what it waited in: $(marked "$mark" | xargs -r ps -o pid=,ppid=,stat=,wchan:24=,etimes=,args= -p | cut -c 1-160 | tr '\n' ';'))"
  else
    # What runs at the step, and the display sockets of the run's Xvfb screens that are up (an
    # Xvfb that does not end as it should leaves its socket; one may not have made it yet):
    # each a path and the inode of the socket file there now.
    local running sockets started=$SECONDS
    running=$(marked "$mark" | xargs -r ps -o pid=,args= -p | cut -c 1-100 | tr '\n' ';')
    sockets=$(x_sockets $(marked "$mark"))
    kill -"$signal" "$dev"
    within $((120 * scale)) ended "$dev" || fail "dev.sh still ran $((120 * scale)) s after SIG$signal at the step \"$step\""
    wait "$dev"; rc=$?
    [ "$rc" = "$code" ] || fail "dev.sh stopped by SIG$signal at the step \"$step\" ended with code $rc, not $code"
    within $((15 * scale)) none_marked "$mark" ||
      fail "left running after SIG$signal at the step \"$step\": $(marked "$mark" | xargs -r ps -o pid=,args= -p | cut -c 1-120 | tr '\n' ';') (running at the step: $running)"
    local left
    left=$(find "$work/tmp" -mindepth 1 -maxdepth 4 2>/dev/null | head -n 8 | tr '\n' ' ')
    [ -z "$left" ] || fail "left in the run's TMPDIR after SIG$signal at the step \"$step\": $left"
    # Left: the same file still there, and nothing listening on it (the run's Xvfb screens are
    # gone by now). Another run's Xvfb that took the display number since makes a new file, but
    # the file system may give it the inode the old one had: it listens there.
    local socket
    for socket in $sockets; do
      [ "$(stat -c %i "${socket%:*}" 2>/dev/null)" != "${socket##*:}" ] ||
        awk -v path="${socket%:*}" '$8 == path { found = 1 } END { exit !found }' /proc/net/unix ||
        fail "the display socket ${socket%:*} of the run's Xvfb is left after SIG$signal at the step \"$step\""
    done
    echo "dev.sh held at the step \"$step\" ended $((SECONDS - started)) s after SIG$signal (running at the step: $running)"
  fi
  # What a run that failed a check left is not left to the machine.
  end_run "$dev" "$mark"
  [ "$failures" -eq 0 ] || rm -rf "$work/tmp"
  finish "SIG$signal at the step \"$step\" of the set-up ended the run at once and left nothing" "$log"
}

part_setup_hang() {
  local desktop=$1 hangs=$2
  case $hangs in
    1 | 2) ;;
    *) echo "runner_tests.sh: setup-hang takes a desktop and 1 or 2 hangs, not \"$hangs\"" >&2; exit 2 ;;
  esac
  configure "$work/hang/x86_64" -G Ninja -DRUNNER_CASES_DESKTOPS=ON
  local log="$work/run.log" rc line n=0
  (cd "$work" && BRISVANE_SETUP_HANG="desktop:$desktop:$hangs" BUILD_DIR=hang \
    bash "$root/scripts/dev.sh" '^desktops_up$') >"$log" 2>&1
  rc=$?
  # Each hang said, with what ran in the prefix then: the program that hung among it.
  local -a ran=()
  while IFS= read -r line; do
    n=$((n + 1))
    case $line in
      "wine-env: the desktop of $desktop did not come up (no word from tests/screen_desktop after "*" s); in "*" ran then: "*[Ss]creen-[Dd]esktop.[Ee][Xx][Ee]*)
        ran+=("${line#* ran then: }") ;;
      *) fail "the hang of the desktop of $desktop is not said with its program among what ran in its prefix: $line" ;;
    esac
  done < <(grep -F "wine-env: the desktop of " "$log" | grep -F " did not come up")
  [ "$n" = "$hangs" ] || fail "the set-up said $n desktops that did not come up, not the $hangs hangs of $desktop's"
  [ "$(grep -cxF "wine-env: starting the desktop of $desktop again, in its prefix warmed again" "$log")" = 1 ] ||
    fail "the desktop of $desktop was not said to start again, once"
  if [ "$hangs" = 1 ]; then
    [ "$rc" = 0 ] || fail "dev.sh whose desktop $desktop hung once ended with code $rc"
    grep -qE "Test +#[0-9]+: desktops_up \.+ +Passed" "$log" ||
      fail "the test that every desktop is up after the hung one started again did not pass: $(grep -F 'every desktop is up' "$log" | head -1)"
    refuse "no step of the set-up failed" "$log" "wine-env: the set-up failed"
    refuse "no desktop ended during the run" "$log" "ended during the run"
  else
    [ "$rc" -ne 0 ] || fail "dev.sh whose desktop $desktop hung twice ended with code 0"
    expect "the set-up's failure, said" "$log" \
      "wine-env: the set-up failed at starting the desktop of $desktop: it did not come up twice (the second time: no word from tests/screen_desktop)"
    refuse "no test ran" "$log" "Test jobs:"
    # What ran at the first hang was ended before the second start: none of it ran at the second.
    if [ "${#ran[@]}" = 2 ]; then
      local pid
      for pid in $(printf '%s\n' "${ran[0]}" | tr ';' '\n' | awk '{print $1}'); do
        printf '%s\n' "${ran[1]}" | tr ';' '\n' | awk '{print $1}' | grep -qxF "$pid" &&
          fail "process $pid, which ran at the first hang, still ran at the second: $(printf '%s\n' "${ran[1]}" | tr ';' '\n' | grep -E "^ *$pid ")"
      done
    fi
  fi
  if [ "$hangs" = 1 ]; then
    finish "the desktop of $desktop that hung once was said, ended and started again, and every desktop was up" "$log"
  fi
  finish "the desktop of $desktop that hung twice was said each time, and the set-up failed saying so" "$log"
}

part_run() {
  local link='velmora://num=861234567&name=Ada&psw=pw-7Q/' log="$work/run.log" rc
  cmake -S "$root/tests/runner/run_command" -B "$work/run/x86_64" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
  # Without a display: refused at once, before any build.
  (cd "$work" && env -u DISPLAY BUILD_DIR=run bash "$root/scripts/run.sh" "$link") >"$log" 2>&1
  rc=$?
  [ "$rc" = 2 ] || fail "run.sh with a link and no display ended with code $rc, not 2"
  expect "arguments without a display" "$log" "refused rather than leave them unused: $link"
  refuse "no road taken" "$log" "No display"

  # On a display the arguments reach the program.
  source "$root/scripts/wine-env.sh"
  trap brisvane_env_cleanup EXIT
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then brisvane_start_xvfb; fi
  log="$work/run_display.log"
  (cd "$work" && BUILD_DIR=run bash "$root/scripts/run.sh" "$link" 'a second argument') >"$log" 2>&1
  rc=$?
  [ "$rc" = 0 ] || fail "run.sh with a link on a display ended with code $rc"
  expect "the link handed to Brisvane.exe" "$log" "Brisvane.exe\" $link \"a second argument\""
  finish "run.sh handed its arguments to Brisvane.exe, and refused them without a display" \
    "$work/run.log" "$work/run_display.log"
}

case $part in
  report) part_report ;;
  starts) part_starts ;;
  soak) part_soak ;;
  timeouts) part_timeouts ;;
  stop) part_stop ;;
  run) part_run ;;
  ends) part_ends ;;
  setup) part_setup ;;
  setup-stop) part_setup_stop "${4:-}" "${5:-}" ;;
  setup-hang) part_setup_hang "${4:-}" "${5:-}" ;;
  *) echo "runner_tests.sh: no part \"$part\" (report, starts, soak, timeouts, stop, run, ends, setup, setup-stop or setup-hang)" >&2; exit 2 ;;
esac
