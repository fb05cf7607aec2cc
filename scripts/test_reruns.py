#!/usr/bin/env python3
"""Reads CTest's results for scripts/run_tests.sh.

  test_reruns.py never-started RUNS
      Prints a CTest regular expression for the tests of the first run whose start Wine
      refused (cmake/gtest-verdict.sh said so, and the test program printed nothing),
      together with every test that needs a fixture such a test sets up, or nothing.
  test_reruns.py report RUNS
      Prints every test that passed only on its second run, with its first run's
      result, every test that was skipped, with the reason it gave, and every test that
      failed or did not run; exits 1 when any test failed or did not run, or when a
      CTest run ended without its results.

RUNS is the folder of the runs: for each run NAME ("first", "second") CTest's JUnit
file NAME.xml (--output-junit), its console output NAME.console (it names why each
failed test failed: Timeout, SEGFAULT, Subprocess killed...) and its exit code NAME.rc;
and tests.json, CTest's list of the tests with their properties (--show-only=json-v1).

A test counts as passed only when it ran and passed. One that did not run counts as
failed (its fixture's set-up failed, its executable is missing...), unless it was
disabled or skipped itself (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION). A test of a
GoogleTest program passed or skipped itself by its program's own report and exit code
(cmake/gtest-verdict.sh), which CTest's result already holds: no line of its output counts,
as the children a test starts write into it.

Only a start that Wine refused is run again: on a loaded machine Wine now and then ends a
process before anything of the program ran, printing nothing, with code 1, or with 66
(0xC0000142: a DLL's initialisation failed). A program can end so too (ExitProcess(1) or
ExitProcess(66) before its first line), so cmake/gtest-verdict.sh tells them apart by the
mark each test program makes as its own code starts (tests/support/StartMark.cpp), and
says a refused start on a line of its own: a test whose output holds that line and nothing
of the program's is run again. Every other end is the program's result and counts: a fault
or a hang after its last line, a time-out whatever it printed, a crash before its first
line (Wine's "wine: Unhandled page fault ..."), a silent end before it with another code
(abort(), __fastfail, a missing DLL, ExitProcess), and any end after the mark, which the
wrapper names by its code. A test not run through the wrapper is never taken for a refused
start.
"""
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

# The lines cmake/wine-exec.sh prints itself before it starts the program (the pointer's
# place, a program an earlier test left that it ended): they are no output of the test
# program. Every line of Wine's is: a crash before the program's first line shows as
# Wine's "wine: Unhandled page fault ...", and the tests run with WINEDEBUG=-all, so no
# debug channel's line shows.
NOT_THE_PROGRAMS = re.compile(r"^wine-exec: (pointer at|ended) ")
# cmake/gtest-verdict.sh's line for a start that Wine refused; its words after the colon
# name the code ("code 1 before its own code ran, no output").
REFUSED = re.compile(r"^wine-exec: Wine refused to start the test program: (.*?)\s*$")
SKIPS = ("SKIP_REGULAR_EXPRESSION_MATCHED", "SKIP_RETURN_CODE")
# The reason a GoogleTest test gave for its skip, from its program's own report
# (cmake/gtest-verdict.sh).
OWN_SKIP = "wine-exec: skipped: "


class RunEnded(Exception):
    """A CTest run that ended without its results."""


class Result:
    def __init__(self, status, seconds, output, message):
        self.status = status      # "passed", "failed", "skipped", "notrun"
        self.seconds = seconds
        self.output = output
        self.message = message    # CTest's reason for a test it did not run

    @property
    def passed(self):
        return self.status == "passed"


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def exit_code(runs, name):
    try:
        return read(os.path.join(runs, name + ".rc")).strip() or "?"
    except OSError:
        return "?"


def results(runs, name):
    """name -> Result for every test of the run (disabled ones left out)."""
    path = os.path.join(runs, name + ".xml")
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        raise RunEnded("CTest's %s run ended without its results (exit code %s; %s)"
                       % (name, exit_code(runs, name), e.strerror if isinstance(e, OSError) else e))
    tests = {}
    for case in root.iter("testcase"):
        status = case.get("status")
        if status == "disabled":
            continue
        out = case.find("system-out")
        output = out.text if out is not None and out.text else ""
        skipped = case.find("skipped")
        message = skipped.get("message", "") if skipped is not None else ""
        if status == "run":
            state = "passed"
        elif status == "notrun" and message.startswith(SKIPS):
            state = "skipped"
        elif status == "notrun":
            state = "notrun"
        else:
            state = "failed"
        tests[case.get("name")] = Result(state, float(case.get("time") or 0), output, message)
    return tests


def properties(runs):
    """name -> {property: value} from tests.json (empty when CTest could not list them)."""
    try:
        listing = json.loads(read(os.path.join(runs, "tests.json")))
    except (OSError, ValueError):
        return {}
    return {t["name"]: {p["name"]: p["value"] for p in t.get("properties", [])}
            for t in listing.get("tests", [])}


def reasons(runs, name):
    """name -> CTest's reason for each failed test ("Failed", "Timeout", ...)."""
    found = {}
    listing = False
    try:
        lines = read(os.path.join(runs, name + ".console")).splitlines()
    except OSError:
        return found
    for line in lines:
        if line.startswith("The following tests FAILED:"):
            listing = True
            continue
        m = re.match(r"^\s+\d+ - (.*) \(([^()]*)\)\s*$", line) if listing else None
        if m:
            found[m.group(1)] = m.group(2)
        elif listing and line.strip() and not line.startswith("\t"):
            listing = False
    return found


def never_started(r, reason):
    """Wine refused to start the test's process: CTest's reason is "Failed" (an exit code
    that is not 0; a time-out or a signal is the program's own end) and the output holds the
    wrapper's line of a refused start and nothing else but blank lines and the wrapper's
    lines from before the start. reason: CTest's reason (see reasons()), None when its
    console did not name one, which counts as a failure."""
    lines = [line for line in r.output.splitlines() if line.strip()]
    return r.status == "failed" and not r.message and reason == "Failed" and any(
        REFUSED.match(line) for line in lines) and all(
        NOT_THE_PROGRAMS.match(line) or REFUSED.match(line) for line in lines)


def last_line(output):
    lines = [line.strip() for line in output.splitlines()
             if line.strip() and not NOT_THE_PROGRAMS.match(line)]
    return lines[-1][:240] if lines else ""


def failure_lines(output, failures=2, each=5):
    """The first failures GoogleTest reported ("file:line: Failure" and the lines after it),
    so that a failure of a run whose whole log is out of reach can still be read."""
    lines = [line.rstrip() for line in output.splitlines() if not NOT_THE_PROGRAMS.match(line)]
    found = []
    for i, line in enumerate(lines):
        if re.search(r":\d+: Failure$", line) and len(found) < failures * each:
            found.extend(text[:160] for text in lines[i:i + each] if text.strip())
    return found


def describe(name, r, why):
    if r.passed:
        return "passed in %.2f s" % r.seconds
    if r.status == "notrun":
        text = "not run: " + (r.message or "CTest gave no reason")
        detail = last_line(r.output)
        return text + (" (%s)" % detail if detail and detail != r.message else "")
    text = "%s after %.2f s" % (why.get(name, "Failed"), r.seconds)
    if never_started(r, why.get(name)):
        said = [m.group(1) for m in map(REFUSED.match, r.output.splitlines()) if m]
        return text + ", Wine refused to start the process (%s)" % said[-1]
    said = last_line(r.output)
    text += (", last line: " + said) if said else ", no output"
    return "\n      ".join([text] + failure_lines(r.output))


def skip_reason(r):
    """Why the test skipped itself: its GoogleTest program's own report, else what it
    printed after GoogleTest's "Skipped", else its last line."""
    lines = r.output.splitlines()
    for line in reversed(lines):
        if line.startswith(OWN_SKIP) and line[len(OWN_SKIP):].strip():
            return line[len(OWN_SKIP):].strip()[:200]
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped"):
            said = []
            for follow in lines[i + 1:]:
                if follow.startswith(("[  SKIPPED ]", "[  Skipped ]", "[       OK ]")):
                    break
                if follow.strip():
                    said.append(follow.strip())
            if said:
                return " ".join(said)[:200]
    return last_line(r.output) or r.message


def regex_of(names):
    return "^(" + "|".join(re.sub(r"([^A-Za-z0-9_])", r"\\\1", n) for n in sorted(names)) + ")$"


def again(runs):
    first, why = results(runs, "first"), reasons(runs, "first")
    props = properties(runs)
    names = {n for n, r in first.items() if never_started(r, why.get(n))}
    # A fixture's set-up that never started runs again with the tests that need it
    # (CTest adds the set-up of a test it runs, but not the tests of a set-up).
    fixtures = set()
    for n in names:
        fixtures.update(props.get(n, {}).get("FIXTURES_SETUP", []))
    for n, p in props.items():
        if n in first and not first[n].passed and fixtures.intersection(p.get("FIXTURES_REQUIRED", [])):
            names.add(n)
    return names


def report(runs):
    first, why1 = results(runs, "first"), reasons(runs, "first")
    second, why2 = {}, {}
    if os.path.exists(os.path.join(runs, "second.rc")):
        second, why2 = results(runs, "second"), reasons(runs, "second")
    if not first:
        raise RunEnded("CTest's first run ran no test (exit code %s)" % exit_code(runs, "first"))
    print()
    print_slowest(first, second)
    print("Tests that passed only on their second run (the first run's result):")
    again_passed = sorted(n for n in second if n in first and not first[n].passed and second[n].passed)
    for n in again_passed:
        print("  %s: %s" % (n, describe(n, first[n], why1)))
    if not again_passed:
        print("  none")
    failed, skipped = [], []
    for n, r in sorted(first.items()):
        final = second.get(n, r)
        if final.status == "skipped":
            skipped.append((n, skip_reason(final)))
        elif final.passed:
            continue
        elif n in second:
            failed.append((n, "first run: %s; second run: %s"
                           % (describe(n, r, why1), describe(n, final, why2))))
        else:
            failed.append((n, describe(n, r, why1)))
    # Tests only the second run ran (fixtures a rerun test needs).
    for n, r in sorted(second.items()):
        if n not in first and not r.passed and r.status != "skipped":
            failed.append((n, "second run: " + describe(n, r, why2)))
    print("Tests that were skipped (they said why):")
    for n, text in skipped:
        print("  %s: %s" % (n, text))
    if not skipped:
        print("  none")
    print("Tests that failed or did not run:")
    for n, text in failed:
        print("  %s: %s" % (n, text))
    if not failed:
        print("  none")
    return 1 if failed else 0


def print_slowest(first, second, count=10):
    """The tests that took longest, with their times, so that a run shows where its test
    phase went: each test's time in the run whose result counts (its second run when it ran
    again)."""
    counted = dict(first)
    counted.update(second)
    timed = sorted(((r.seconds, n) for n, r in counted.items()), reverse=True)[:count]
    print("The %d slowest tests (seconds):" % count)
    for seconds, n in timed:
        print("  %7.1f  %s%s" % (seconds, n, " (its second run)" if n in second else ""))
    if not timed:
        print("  none")


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "never-started":
            try:
                names = again(argv[2])
            except RunEnded:
                return 0  # the report says so

            if names:
                print(regex_of(names))
            return 0
        if len(argv) == 3 and argv[1] == "report":
            return report(argv[2])
    except RunEnded as e:
        print()
        print("%s: every test it did not report counts as failed; CTest's last lines:" % e)
        name = "second" if "second" in str(e) else "first"
        try:
            lines = read(os.path.join(argv[2], name + ".console")).splitlines()
        except OSError:
            lines = []
        # From CMake's first error on (a test program's discovery that failed, with its
        # output), else the last 15 lines. What the listing printed on its standard error
        # (its own error) stands before CMake's error: the lines since CTest's "Test project"
        # line, the last 15 of them.
        errors = [i for i, line in enumerate(lines) if line.startswith("CMake Error")]
        if errors:
            begun = [i + 1 for i, line in enumerate(lines[:errors[0]]) if line.startswith("Test project ")]
            start = max(begun[-1] if begun else 0, errors[0] - 15)
            tail = lines[start:errors[0]] + lines[errors[0]:][:60]
        else:
            tail = lines[-15:]
        for line in tail:
            print("  " + line)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
