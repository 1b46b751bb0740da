"""The desktops Debian's users run: the window managers of GNOME, KDE and Xfce (mutter, kwin_x11,
xfwm4) started on a private X server as openbox is, and GNOME's and KDE's Wayland compositors
(mutter, kwin_wayland) headless, with their Xwayland.

Each is ready once it names itself the window manager on the root window (the EWMH's
_NET_SUPPORTING_WM_CHECK, on the root and on the window it names, with that window's
_NET_WM_NAME), which each does once it holds the screen and before it has settled: mutter 43, for
one, answers frame-extent requests late in its first second. Each reads and writes its settings
under HOME, so the desktop it runs in has a home of its own, and talks over the session bus."""

import contextlib
import os
import shutil
import signal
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


# name: (the command, less its socket and the program it starts, the Debian packages)
WAYLAND_COMPOSITORS = {
    "mutter": (["mutter", "--headless", "--wayland", "--virtual-monitor", "1024x768",
                "--wayland-display"], "mutter xwayland"),
    "kwin_wayland": (["kwin_wayland", "--virtual", "--no-lockscreen", "--xwayland",
                      "--socket"], "kwin-wayland kwin-style-breeze xwayland"),
}
WAYLAND_SCREEN = (1024, 768)


def require_compositor(name):
    command, packages = WAYLAND_COMPOSITORS[name]
    require_programs({command[0]: packages, "Xwayland": "xwayland", "xprop": "x11-utils"})


class WaylandCompositor:
    """with WaylandCompositor(name, folder, env, socket) as c: mutter or KWin (a key of
    WAYLAND_COMPOSITORS) headless on one virtual 1024 x 768 monitor, with its Xwayland; returns
    once both answer a client. c.environment holds what the compositor hands the programs it
    starts: WAYLAND_DISPLAY, and DISPLAY and XAUTHORITY for its Xwayland. Its log is
    folder/NAME.log.

    The compositor picks its Xwayland's display number and cookie itself and tells them only to
    the programs it starts, so it starts one, which writes them down and waits. KWin's program
    has the capability to raise its own priority, which a container cannot grant, so KWin runs
    from a plain copy; its fake input protocol is open to every client here."""

    def __init__(self, name, folder, env, socket):
        self.name = name
        self.folder = folder
        self.env = dict(env)
        self.socket = socket

    def __enter__(self):
        command, _ = WAYLAND_COMPOSITORS[self.name]
        program = shutil.which(command[0])
        if self.name == "kwin_wayland":
            plain = os.path.join(self.folder, "kwin-plain")
            os.makedirs(plain, exist_ok=True)
            # shutil.copy copies the mode bits, not the file capability (an extended attribute).
            program = shutil.copy(program, os.path.join(plain, "kwin_wayland"))
            self.env["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1"
        # Xwayland makes its socket in /tmp/.X11-unix, which a system makes at start with the
        # sticky bit and open to all; mutter 48 will not start Xwayland without.
        if not os.path.isdir("/tmp/.X11-unix"):
            os.makedirs("/tmp/.X11-unix", exist_ok=True)
            os.chmod("/tmp/.X11-unix", 0o1777)
        told = os.path.join(self.folder, f"{self.name}-environment")
        teller = os.path.join(self.folder, f"{self.name}-tell-environment")
        with open(teller, "w") as f:
            f.write("#!/bin/sh\n"
                    "printf '%s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" \"$XAUTHORITY\" $$"
                    f" > '{told}.new'\n"
                    f"mv '{told}.new' '{told}'\n"
                    "exec sleep 86400\n")
        os.chmod(teller, 0o755)
        starts = [teller] if self.name == "kwin_wayland" else ["--", teller]
        self.process = Process(self.name, [program, *command[1:], self.socket, *starts],
                               self.folder, env=self.env)
        try:
            until(f"{self.name} starting its first program", lambda: os.path.exists(told), 20,
                  self.process, step=0.02)
            with open(told) as f:
                wayland, display, authority, teller_pid = f.read().split("\n")[:4]
            self.teller = int(teller_pid)
            self.environment = {"WAYLAND_DISPLAY": wayland, "DISPLAY": display}
            if authority:
                self.environment["XAUTHORITY"] = authority
            env = dict(self.env, **self.environment)

            def xwayland_answers():
                return subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                      capture_output=True, text=True,
                                      timeout=10).stdout.count("window id") > 0

            until(f"{self.name}'s Xwayland on {display!r} naming the window manager",
                  xwayland_answers, 20, self.process, step=0.02)
        except Ended:
            self.__exit__()
            raise Ended(f"{self.name} ended before it was ready; it said: "
                        f"{self.process.said()}") from None
        except Exception:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        self.process.stop()
        # The program it started outlives it.
        if getattr(self, "teller", None):
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.teller, signal.SIGTERM)
