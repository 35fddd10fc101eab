"""The summary of skipped tests: one line to a reason, the most frequent first."""

import contextlib
import importlib.util
import io
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent / "skip_reasons.py"
spec = importlib.util.spec_from_file_location("skip_reasons", SCRIPT)
skip_reasons = importlib.util.module_from_spec(spec)
spec.loader.exec_module(skip_reasons)


def skipped_case(name, reason):
    return (f'<testcase name="{name}" status="run"><system-out>[ RUN      ] {name}\n'
            f"../../tests/a_test.cpp:12: Skipped\n{reason}\n\n[  SKIPPED ] {name} (0 ms)\n</system-out></testcase>")


RESULTS = "".join([
    '<?xml version="1.0" encoding="UTF-8"?><testsuite tests="5">',
    skipped_case("A.one", "the sample models are not beside the project"),
    '<testcase name="A.two" status="run"><system-out>[ RUN      ] A.two\n[       OK ] A.two\n</system-out></testcase>',
    skipped_case("A.three", "the system has not got\nthe faces to copy"),
    skipped_case("A.four", "the sample models are not beside the project"),
    '<testcase name="A.five" status="notrun"><skipped message="Disabled"/><system-out></system-out></testcase>',
    "</testsuite>",
])


class SkipReasons(unittest.TestCase):
    def test_counts_each_reason_once(self):
        with tempfile.NamedTemporaryFile("w", suffix=".xml") as results:
            results.write(RESULTS)
            results.flush()
            sys.argv = ["skip_reasons.py", results.name]
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                skip_reasons.main()
        self.assertEqual(printed.getvalue().splitlines(), [
            "2 skipped: the sample models are not beside the project",
            "1 skipped: the system has not got the faces to copy",
            "1 skipped: Disabled",
        ])


if __name__ == "__main__":
    unittest.main()
