"""openbox, a window manager that gives a new window the focus, on a private X server."""

import subprocess

from .processes import Process
from .wait import until


class Openbox:
    """with Openbox(folder, xvfb): returns once openbox manages the screen; its log is
    folder/openbox.log. Needs openbox and xprop (Debian packages openbox, x11-utils)."""

    def __init__(self, folder, xvfb, env):
        """env: the environment it runs in (the X server's variables among them)."""
        self.folder = folder
        self.env = dict(env, **xvfb.environment)

    def __enter__(self):
        self.process = Process("openbox", ["openbox", "--sm-disable"], self.folder, env=self.env)

        def manages():
            return "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                capture_output=True, text=True, timeout=10).stdout

        try:
            until("openbox managing the screen", manages, 10, self.process)
        except Exception:
            self.process.stop()
            raise
        return self

    def __exit__(self, *_):
        self.process.stop()
