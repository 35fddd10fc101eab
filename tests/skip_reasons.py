#!/usr/bin/env python3
"""Says why tests were skipped, one line to a reason with the number of tests it held back.

usage: skip_reasons.py RESULTS

RESULTS is the JUnit file of a ctest run. A test is skipped when its output has GoogleTest's skip mark; the reason is
what the test gave after the "Skipped" line.
"""

import collections
import re
import sys
import xml.etree.ElementTree as ElementTree

SKIP_MARK = "[  SKIPPED ]"
SKIP_LINE = re.compile(r"^.*:\d+: Skipped$")


def reason_of(output):
    lines = output.splitlines()
    for number, line in enumerate(lines):
        if SKIP_LINE.match(line):
            words = []
            for following in lines[number + 1:]:
                if not following.strip() or following.startswith(SKIP_MARK):
                    break
                words.append(following.strip())
            return " ".join(words) or "no reason given"
    return "no reason given"


def main():
    reasons = collections.Counter()
    for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        skipped = case.find("skipped")
        if SKIP_MARK in output:
            reasons[reason_of(output)] += 1
        elif skipped is not None:
            reasons[skipped.get("message") or "no reason given"] += 1
    for reason, count in reasons.most_common():
        print(f"{count} skipped: {reason}")


if __name__ == "__main__":
    main()
