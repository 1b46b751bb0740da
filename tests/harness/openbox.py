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

        # openbox names itself the window manager before it loads its theme and fonts, and
        # answers nothing until that is done; it names the theme on the root window once it is.
        def manages():
            root = subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_OB_THEME"], env=self.env,
                capture_output=True, text=True, timeout=10).stdout
            return "window id" in root and "_OB_THEME(UTF8_STRING) =" in root

        try:
            until("openbox managing the screen with its theme loaded", manages, 10,
                  self.process)
        except Exception:
            self.process.stop()
            raise
        return self

    def __exit__(self, *_):
        self.process.stop()
