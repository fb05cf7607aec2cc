#!/usr/bin/env python3
"""Reads CTest's results for scripts/test.sh.

  test_reruns.py never-started RESULTS.xml
      Prints a CTest regular expression for the failed tests whose process never
      started (nothing at all printed by the test program), or nothing.
  test_reruns.py report FIRST.xml FIRST.console [SECOND.xml SECOND.console]
      Prints every test that passed only on its second run, with its first run's
      result, and every test that failed; exits 1 when any test failed.

RESULTS.xml is CTest's JUnit file (--output-junit); a .console file is CTest's own
output of the same run, which names why each failed test failed (Timeout, SEGFAULT,
Subprocess killed...).

Only a process that never started is run again: Wine sometimes fails to start a
process on a loaded machine, and that shows as a failure with no output at all. A
test that printed anything ran, so its failure counts, also a fault or a hang after
its last line.
"""
import re
import sys
import xml.etree.ElementTree as ET

# Lines Wine itself prints when it cannot start a process ("wine: ...", or a debug
# channel's "0024:err:module:..."): they are no output of the test program.
WINE_LINE = re.compile(r"^(wine: |[0-9a-f]{4}:(err|fixme|warn|trace):)")


def results(junit_path):
    """name -> (passed, seconds, output) for every test CTest ran."""
    tests = {}
    for case in ET.parse(junit_path).getroot().iter("testcase"):
        status = case.get("status")
        if status in ("notrun", "disabled"):
            continue
        out = case.find("system-out")
        tests[case.get("name")] = (status == "run", float(case.get("time") or 0),
                                   out.text if out is not None and out.text else "")
    return tests


def reasons(console_path):
    """name -> CTest's reason for each failed test ("Failed", "Timeout", ...)."""
    found = {}
    listing = False
    with open(console_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("The following tests FAILED:"):
                listing = True
                continue
            m = re.match(r"^\s+\d+ - (.*) \(([^()]*)\)\s*$", line) if listing else None
            if m:
                found[m.group(1)] = m.group(2)
            elif listing and line.strip() and not line.startswith("\t"):
                listing = False
    return found


def never_started(output):
    return all(not line.strip() or WINE_LINE.match(line) for line in output.splitlines())


def describe(name, result, why):
    passed, seconds, output = result
    if passed:
        return "passed in %.2f s" % seconds
    text = "%s after %.2f s" % (why.get(name, "Failed"), seconds)
    if never_started(output):
        return text + ", no output (the process never started)"
    last = [line for line in output.splitlines() if line.strip()][-1]
    return text + ", last line: " + last.strip()[:160]


def regex_of(names):
    return "^(" + "|".join(re.sub(r"([^A-Za-z0-9_])", r"\\\1", n) for n in sorted(names)) + ")$"


def main(argv):
    if len(argv) == 3 and argv[1] == "never-started":
        first = results(argv[2])
        names = [n for n, r in first.items() if not r[0] and never_started(r[2])]
        if names:
            print(regex_of(names))
        return 0
    if len(argv) in (4, 6) and argv[1] == "report":
        first, why1 = results(argv[2]), reasons(argv[3])
        second, why2 = (results(argv[4]), reasons(argv[5])) if len(argv) == 6 else ({}, {})
        print()
        print("Tests that passed only on their second run (the first run's result):")
        again = sorted(n for n in second if n in first and not first[n][0] and second[n][0])
        for n in again:
            print("  %s: %s" % (n, describe(n, first[n], why1)))
        if not again:
            print("  none")
        failed = []
        for n, r in sorted(first.items()):
            if r[0]:
                continue
            if n in second:
                if not second[n][0]:
                    failed.append((n, "first run: %s; second run: %s"
                                   % (describe(n, r, why1), describe(n, second[n], why2))))
            else:
                failed.append((n, describe(n, r, why1)))
        # Tests only the second run ran (fixtures a rerun test needs).
        for n, r in sorted(second.items()):
            if n not in first and not r[0]:
                failed.append((n, "second run: " + describe(n, r, why2)))
        print("Tests that failed:")
        for n, text in failed:
            print("  %s: %s" % (n, text))
        if not failed:
            print("  none")
        return 1 if failed else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
