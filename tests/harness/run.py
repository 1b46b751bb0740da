#!/usr/bin/python3
"""Runs one case of a Python test file, as CTest runs it, or lists the file's cases.

    run.py [--settings FILE] [--screenshots DIR] [--timeout SECONDS] TEST_FILE --list
    run.py [--settings FILE] [--screenshots DIR] [--timeout SECONDS] TEST_FILE CASE

CASE is a CTest name (ScreenReader.ControlsHaveTheirNames). Exit 0 when it passed, 1 when it
failed, 77 when it could not run here (CTest: skipped; a failure where TANDREL_TESTS_MUST_RUN is
set). A failing case leaves a screenshot of each X server it watched (TestCase.watch) in the
screenshots folder and prints the logs of the programs in its fixtures' folders.
"""

import argparse
import importlib.util
import json
import os
import signal
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness.cannot_run import SKIPPED, must_run  # noqa: E402
from harness.case import TestCase  # noqa: E402
from harness.runcontext import RunContext  # noqa: E402


def load(path):
    # A test file may take names from the files beside it.
    sys.path.insert(1, os.path.dirname(path))
    name = os.path.splitext(os.path.basename(path))[0]
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def cases(module):
    """{CTest name: test} for every case of the module."""
    found = {}

    def flatten(suite):
        for t in suite:
            if isinstance(t, unittest.TestSuite):
                flatten(t)
            elif isinstance(t, TestCase):
                found[type(t).ctest_name(t._testMethodName)] = t
            else:
                raise SystemExit(f"run.py: {t.id()} is not a harness.TestCase")

    flatten(unittest.TestLoader().loadTestsFromModule(module))
    return found


def bound(test, context):
    """test as a case of a subclass of its own class that carries context, so that the class's
    fixtures (setUpClass) see it too and no class is changed."""
    cls = type(test)
    own = type(cls.__name__, (cls,), {"context": context, "__module__": cls.__module__,
                                      "__qualname__": cls.__qualname__})
    return own(test._testMethodName)


class Result(unittest.TextTestResult):
    """Shows what the case's fixtures saw the moment it fails, before they end."""

    def __init__(self, context, name, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.context = context
        self.name = name

    def _report(self):
        if self.context.failed:
            return
        self.context.failed = True
        for line in self.context.report(self.name):
            self.stream.writeln(line)

    def addFailure(self, test, err):
        self._report()
        super().addFailure(test, err)

    def addError(self, test, err):
        self._report()
        super().addError(test, err)

    def addSubTest(self, test, subtest, err):
        if err is not None:
            self._report()
        super().addSubTest(test, subtest, err)


def main():
    parser = argparse.ArgumentParser(description="Runs or lists the cases of a test file.")
    parser.add_argument("--settings", help="the build's settings, a JSON object")
    parser.add_argument("--screenshots", help="where a failing case's screenshots go")
    parser.add_argument("--timeout", type=float, help="fail a case still running after this")
    parser.add_argument("file")
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()

    module = load(os.path.abspath(args.file))
    found = cases(module)
    if args.list:
        print("\n".join(found))
        return 0
    if args.case not in found:
        print(f"run.py: no case {args.case!r} in {args.file}; it has: {', '.join(found)}",
              file=sys.stderr)
        return 2
    settings = {}
    if args.settings:
        with open(args.settings, encoding="utf-8") as f:
            settings = json.load(f)
    context = RunContext(settings, args.screenshots)
    if args.timeout:
        def on_alarm(*_):
            raise TimeoutError(f"{args.case} still running after {args.timeout:g} s")

        signal.signal(signal.SIGALRM, on_alarm)
        signal.setitimer(signal.ITIMER_REAL, args.timeout)
    result = unittest.TextTestRunner(
        stream=sys.stdout, verbosity=2,
        resultclass=lambda *a, **k: Result(context, args.case, *a, **k)).run(
        unittest.TestSuite([bound(found[args.case], context)]))
    signal.setitimer(signal.ITIMER_REAL, 0)
    if not result.wasSuccessful():
        return 1
    if result.skipped:
        return 1 if must_run() else SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
