#!/usr/bin/env python3
"""Counts the passes of scripts/soak.sh.

  soak_report.py pass OUT K      one line on pass K: how many tests passed, failed, ...
  soak_report.py report OUT N    the table of every test over passes 1..N; keeps the
                                 whole output of each run that failed, timed out or never
                                 started in OUT/failures/; exits 1 when any run failed or
                                 timed out, or when a test never started in any of its runs

OUT holds each pass K's CTest results: passK.xml (--output-junit), passK.console (CTest's
output, which names why a test failed: Timeout, Failed, ...) and passK.rc. A run whose
process never started (a start that Wine refused, as cmake/gtest-verdict.sh said, see
test_reruns.py) is counted apart from the failures, and so is a time-out; every other
silent end is a failure. A test that never
started in any of its runs never ran at all: it fails the soak. A pass whose CTest ended
without its results counts as one failed run of a test named "(pass ended without results)".
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_reruns  # noqa: E402

KINDS = ("passed", "failed", "timeout", "never started", "skipped")
LOST = "(pass ended without results)"


def outcomes(out, k):
    """name -> (kind, Result) for pass k."""
    name = "pass%d" % k
    try:
        tests = test_reruns.results(out, name)
    except test_reruns.RunEnded:
        return {LOST: ("failed", None)}
    why = test_reruns.reasons(out, name)
    found = {}
    for n, r in tests.items():
        if r.passed:
            kind = "passed"
        elif r.status == "skipped":
            kind = "skipped"
        elif why.get(n, "").startswith("Timeout"):
            kind = "timeout"
        elif test_reruns.never_started(r, why.get(n)):
            kind = "never started"
        else:
            kind = "failed"
        found[n] = (kind, r)
    return found


def one_pass(out, k):
    counts = dict.fromkeys(KINDS, 0)
    for kind, _ in outcomes(out, k).values():
        counts[kind] += 1
    return ", ".join("%d %s" % (counts[kind], kind) for kind in KINDS if counts[kind] or kind == "passed")


def keep(out, n, k, kind, r):
    folder = os.path.join(out, "failures")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "%s.pass%d.txt" % (re.sub(r"[^A-Za-z0-9_.-]", "_", n), k))
    with open(path, "w", encoding="utf-8") as f:
        f.write("%s, pass %d: %s after %.2f s\n\n" % (n, k, kind, r.seconds if r else 0))
        f.write(r.output if r else "")
    return path


def report(out, passes):
    table = {}
    kept = []
    for k in range(1, passes + 1):
        for n, (kind, r) in outcomes(out, k).items():
            row = table.setdefault(n, dict.fromkeys(KINDS, 0))
            row[kind] += 1
            if kind in ("failed", "timeout", "never started"):
                kept.append(keep(out, n, k, kind, r))
    bad = {n for n, row in table.items() if row["failed"] or row["timeout"]}
    unstarted = {n for n, row in table.items() if row["never started"]}
    # A test whose process never started in any of its runs never ran: nothing of it was tried.
    never_ran = sorted(n for n in unstarted if table[n]["never started"] == sum(table[n].values()))
    print()
    print("Tests: %d, passes: %d" % (len(table), passes))
    print("%-8s %-8s %-8s %-8s %-8s  %s" % ("runs", "failed", "timeout", "unstart", "skipped", "test"))
    for n, row in sorted(table.items(), key=lambda item: (-(item[1]["failed"] + item[1]["timeout"]), item[0])):
        if n in bad or n in unstarted or row["skipped"]:
            print("%-8d %-8d %-8d %-8d %-8d  %s" % (sum(row.values()), row["failed"], row["timeout"],
                                                    row["never started"], row["skipped"], n))
    clean = len(table) - len(bad | unstarted)
    print("... and %d %s that passed (or skipped) in every run" % (clean, "test" if clean == 1 else "tests")
          if clean else "")
    if kept:
        print("The output of each run that failed, timed out or never started:")
        for path in kept:
            print("  " + path)
    last = "%d passed, %d failed" % (sum(row["passed"] for row in table.values()),
                                     sum(row["failed"] + row["timeout"] for row in table.values()))
    if never_ran:
        last += ", %d never started in any of its runs: %s" % (len(never_ran), ", ".join(never_ran))
    print(last)
    return 1 if bad or never_ran else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "pass":
        print(one_pass(argv[2], int(argv[3])))
        return 0
    if len(argv) == 4 and argv[1] == "report":
        return report(argv[2], int(argv[3]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
