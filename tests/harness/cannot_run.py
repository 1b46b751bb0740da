"""A test that cannot run here: skipped (exit code 77 to CTest), or failed where
TANDREL_TESTS_MUST_RUN is set, as CI sets it, so that a machine cannot pass by running less."""

import importlib
import os
import shutil
import unittest

SKIPPED = 77


def must_run():
    return os.environ.get("TANDREL_TESTS_MUST_RUN", "") not in ("", "0")


class CannotRun(unittest.SkipTest):
    """Raised where a case cannot run here; the runner reports it as a skip or a failure."""


def cannot_run(why):
    """Ends the case (or, from setUpClass, the class): a skip, or a failure under MUST_RUN."""
    if must_run():
        raise AssertionError(f"cannot run here: {why}")
    raise CannotRun(why)


def require_programs(programs):
    """cannot_run() unless every program of {program: Debian package} is on PATH."""
    for program, package in programs.items():
        if shutil.which(program) is None:
            cannot_run(f"{program} not found (Debian package {package})")


def require_file(path, package):
    if not os.path.exists(path):
        cannot_run(f"{path} not found (Debian package {package})")


def require_executable(path):
    """A program the build made: missing is a failure, never a skip."""
    if not os.access(path, os.X_OK):
        raise AssertionError(f"{path} is not an executable program")


def require_gi(namespace, version, packages):
    """cannot_run() unless gi.repository.<namespace> imports, with the typelibs it needs."""
    try:
        import gi

        gi.require_version(namespace, version)
        # Found is not enough: importing loads it, and the typelibs it depends on.
        importlib.import_module(f"gi.repository.{namespace}")
    except (ImportError, ValueError) as e:
        cannot_run(f"python3 bindings of {namespace} missing ({e}; Debian packages {packages})")
