"""The window managers of the desktops Debian's users run, started on a private X server as
openbox is: GNOME's mutter, KDE's KWin (kwin_x11) and Xfce's xfwm4.

Each is ready once it names itself the window manager on the root window (the EWMH's
_NET_SUPPORTING_WM_CHECK, on the root and on the window it names, with that window's
_NET_WM_NAME), which each does once it holds the screen and before it has settled: mutter 43, for
one, answers frame-extent requests late in its first second. Each reads and writes its settings
under HOME, so the desktop it runs in has a home of its own, and talks over the session bus."""

import subprocess

from .cannot_run import require_programs
from .processes import Process
from .wait import Ended, until

# name: (the command, the Debian package of the program)
X11_WINDOW_MANAGERS = {
    "mutter": (["mutter", "--x11", "--replace", "--sm-disable"], "mutter"),
    "kwin_x11": (["kwin_x11", "--replace"], "kwin-x11"),
    "xfwm4": (["xfwm4", "--replace", "--sm-client-disable"], "xfwm4"),
}


def require_window_manager(name):
    """cannot_run() unless the window manager of that name and xprop are here."""
    command, package = X11_WINDOW_MANAGERS[name]
    require_programs({command[0]: package, "xprop": "x11-utils"})


def managing_window_manager(env):
    """The name the running window manager gives itself on the display env names, or None."""
    def read(*arguments):
        return subprocess.run(["xprop", *arguments], env=env, capture_output=True, text=True,
                              timeout=10).stdout

    root = read("-root", "_NET_SUPPORTING_WM_CHECK")
    if "window id # " not in root:
        return None
    check = root.split("window id # ")[1].split()[0]
    own = read("-id", check, "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME")
    if f"window id # {check}" not in own or "_NET_WM_NAME(UTF8_STRING) = " not in own:
        return None
    return own.split("_NET_WM_NAME(UTF8_STRING) = ")[1].splitlines()[0].strip('"')


class X11WindowManager:
    """with X11WindowManager(name, folder, env): returns once the window manager of that name
    (a key of X11_WINDOW_MANAGERS) has named itself on the display env names; its log is
    folder/NAME.log, and .process the running program."""

    def __init__(self, name, folder, env):
        self.name = name
        self.folder = folder
        self.env = dict(env)

    def __enter__(self):
        command, _ = X11_WINDOW_MANAGERS[self.name]
        self.process = Process(self.name, command, self.folder, env=self.env)
        try:
            self.named = until(f"{self.name} naming itself the window manager of "
                               f"{self.env.get('DISPLAY')}",
                               lambda: managing_window_manager(self.env), 20, self.process,
                               step=0.02)
        except Ended:
            self.process.stop()
            raise Ended(f"{self.name} ended before it managed the screen; it said: "
                        f"{self.process.said()}") from None
        except Exception:
            self.process.stop()
            raise
        return self

    def __exit__(self, *_):
        self.process.stop()
