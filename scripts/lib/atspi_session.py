"""The real window driven over AT-SPI, as a screen reader drives it, in a D-Bus session of its own.

Shared by the tests and scripts that start the window and read or press its controls through the
accessibility bus. A run goes like this: `require()` checks the tools and ends the test when one
is missing; `run_in_private_session()` runs the calling script again inside `dbus-run-session`, so
its accessibility bus and registry are that run's alone; inside, `start_accessibility_bus()` makes
the bus, and the rest (`app_window`, `read_tree`, `press`, `poll`, ...) reads and drives the window.
Needs Debian's python3 with python3-gi and gir1.2-atspi-2.0, dbus-bin, dbus-daemon, at-spi2-core.
"""

import glob
import importlib
import os
import select
import shutil
import signal
import subprocess
import sys
import time
import warnings

SKIPPED = 77
AGAIN = 75  # the window never reached the bus because its display went away under it
_INNER = "TANDREL_ATSPI_SESSION"

SESSION_TOOLS = {"dbus-run-session": "dbus-bin", "dbus-send": "dbus-bin",
                 "dbus-update-activation-environment": "dbus-bin", "dbus-daemon": "dbus-daemon"}


def cannot_run(why):
    """Ends a test that cannot run on this machine: exit 77, which CTest reports as skipped, or
    exit 1 where TANDREL_TESTS_MUST_RUN is set, as CI sets it, so that a machine cannot pass by
    running less."""
    if os.environ.get("TANDREL_TESTS_MUST_RUN", "") not in ("", "0"):
        print(f"FAIL: cannot run here: {why}")
        sys.exit(1)
    print(f"SKIP: {why}")
    sys.exit(SKIPPED)


def require(tools, binary, missing=cannot_run):
    """Calls missing(why), by default cannot_run(), unless every tool ({program: Debian package}), the
    session tools, the accessibility bus and the AT-SPI bindings are there; fails unless binary
    is a program."""
    for tool, package in {**SESSION_TOOLS, **tools}.items():
        if shutil.which(tool) is None:
            missing(f"{tool} not found (Debian package {package})")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing("at-spi-bus-launcher not found (Debian package at-spi2-core)")
    try:
        import gi

        gi.require_version("Atspi", "2.0")
        # Found is not enough: importing loads it, and the typelibs it depends on.
        importlib.import_module("gi.repository.Atspi")
    except (ImportError, ValueError) as e:
        missing(f"python3 AT-SPI bindings missing ({e}; Debian packages python3-gi "
                "gir1.2-atspi-2.0)")
    if not os.access(binary, os.X_OK):
        print(f"FAIL: {binary} is not an executable program")
        sys.exit(1)


def inside_private_session():
    return os.environ.get(_INNER) == "1"


def run_in_private_session(script, args, attempts=1):
    """Runs script with args again inside a private D-Bus session and returns its exit code. A run
    that ends with AGAIN is repeated, everything started afresh, up to attempts runs in all."""
    for attempt in range(1, attempts + 1):
        # A log-on session of its own too, so that the window's one-copy guard meets no other.
        session = f"atspi{os.getpid()}n{attempt}"
        env = dict(os.environ, **{_INNER: "1", "XDG_SESSION_ID": session})
        rc = subprocess.run(["dbus-run-session", "--", sys.executable, script, *args],
                            env=env).returncode
        # Its lock files (a test may add sessions named after it), in whichever of the program's
        # two places they went; no one else uses them.
        for place in (f"/run/user/{os.geteuid()}", f"/tmp/tandrel-{os.geteuid()}"):
            for lock in glob.glob(os.path.join(place, f"Tandrel-session-{session}*")):
                try:
                    os.unlink(lock)
                except OSError:
                    pass
        if rc != AGAIN:
            return rc
        print(f"run {attempt}: the window ended before it reached the accessibility bus")
    return 1


def start_accessibility_bus(*variables):
    """Hands the named environment variables (the display, the runtime directory) to the session
    bus, which starts the accessibility bus with them, then starts that. Returns (Atspi, GLib)."""
    subprocess.run(["dbus-update-activation-environment", *variables], check=True, timeout=10)
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                   check=True, timeout=10, stdout=subprocess.DEVNULL)
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    Atspi.init()
    return Atspi, GLib


def window_environment(**extra):
    """The window's environment: this one with its accessibility bridge on, plus extra."""
    return dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra)


class Ended(Exception):
    pass


def poll(what, probe, process, timeout, step=0.1):
    """probe()'s first true answer, asked every step seconds for up to timeout seconds; raises
    TimeoutError when none comes in time, or Ended when process (a Popen, or None) ends first.
    Every wait in these scripts and tests is one of these; a probe may raise Ended itself."""
    end = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if process is not None and process.poll() is not None:
            raise Ended(f"{what}: the program ended with exit code {process.returncode}")
        if time.monotonic() >= end:
            raise TimeoutError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(step)


def applications(Atspi, pid=None):
    """The applications on the bus, or those of process pid."""
    desktop = Atspi.get_desktop(0)
    found = []
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and (pid is None or a.get_process_id() == pid):
            found.append(a)
    return found


def app_window(Atspi, pid):
    """The first window of process pid on the bus, or None while it has none."""
    for a in applications(Atspi, pid):
        if a.get_child_count() > 0:
            return a.get_child_at_index(0)
    return None


def walk(root):
    """root and every node under it, depth first."""
    yield root
    for i in range(root.get_child_count()):
        child = root.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


# at-spi2-core 2.50 renamed one role: the push button is now a "button". Callers use today's
# words; this maps the older release's.
_OLDER_ROLE_NAMES = {"push button": "button"}


def role(n):
    """n's role as today's at-spi2-core names it ("button", "page tab list"), on older ones too."""
    name = n.get_role_name()
    return _OLDER_ROLE_NAMES.get(name, name)


# The Python binding of at-spi2-core 2.5x gives Accessible a get_text and a get_selection of its
# own (the deprecated getters of the interfaces) that hide the Text interface's methods of the
# same names. These call the interface's by name, which works on every release.
def text(n):
    """All the text of n, which has the Text interface."""
    from gi.repository import Atspi

    return Atspi.Text.get_text(n, 0, -1)


def text_selection(n, i=0):
    """(start, end) of the i-th selection in n's text."""
    from gi.repository import Atspi

    r = Atspi.Text.get_selection(n, i)
    return r.start_offset, r.end_offset


def action_names(n):
    with warnings.catch_warnings():
        # The replacement, atspi_action_get_name, is hidden by Accessible.get_name.
        warnings.simplefilter("ignore", DeprecationWarning)
        return [n.get_action_name(i) for i in range(n.get_n_actions())]


def read_tree(root):
    """Every node under root as (role, name, states, actions, node)."""
    nodes = []
    for n in walk(root):
        states = {s.value_nick for s in n.get_state_set().get_states()}
        actions = set(action_names(n)) if "Action" in n.get_interfaces() else set()
        nodes.append((role(n), n.get_name(), states, actions, n))
    return nodes


def node(nodes, role, name):
    return next(n[4] for n in nodes if n[0] == role and n[1] == name)


def press(control):
    """A screen reader's activate: a button's Press, a page tab's, a link's."""
    control.do_action(action_names(control).index("Press"))


def install_recording_opener(tmp):
    """An xdg-open for the front of PATH that writes down the address it was given. Returns its
    directory and the file the address lands in."""
    bin_dir = os.path.join(tmp, "bin")
    os.mkdir(bin_dir)
    opened = os.path.join(tmp, "opened")
    script = os.path.join(bin_dir, "xdg-open")
    with open(script, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\n"
                f"printf '%s' \"$1\" > '{opened}.part' && mv '{opened}.part' '{opened}'\n")
    os.chmod(script, 0o700)
    return bin_dir, opened


def read_opened(path):
    """The address the recording opener was given, or None while it has been given none."""
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def start_xvfb(tmp):
    """A private X server, as (process, ":N"), its log in tmp/xvfb.log; its display number comes
    back on a pipe, so parallel runs never clash. Raises Ended when the server went away before it
    answered. Needs Xvfb and xdotool."""
    r, w = os.pipe()
    # Its log is kept: when the window loses its display, the log says why.
    log = open(os.path.join(tmp, "xvfb.log"), "wb")
    # -noreset: a server resets when its last client leaves and refuses one that connects
    # meanwhile, and the xdotool probe below leaves just before the window comes.
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(w,), stdout=log, stderr=log, cwd=tmp)
    log.close()
    os.close(w)
    number = b""
    with os.fdopen(r, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n"):
            if not select.select([pipe], [], [], 10)[0]:
                raise RuntimeError("Xvfb gave no display number")
            chunk = pipe.read(16)
            if not chunk:
                raise RuntimeError("Xvfb ended before giving a display number")
            number += chunk
    display = ":" + number.decode().strip()
    # Only a server that answers is handed on; one that went away meanwhile counts as lost.
    def answers():
        return subprocess.run(["xdotool", "getdisplaygeometry"],
                              env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    try:
        poll(f"Xvfb on {display}", answers, xvfb, 5, step=0.05)
    except TimeoutError as e:
        raise Ended(str(e))
    return xvfb, display


def start_openbox(tmp):
    """openbox on $DISPLAY, its log in tmp/openbox.log; returns it once it manages the screen.
    Needs openbox and xprop."""
    log = open(os.path.join(tmp, "openbox.log"), "wb")
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log, cwd=tmp)
    log.close()

    def manages():
        return "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                             capture_output=True, text=True).stdout

    poll("openbox managing the screen", manages, wm, 10, step=0.05)
    return wm



def start_weston(tmp, socket, *options, config=None, backend="headless-backend.so"):
    """Weston, by default its headless back end, with no X server, on a socket of the given name
    in $XDG_RUNTIME_DIR, with the weston.ini config or none; its log goes to tmp/weston.log.
    Returns the process once it listens."""
    log = os.path.join(tmp, "weston.log")
    weston = subprocess.Popen(
        ["weston", f"--backend={backend}", f"--socket={socket}",
         f"--config={config}" if config else "--no-config", "--idle-time=0", f"--log={log}",
         *options],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=tmp)
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], socket)
    try:
        poll("Weston's socket", lambda: os.path.exists(path), weston, 10, step=0.02)
    except (Ended, TimeoutError):
        stop(weston)
        with open(log, errors="replace") as f:
            raise Ended(f"Weston did not start; it said: {f.read().strip() or 'nothing'}")
    return weston


def stop(*processes):
    """Ends each process still running, politely first."""
    for p in processes:
        if p is not None and p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def deadline(seconds):
    """Raises TimeoutError in this process once seconds have passed; deadline(0) cancels it."""
    def on_alarm(*_):
        raise TimeoutError(f"no result within {seconds} s")

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(seconds)
