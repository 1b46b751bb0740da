"""The base of every Python test case, and the private desktop a class of cases runs in.

A class's fixtures (a folder, an X server, a window manager, the buses) are made in setUpClass and
ended, last first, after its cases; the runner runs one case per process, so each case gets its
own. The build's settings (programs, names, paths) and what a failure shows come with the
RunContext that the runner hands the case (cls.context)."""

import contextlib
import glob
import os
import shutil
import tempfile
import unittest

from .cannot_run import require_programs
from .dbus import SessionBus, require_accessibility
from .desktops import X11_WINDOW_MANAGERS, X11WindowManager, require_window_manager
from .openbox import Openbox
from .xserver import Xvfb

# Variables that would lead a program started here to the caller's desktop, screen reader, input
# method or another display.
_CALLERS = ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
            "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR",
            "QT_IM_MODULE", "QT_IM_MODULES", "GTK_IM_MODULE", "XMODIFIERS", "IBUS_ADDRESS",
            "DCONF_PROFILE", "XDG_CONFIG_DIRS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP")


@contextlib.contextmanager
def environment(changes):
    """os.environ with changes (a value of None removes the variable), as it was afterwards."""
    before = dict(os.environ)
    for name, value in changes.items():
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value
    try:
        yield os.environ
    finally:
        os.environ.clear()
        os.environ.update(before)


def utf8_locale(env=None):
    """{} where env (this process's environment) has a UTF-8 locale, else the LC_ALL that gives
    one: without it xdotool cannot type a Chinese key, xclip hands no Chinese over, and Qt and
    Wine read no UTF-8."""
    env = os.environ if env is None else env
    locale = env.get("LC_ALL") or env.get("LC_CTYPE") or env.get("LANG") or ""
    return {} if "utf-8" in locale.lower().replace("utf8", "utf-8") else {"LC_ALL": "C.UTF-8"}


class Desktop:
    """What a desktop gives a program, private to one class of cases: a folder, a runtime folder,
    optionally a home of its own, an X server (or none, for Wayland), a window manager, a session
    bus and the accessibility bus. window_manager: False, True for openbox, or the name of one of
    X11_WINDOW_MANAGERS, which starts once the session bus it talks over is there;
    .window_manager is then that one.

    .env is the environment of a program started on it, the caller's less what would lead to the
    caller's desktop; .changes is what it changes of the caller's. The desktop itself leaves this
    process's environment as it was (this process's AT-SPI client is pointed at its bus as it
    connects, dbus.py). A TestCase makes .env its process's environment while the desktop lasts
    (TestCase.desktop), so that every program and tool a case starts is on it; a program of
    another kind passes .env to what it starts.

    Desktop(stack, name, ...) ends with stack; Desktop(None, name, ...) is a context manager."""

    def __init__(self, stack, name, x=True, window_manager=False, home=False,
                 accessibility=True, **variables):
        self._own = contextlib.ExitStack() if stack is None else None
        try:
            self._start(stack or self._own, name, x, window_manager, home, accessibility,
                        variables)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        """Ends a desktop made without a stack; one made with a stack ends with it."""
        if self._own is not None:
            self._own.close()

    def _start(self, stack, name, x, window_manager, home, accessibility, variables):
        self.folder = stack.enter_context(temporary_folder(name))
        changes = {n: None for n in _CALLERS}
        changes.update(utf8_locale())
        run = os.path.join(self.folder, "run")
        os.mkdir(run, 0o700)
        changes["XDG_RUNTIME_DIR"] = run
        if home:
            self.home = os.path.join(self.folder, "home")
            folders = {"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                       "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                       "XDG_CACHE_HOME": os.path.join(self.home, ".cache")}
            for folder in folders.values():
                os.makedirs(folder, 0o700)
            changes.update(folders)
        # A log-on session of its own, so that the window's one-copy-per-session guard meets no
        # copy of another run; the guard's lock files of it go when the desktop does.
        self.session_id = "harness" + str(os.getpid()) + "".join(c for c in name if c.isalnum())
        changes["XDG_SESSION_ID"] = self.session_id
        stack.callback(remove_session_locks, self.session_id)
        changes.update(variables)
        self.changes = changes
        self._caller = dict(os.environ)
        self.xvfb = None
        if x:
            require_programs({"Xvfb": "xvfb"})
            self.xvfb = stack.enter_context(Xvfb(self.folder))
            self.changes.update(self.xvfb.environment)
        if window_manager is True:
            require_programs({"openbox": "openbox", "xprop": "x11-utils"})
            stack.enter_context(Openbox(self.folder, self.xvfb, self.env))
        self.bus = stack.enter_context(SessionBus(self.folder, self.env))
        self.changes["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.window_manager = None
        if window_manager in X11_WINDOW_MANAGERS:
            require_window_manager(window_manager)
            self.window_manager = stack.enter_context(
                X11WindowManager(window_manager, self.folder, self.env))
        self.atspi = None
        if accessibility:
            self.atspi = self.bus.start_accessibility_bus()

    @property
    def env(self):
        """The caller's environment as it was when the desktop started, with .changes made."""
        env = {n: v for n, v in self._caller.items() if self.changes.get(n, v) is not None}
        env.update({n: v for n, v in self.changes.items() if v is not None})
        return env

    @staticmethod
    def require(x=True, window_manager=False, accessibility=True):
        """cannot_run() unless what such a desktop needs is here; call before making one."""
        if x:
            require_programs({"Xvfb": "xvfb"})
        if window_manager is True:
            require_programs({"openbox": "openbox", "xprop": "x11-utils"})
        elif window_manager:
            require_window_manager(window_manager)
        if accessibility:
            require_accessibility()
        else:
            require_programs({"dbus-daemon": "dbus-daemon",
                              "dbus-update-activation-environment": "dbus-bin"})


def _entered(stack, desktop):
    """desktop, its environment this process's until stack closes."""
    stack.enter_context(environment(desktop.changes))
    return desktop


def remove_session_locks(session_id):
    """The lock files of the log-on sessions whose names begin with session_id, in whichever of
    the program's two places they went; nobody else uses them."""
    uid = os.geteuid()
    for place in (f"/run/user/{uid}", f"/tmp/tandrel-{uid}"):
        for lock in glob.glob(os.path.join(place, f"*-session-{session_id}*")):
            with contextlib.suppress(OSError):
                os.unlink(lock)


@contextlib.contextmanager
def temporary_folder(name):
    """A fresh folder under $TMPDIR, removed afterwards."""
    folder = tempfile.mkdtemp(prefix=f"tandrel-{name}.")
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class TestCase(unittest.TestCase):
    """A case run alone, as one CTest test named PREFIX.CaseName: PREFIX is the class's
    ctest_prefix (or its name) and CaseName the method's name after test_, in CamelCase.

    The runner runs it as a subclass of its own whose context is the RunContext of that run
    (run.py: bound()); outside the runner context is None."""

    context = None

    @classmethod
    def setting(cls, name):
        if cls.context is None:
            raise AssertionError(f"no build settings, so no {name!r}: run the case through ctest "
                                 f"(tests/harness/run.py --settings)")
        return cls.context.setting(name)

    @classmethod
    def watch(cls, fixture):
        """fixture (an Xvfb, or a Desktop) shown when the case fails: the X server's screen and
        the logs of the programs in its folder. Returns it."""
        if cls.context is not None:
            if isinstance(fixture, Desktop):
                cls.context.watch_folder(fixture.folder)
                if fixture.xvfb is not None:
                    cls.context.watch_x(fixture.xvfb)
            else:
                cls.context.watch_x(fixture)
        return fixture

    @classmethod
    def desktop(cls, name, **options):
        """A Desktop for this class's cases, ended after them; this process's environment is
        the desktop's meanwhile, so that everything the cases start is on it."""
        stack = contextlib.ExitStack()
        cls.addClassCleanup(stack.close)
        return cls.watch(_entered(stack, Desktop(stack, name, **options)))

    def case_desktop(self, name, **options):
        """A Desktop for this case alone, ended after it, its environment this process's
        meanwhile."""
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        return self.watch(_entered(stack, Desktop(stack, name, **options)))

    @classmethod
    def ctest_name(cls, method):
        words = method[len("test_"):].split("_")
        return (getattr(cls, "ctest_prefix", None) or cls.__name__) + "." + "".join(
            w[:1].upper() + w[1:] for w in words)
