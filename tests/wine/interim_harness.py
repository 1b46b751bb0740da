"""Stand-ins for the shared pieces of tests/harness until they are there: "cannot run here", the
bounded wait, a private X server and a screenshot."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest


def cannot_run(why):
    """Skips the case, or fails it where TANDREL_TESTS_MUST_RUN is set, as CI sets it, so that a
    machine cannot pass by running less."""
    if os.environ.get("TANDREL_TESTS_MUST_RUN", "") not in ("", "0"):
        raise AssertionError(f"cannot run here: {why}")
    raise unittest.SkipTest(why)


def wait_until(what, predicate, timeout):
    """Calls predicate every 50 ms until it returns something true, and returns that; fails
    saying what it waited for once timeout seconds have passed without."""
    end = time.monotonic() + timeout
    while True:
        got = predicate()
        if got:
            return got
        if time.monotonic() >= end:
            raise AssertionError(f"waited {timeout} s in vain for {what}")
        time.sleep(0.05)


class Xvfb:
    """An X server of the run's own on the lowest free display, never resetting: by default it
    resets whenever its last client leaves and refuses a client that connects meanwhile."""

    def __init__(self):
        if shutil.which("Xvfb") is None:
            cannot_run("Xvfb not found (Debian package xvfb)")
        self._dir = tempfile.mkdtemp(prefix="tandrel-xvfb.")
        read, write = os.pipe()
        self._process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.stop()
            raise AssertionError("Xvfb gave no display number")
        self.display = f":{number}"

    def stop(self):
        self._process.terminate()
        try:
            self._process.wait(10)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        shutil.rmtree(self._dir, ignore_errors=True)


def screenshot(display, path, window=None):
    """What the screen of display shows (of window, an X window id, when given) in path; True
    when written."""
    env = dict(os.environ, DISPLAY=display)
    command = ["import", "-silent", "-window", "root"]
    if window is not None:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                  env=env, capture_output=True, text=True, timeout=10).stdout
        values = dict(line.split("=", 1) for line in geometry.split())
        command += ["-crop", "{WIDTH}x{HEIGHT}+{X}+{Y}".format(**values), "+repage"]
    return subprocess.run([*command, path], env=env, timeout=30,
                          stderr=subprocess.DEVNULL).returncode == 0
