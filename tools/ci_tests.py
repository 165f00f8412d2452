#!/usr/bin/env python3
"""CI's view of the test suite (.ci/run).

    ci_tests.py select BUILD [--binaries] [--suffix RE] NAME...
        The ctest pattern ^(NAME|NAME...)SUFFIX (SUFFIX by default
        (DeathTest)?\\. : a suite and its death tests), or with --binaries the
        test programs that hold the tests it selects. Each NAME (a suite's name
        or a pattern of names) must select at least one test of the build in
        BUILD: a suite renamed or removed fails here instead of dropping out of
        the step unseen.
    ci_tests.py retried STEP LOG
        The tests of a ctest log that failed and then passed, each with the
        first lines of its failure.
    ci_tests.py failure LOG
        The lines of a test program's log that say what failed.
"""
import json
import os
import re
import subprocess
import sys

SUITE = r"(DeathTest)?\."


def pattern(names, suffix=SUITE):
    return "^(" + "|".join(names) + ")" + suffix


def listed_tests(build):
    """[(name, program)] of every test ctest knows in the build folder."""
    out = subprocess.run(["ctest", "-N", "--show-only=json-v1"], cwd=build, check=True,
                         stdout=subprocess.PIPE).stdout
    tests = []
    for t in json.loads(out).get("tests", []):
        command = t.get("command") or [""]
        tests.append((t["name"], os.path.basename(command[0])))
    return tests


def select(tests, names, suffix=SUITE):
    """(the programs of the selected tests, the names that select none)."""
    programs, empty = set(), []
    for name in names:
        one = re.compile(pattern([name], suffix))
        hit = [prog for test, prog in tests if one.search(test)]
        if not hit:
            empty.append(name)
        programs.update(hit)
    return sorted(programs), empty


RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test +#\d+: (\S+) \.+ *(\*\*\*)?(.*?)\s+[\d.]+ sec$")
BOUNDARY = re.compile(r"^\s*(?:Start +\d+:|(?:\d+/\d+ )?Test +#\d+:)")
MARKS = re.compile(r"Failure$|^\s*(Expected|Value of|Actual|Which is)|\[  FAILED  \]|QX_Assert_Fatal|Sanitizer|"
                   r"runtime error")


LOG_RECORD = re.compile(r"^(\x1b\[[0-9;]*m)?\[[DIAWEF]\]\[")


def failure_lines(lines, most=12, width=200):
    """The lines that say what failed: each GoogleTest failure with the lines
    that follow it (the expression and its values, or the message of a failure
    added by hand) up to a blank line or a log record of the program, and the
    other marked lines (results, assertions, sanitizers), each cut to width."""
    picked, follow = [], 0
    for line in lines:
        if line.rstrip().endswith("Failure"):
            picked.append(line)
            follow = 4
        elif follow and line.strip() and not LOG_RECORD.match(line) and not MARKS.search(line):
            picked.append(line)
            follow -= 1
        else:
            follow = 0 if not line.strip() or LOG_RECORD.match(line) else follow
            if MARKS.search(line):
                picked.append(line)
    return [line[:width] for line in picked[:most]]


def retried(step, lines):
    """The report lines of the tests that failed and then passed in a ctest log."""
    failures, passed_after = {}, []
    for i, line in enumerate(lines):
        m = RESULT.match(line)
        if not m:
            continue
        name, failed, what = m.group(1), m.group(2), m.group(3).strip()
        if failed:
            # The failure's own lines (GoogleTest's, an assertion's, a
            # sanitizer's) rather than the banner in front of them; the last
            # lines of a test that ended without any (a crash, a timeout).
            output = []
            for rest in lines[i + 1:]:
                if BOUNDARY.match(rest):
                    break
                if rest.strip():
                    output.append(rest)
            first = failure_lines(output) or output[-6:]
            failures.setdefault(name, []).append((what, first))
        elif name in failures and name not in passed_after:
            passed_after.append(name)
    report = []
    for name in passed_after:
        tries = failures[name]
        report.append(f"{name} ({step}): failed {len(tries)} time(s) ({tries[0][0]}), then passed")
        report += ["    " + l for l in tries[0][1]]
    return report


def main(argv):
    args = argv[1:]
    if len(args) >= 3 and args[0] == "retried" and len(args) == 3:
        with open(args[2], errors="replace") as f:
            for line in retried(args[1], f.read().splitlines()):
                print(line)
        return 0
    if len(args) == 2 and args[0] == "failure":
        with open(args[1], errors="replace") as f:
            for line in failure_lines(f.read().splitlines(), most=16):
                print(line)
        return 0
    if len(args) >= 3 and args[0] == "select":
        build, rest, binaries, suffix = args[1], args[2:], False, SUITE
        while rest and rest[0].startswith("--"):
            if rest[0] == "--binaries":
                binaries, rest = True, rest[1:]
            elif rest[0] == "--suffix" and len(rest) > 1:
                suffix, rest = rest[1], rest[2:]
            else:
                break
        if rest:
            programs, empty = select(listed_tests(build), rest, suffix)
            for name in empty:
                print(f"ci: no test of {build} is named by {name!r} (^({name}){suffix})", file=sys.stderr)
            if empty:
                return 1
            print("\n".join(programs) if binaries else pattern(rest, suffix))
            return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
