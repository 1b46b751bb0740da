"""A private D-Bus session bus, and the accessibility bus that it starts, for one run alone.

A desktop always gives a program a session bus: without one, Qt's accessibility bridge makes
libdbus fork the program to autolaunch a bus. A private bus, rather than the caller's, keeps a
developer's screen reader and other sessions out of the run. The bus starts the services it
activates (the accessibility bus, dconf, ...) with the variables handed to it, and they end when
it ends. Needs dbus-daemon, dbus-send, dbus-update-activation-environment (Debian packages
dbus-daemon, dbus-bin) and, for the accessibility bus, at-spi2-core, python3-gi and
gir1.2-atspi-2.0."""

import os
import re
import select

from .cannot_run import require_file, require_gi, require_programs
from .processes import Process
from .wait import Ended, run_bounded

PROGRAMS = {"dbus-daemon": "dbus-daemon", "dbus-send": "dbus-bin",
            "dbus-update-activation-environment": "dbus-bin"}
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def require_accessibility():
    """cannot_run() unless the buses and the AT-SPI bindings are here."""
    require_programs(PROGRAMS)
    require_file(BUS_LAUNCHER, "at-spi2-core")
    require_gi("Atspi", "2.0", "python3-gi gir1.2-atspi-2.0")


class SessionBus:
    """with SessionBus(folder, env) as bus: bus.address. Its log is folder/dbus.log, where the
    services it starts write too."""

    def __init__(self, folder, env):
        """env: the variables (the display, XDG_RUNTIME_DIR, HOME, ...) the bus hands to the
        services it starts."""
        self.folder = folder
        self.env = dict(env)

    def __enter__(self):
        r, w = os.pipe()
        try:
            self.process = Process(
                "dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                         f"--print-address={w}"], self.folder, env=self.env, pass_fds=(w,))
        finally:
            os.close(w)
        with os.fdopen(r, "rb", buffering=0) as pipe:
            if not select.select([pipe], [], [], 10)[0]:
                self.process.stop()
                raise Ended("dbus-daemon gave no address within 10 s")
            self.address = pipe.readline().decode().strip()
        if not self.address:
            self.process.stop()
            raise Ended(f"dbus-daemon ended before giving its address; it said: "
                        f"{self.process.said()}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        # The services it starts see the same display, runtime folder and home as the window.
        run_bounded("handing the session bus its environment",
            ["dbus-update-activation-environment", *sorted(env_names(self.env))], 10,
            env=self.env, check=True)
        return self

    def start_accessibility_bus(self):
        """Starts the accessibility bus and this process's AT-SPI client; returns Atspi.
        libatspi takes the bus's address from the environment, and only while it connects, so
        that is the one moment this process's environment names it."""
        reply = run_bounded("starting the accessibility bus",
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], 10, env=self.env, check=True, capture_output=True,
            text=True).stdout
        found = re.search(r'string "([^"]+)"', reply)
        if not found:
            raise Ended(f"the accessibility bus gave no address: {reply!r}")
        import gi

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        before = os.environ.get("AT_SPI_BUS_ADDRESS")
        os.environ["AT_SPI_BUS_ADDRESS"] = found.group(1)
        try:
            Atspi.init()
        finally:
            if before is None:
                del os.environ["AT_SPI_BUS_ADDRESS"]
            else:
                os.environ["AT_SPI_BUS_ADDRESS"] = before
        return Atspi

    def __exit__(self, *_):
        self.process.stop()


# The variables a desktop session hands its services; the bus gets those that are set.
_HANDED_ON = ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "HOME",
              "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "LANG", "LC_ALL")


def env_names(env):
    return [name for name in _HANDED_ON if name in env]
