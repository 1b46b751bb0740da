"""Runs one Wine scenario or fixture, as CTest does (tests/wine/CMakeLists.txt):

    python3 -m wine.run NAME          the scenario NAME (a test_NAME of a test_*.py here)
    python3 -m wine.run --fixture F   the fixture F (fixtures.py)
    python3 -m wine.run --list        every scenario and the prefix it starts from

with tests/ on PYTHONPATH. Exit 0 when it passed, 77 when it could not run here, 1 otherwise.
"""

import importlib
import os
import pkgutil
import sys
import unittest

import wine
from wine import fixtures
from wine.scenario import Scenario

SKIPPED = 77


def scenarios():
    """Every scenario: its name, its TestCase class."""
    found = {}
    for module in pkgutil.iter_modules(wine.__path__):
        if module.name.startswith("test_"):
            loaded = importlib.import_module(f"wine.{module.name}")
            for case in vars(loaded).values():
                if isinstance(case, type) and issubclass(case, Scenario):
                    for attribute in vars(case):
                        if attribute.startswith("test_"):
                            found[attribute[len("test_"):]] = case
    return found


def main(args):
    if args[:1] == ["--list"]:
        for name, case in sorted(scenarios().items()):
            print(name, case.template)
        return 0
    if args[:1] == ["--fixture"] and len(args) == 2:
        try:
            fixtures.run(args[1])
        except unittest.SkipTest as e:
            print(f"SKIP: {e}")
            return SKIPPED
        return 0
    if len(args) != 1 or args[0] not in scenarios():
        print(f"usage: python3 -m wine.run NAME|--fixture NAME|--list; scenarios: "
              f"{' '.join(sorted(scenarios()))}", file=sys.stderr)
        return 2
    # In a suite, so that the class's own set-up runs too.
    suite = unittest.TestSuite([scenarios()[args[0]](f"test_{args[0]}")])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    if result.skipped and result.wasSuccessful() and not result.testsRun - len(result.skipped):
        return SKIPPED
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    os.environ.setdefault("LC_ALL", "C.UTF-8")
    sys.exit(main(sys.argv[1:]))
