"""Bounded waits: every wait in the tests is one of these, and a wait that ends without its answer
says what it waited for, and for how long."""

import subprocess
import time


class Ended(Exception):
    """A process that a wait depended on ended first."""


class WaitTimeout(AssertionError, TimeoutError):
    """A wait that got no answer in time; a failure of the case, not an error in it."""


def until(what, probe, timeout, process=None, step=0.05):
    """probe()'s first true answer, asked every step seconds for up to timeout seconds, and once
    more after that. Raises WaitTimeout naming what, or Ended when process (a Popen, or None) ends
    first; a probe may raise Ended itself."""
    end = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if process is not None and process.poll() is not None:
            raise Ended(f"{what}: the program ended with exit code {process.returncode}")
        if time.monotonic() >= end:
            found = probe()
            if found:
                return found
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(step)


def run_bounded(what, command, timeout, **options):
    """subprocess.run() bounded by timeout; a program still running then fails naming what."""
    try:
        return subprocess.run(command, timeout=timeout, **options)
    except subprocess.TimeoutExpired:
        raise WaitTimeout(f"{what}: {command[0]} still running after {timeout:g} s") from None
