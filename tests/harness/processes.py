"""The processes a fixture starts: each with its output in a log of its own in the fixture's
folder, which a failing case shows (RunContext.watch_folder), and ended politely, then firmly."""

import os
import subprocess

class Process:
    """A Popen whose stdout and stderr go to folder/name.log; a context manager that stops it."""

    def __init__(self, name, command, folder, env=None, **options):
        self.name = name
        self.log_path = os.path.join(folder, f"{name}.log")
        with open(self.log_path, "wb") as log:
            self.popen = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                          stderr=subprocess.STDOUT, cwd=folder, env=env,
                                          **options)

    @property
    def pid(self):
        return self.popen.pid

    def poll(self):
        return self.popen.poll()

    def wait(self, timeout):
        return self.popen.wait(timeout)

    @property
    def returncode(self):
        return self.popen.returncode

    def said(self):
        """What it has written so far, or "nothing"."""
        return said(self.log_path)

    def stop(self):
        stop(self.popen)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def said(log_path):
    """What a program wrote into its log so far, or "nothing"."""
    try:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            return f.read().strip() or "nothing"
    except FileNotFoundError:
        return "nothing"


def stop(*processes):
    """Ends each process (a Popen or Process, or None) still running, politely first."""
    for p in processes:
        if isinstance(p, Process):
            p.stop()
        elif p is not None and p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
