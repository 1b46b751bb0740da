"""The recording opener: an xdg-open for the front of PATH that writes down each call instead of
opening anything, so that a test sees exactly which address the program handed on."""

import os
import tempfile

from .wait import until


class RecordingOpener:
    """RecordingOpener(folder): an xdg-open in a fresh folder under folder that appends its
    arguments, one call a line, to a record beside it. path(env) is env's PATH with it in front."""

    def __init__(self, folder, name="xdg-open"):
        own = tempfile.mkdtemp(prefix="opener.", dir=folder)
        self.bin = os.path.join(own, "bin")
        os.mkdir(self.bin)
        self.record = os.path.join(own, "opened")
        script = os.path.join(self.bin, name)
        with open(script, "w", encoding="utf-8") as f:
            # One write per call, so that a reader never sees half a line as a whole one.
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >>'{self.record}'\n")
        os.chmod(script, 0o700)

    def path(self, env=os.environ):
        return self.bin + os.pathsep + env.get("PATH", os.defpath)

    def calls(self):
        """Every call so far, each its arguments joined by spaces."""
        try:
            with open(self.record, encoding="utf-8") as f:
                written = f.read()
        except FileNotFoundError:
            return []
        return written.split("\n")[:-1]

    def clear(self):
        """Forgets the calls so far, so that the next ones are seen alone."""
        with open(self.record, "w", encoding="utf-8"):
            pass

    def wait_for_call(self, what, timeout, process=None, count=1):
        """The calls once there are count of them; fails naming what when none come in time."""
        return until(what, lambda: len(self.calls()) >= count and self.calls(), timeout, process)
