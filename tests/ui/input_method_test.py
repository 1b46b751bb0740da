#!/usr/bin/python3
"""Chinese keys typed through a real input method, with its pinyin engine, into the real window.

    input_method_test.py fcitx5|ibus BINARY LOOKUP QT_PLUGINS

Under a private Xvfb with openbox and a private D-Bus session, starts the input method's daemon
itself (fcitx5 with its pinyin, or ibus-daemon with ibus-libpinyin), its settings in a private
HOME, waits until it owns its bus name, then starts BINARY with Qt's module for that input method
and types into the key box with xdotool, real key events through the X server. Each case starts
from a fresh window, its results box empty:
  pingguo, space, Enter  the candidate 苹果 lands in the key box, and Enter lists what LOOKUP
                         (tandrel-lookup) prints for 苹果;
  pingguo, Enter         Enter ends the composition with the Latin letters in the box and runs no
                         query: the results box stays as it was;
  pingguo, click 查询     the query runs on what the input method commits as the focus leaves the
                         box, and the results box shows what LOOKUP prints for that: under fcitx5
                         the syllables "ping guo" (the no-match notice); under IBus the first
                         candidate 苹果 with Qt 6.4, and nothing with Qt 6.8, which clears the
                         composition as libpinyin asks, so 查询 queries the empty box (the notice).
QT_PLUGINS is Qt's plugin directory, where the input methods' Qt modules are.
Exit 0 on success, 1 on a failure, 77 when the input method, its engine, its Qt module or a tool
is missing (CTest: skipped), or 1 for that too when TANDREL_TESTS_MUST_RUN is set, as CI sets it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/lib"))
from atspi_session import (Ended, app_window, cannot_run, deadline,  # noqa: E402
                           inside_private_session, node, poll, read_tree, require,
                           run_in_private_session, start_accessibility_bus, start_openbox,
                           start_xvfb, stop, text, window_environment)

DEADLINE = 60  # seconds for one run; CTest's timeout is the outer guard
KEY_BOX = "输入查询内容(如:苹果):"
RESULTS = "查询结果"
QUERY = "查询"
LETTERS = "pingguo"
KEY = "苹果"
# What the window shows in the results box when tandrel-lookup finds nothing and exits 1.
NOTICE = "对不起,没有查到您要的信息."


class Fcitx5:
    name = "fcitx5"
    qt_module = "fcitx"
    qt_plugin = "libfcitx5platforminputcontextplugin.so"
    needs = {"fcitx5": "fcitx5"}
    engine = ("/usr/share/fcitx5/addon/pinyin.conf", "fcitx5-chinese-addons")
    plugin_package = "fcitx5-frontend-qt6"
    # While composing, fcitx5's pinyin shows the window its syllables; the candidates are in a
    # window of its own.
    composing = "ping guo"
    bus_name = "org.fcitx.Fcitx5"

    def __init__(self, tmp, Gio, GLib):
        self.Gio, self.GLib = Gio, GLib
        config = os.path.join(os.environ["XDG_CONFIG_HOME"], "fcitx5")
        os.makedirs(config)
        # One group, the keyboard and pinyin. fcitx5 starts each window in the group's first
        # input method, the plain keyboard, until the trigger key is pressed; ActiveByDefault
        # starts it in the one DefaultIM names instead.
        with open(os.path.join(config, "profile"), "w", encoding="utf-8") as f:
            f.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                    "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                    "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                    "[GroupOrder]\n0=Default\n")
        with open(os.path.join(config, "config"), "w", encoding="utf-8") as f:
            f.write("[Behavior]\nActiveByDefault=True\n")
        self.log = open(os.path.join(tmp, "fcitx5.log"), "w+b")
        # Cloud pinyin would put candidates from the network among the dictionary's, and the
        # IBus front end takes IBus's names on the bus; neither belongs in this run.
        self.daemon = subprocess.Popen(["fcitx5", "--disable=cloudpinyin,ibusfrontend"],
                                       stdout=self.log, stderr=subprocess.STDOUT, cwd=tmp)
        self.session = Gio.bus_get_sync(Gio.BusType.SESSION)

    def owns_name(self):
        return owner_pid(self.session, self.bus_name, self.GLib) == self.daemon.pid

    def up(self):
        return self.owns_name()

    def listen(self, overheard):
        # A connection of its own, so that what it overhears reaches no one else's handlers.
        self.monitor = self.Gio.DBusConnection.new_for_address_sync(
            os.environ["DBUS_SESSION_BUS_ADDRESS"],
            self.Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | self.Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        interface = "org.fcitx.Fcitx.InputContext1"
        overheard.hear(self.monitor, interface, {"UpdateFormattedPreedit"},
                       lambda body: ("".join(t for t, _ in body.unpack()[0]), None))
        for kind, member in (("signal", "UpdateFormattedPreedit"), ("method_call", "FocusIn")):
            self.monitor.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "AddMatch", self.GLib.Variant("(s)", (f"eavesdrop='true',type='{kind}',"
                                                      f"interface='{interface}',"
                                                      f"member='{member}'",)),
                None, self.Gio.DBusCallFlags.NONE, 5000, None)

    def composes(self):
        """Whether pinyin is the input method of the input with the focus. Asked once the new
        window has asked fcitx5 for the focus, which fcitx5 takes first: no closed window's input
        answers."""
        reply = self.session.call_sync(
            self.bus_name, "/controller", "org.fcitx.Fcitx.Controller1", "CurrentInputMethod",
            None, self.GLib.VariantType("(s)"), self.Gio.DBusCallFlags.NO_AUTO_START, 5000, None)
        return reply.unpack()[0] == "pinyin"

    def ping(self, peer):
        ping(self.session, peer, self.GLib, self.Gio)

    def commits_when_focus_leaves(self, mode):
        """When the focus leaves the key box, Qt's fcitx5 module commits what the box shows."""
        return self.composing


class IBus:
    name = "ibus"
    qt_module = "ibus"
    qt_plugin = "libibusplatforminputcontextplugin.so"
    needs = {"ibus-daemon": "ibus"}
    engine = ("/usr/share/ibus/component/libpinyin.xml", "ibus-libpinyin")
    plugin_package = "libqt6gui6"
    # libpinyin shows the window its first candidate while composing.
    composing = KEY
    # What the window commits when the focus leaves the key box, by the preedit mode IBus sent
    # with the composition. Qt 6.4's module asks for none and commits what the box shows. Qt
    # 6.8's asks, and libpinyin's mode is 0, IBUS_ENGINE_PREEDIT_CLEAR: the composition goes and
    # nothing is committed.
    COMMITTED_BY_MODE = {None: KEY, 0: ""}
    bus_name = "org.freedesktop.IBus"

    def __init__(self, tmp, Gio, GLib):
        self.Gio, self.GLib = Gio, GLib
        import gi

        gi.require_version("IBus", "1.0")
        from gi.repository import IBus

        self.IBus = IBus
        self.log = open(os.path.join(tmp, "ibus.log"), "w+b")
        # No panel, which would draw the candidates and choose the engine from the settings: the
        # engine is chosen below, as `ibus engine` does. No emoji extension, a window of its own.
        self.daemon = subprocess.Popen(
            ["ibus-daemon", "--panel=disable", "--emoji-extension=disable"],
            stdout=self.log, stderr=subprocess.STDOUT, cwd=tmp)
        self.session = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.bus = None

    def owns_name(self):
        return owner_pid(self.session, self.bus_name, self.GLib) == self.daemon.pid

    def up(self):
        if not self.owns_name():
            return False
        # Its own bus, where the windows talk to it, found through the address file it writes
        # into the private HOME.
        self.bus = self.IBus.Bus.new()
        if not self.bus.is_connected():
            return False
        # Answered once the engine runs.
        if not self.bus.set_global_engine("libpinyin"):
            raise Ended("ibus-daemon did not start its libpinyin engine")
        return True

    def listen(self, overheard):
        # The daemon passes what it sends to a window on to every connection whose match rule
        # fits, as D-Bus did before it kept eavesdropping for monitors.
        interface = "org.freedesktop.IBus.InputContext"
        # A window that asks for the preedit mode, as Qt 6.8's IBus module does, is sent the form
        # with the mode, which says whether the composition is committed or cleared when the
        # focus leaves.
        preedit_members = {"UpdatePreeditText", "UpdatePreeditTextWithMode"}
        overheard.hear(self.bus.get_connection(), interface, preedit_members, ibus_preedit)
        for member in preedit_members:
            self.bus.add_match(f"type='signal',interface='{interface}',member='{member}'")
        self.bus.add_match(f"type='method_call',interface='{interface}',member='FocusIn'")

    def composes(self):
        """Whether libpinyin is the engine that a focused input gets."""
        return self.bus.get_global_engine().get_name() == "libpinyin"

    def ping(self, peer):
        ping(self.bus.get_connection(), peer, self.GLib, self.Gio)

    def commits_when_focus_leaves(self, mode):
        return self.COMMITTED_BY_MODE.get(mode)


def ibus_preedit(body):
    """(text, mode) of an UpdatePreeditText signal, (IBusText, cursor, visible), with the mode
    None, or of an UpdatePreeditTextWithMode, the same and the mode."""
    ibus_text, _, visible, *mode = body.unpack()
    return (ibus_text[2] if visible else "", mode[0] if mode else None)


INPUT_METHODS = {m.name: m for m in (Fcitx5, IBus)}


def owner_pid(connection, name, GLib):
    """The process that owns name on the bus, or None; never starts anything to own it."""
    try:
        reply = connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), GLib.VariantType("(u)"),
            0, 5000, None)
    except GLib.Error:
        return None
    return reply.unpack()[0]


def ping(connection, peer, GLib, Gio):
    connection.call_sync(peer, "/", "org.freedesktop.DBus.Peer", "Ping", None, None,
                         Gio.DBusCallFlags.NONE, 5000, None)


class Overheard:
    """What the windows and the input method tell each other, overheard on its bus: which windows
    asked for the focus, and the composition it last showed a window."""

    def __init__(self, Gio):
        self.Gio = Gio
        self.lock = threading.Lock()
        self.focus_from = []  # the windows' names on the bus
        self.preedit = None  # (the window's name on the bus, the text, the preedit mode or None)

    def hear(self, connection, interface, preedit_members, text_of):
        """Listens on connection to the input contexts' interface, where preedit_members are the
        signals that show the window a composition and text_of reads (text, mode) from one."""

        def heard(_connection, message, incoming):
            # Runs on the connection's own thread.
            if not incoming or message.get_interface() != interface:
                return message
            kind, member = message.get_message_type(), message.get_member()
            if kind == self.Gio.DBusMessageType.SIGNAL and member in preedit_members:
                with self.lock:
                    self.preedit = (message.get_destination(), *text_of(message.get_body()))
            elif kind == self.Gio.DBusMessageType.METHOD_CALL and member == "FocusIn":
                with self.lock:
                    self.focus_from.append(message.get_sender())
            return message

        connection.add_filter(heard)

    def focused_windows(self):
        with self.lock:
            return set(self.focus_from)

    def forget_preedit(self):
        with self.lock:
            self.preedit = None

    def shown(self):
        with self.lock:
            return self.preedit


def said(log):
    log.seek(0)
    return log.read().decode(errors="replace").strip() or "nothing"


def expected_lines(lookup, key):
    """What tandrel-lookup prints for key, or the window's notice where it finds nothing."""
    done = subprocess.run([lookup, key], capture_output=True, text=True, timeout=10)
    if done.returncode == 0:
        return done.stdout.rstrip("\n").split("\n")
    if done.returncode == 1:
        return [NOTICE]
    raise RuntimeError(f"tandrel-lookup {key!r} ended with exit code {done.returncode}")


def lines_of(box):
    return text(box).strip("\n").split("\n")


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


class Window:
    """A fresh window, its key box clicked and ready to compose in."""

    def __init__(self, Atspi, binary, env, tmp, im, overheard, case):
        self.Atspi = Atspi
        self.log = open(os.path.join(tmp, f"window-{case}.log"), "w+b")
        # The windows of the cases before may still be asking; only a new one counts.
        before = overheard.focused_windows()
        self.app = subprocess.Popen([binary], env=env, stdout=self.log, stderr=self.log)
        root = poll("the window on the accessibility bus", lambda: app_window(Atspi, self.app.pid),
                    self.app, 10)
        # Active once openbox has shown it and given it the focus: a click lands on it then.
        poll("the window active", lambda: root.get_state_set().contains(Atspi.StateType.ACTIVE),
             self.app, 10)
        nodes = read_tree(root)
        self.key = node(nodes, "text", KEY_BOX)
        self.results = node(nodes, "text", RESULTS)
        self.query = node(nodes, "button", QUERY)
        self.click(self.key)
        # Keys that come before the window has told the input method it has the focus skip it.
        poll(f"the key box focused, composing with {im.name}",
             lambda: self.focused(self.key) and overheard.focused_windows() - before
             and im.composes(), self.app, 10)
        loaded = self.qt_plugins()
        if im.qt_plugin not in loaded:
            raise Ended(f"the window did not load {im.qt_plugin}; it loaded {loaded}")

    def focused(self, n):
        return n.get_state_set().contains(self.Atspi.StateType.FOCUSED)

    def click(self, n):
        box = n.get_extents(self.Atspi.CoordType.SCREEN)
        # No --sync: it waits for the pointer to move, which it never does when it is there already.
        # The server takes the move and the click in the order they are sent.
        xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                "click", "1")

    def qt_plugins(self):
        with open(f"/proc/{self.app.pid}/maps", encoding="utf-8", errors="replace") as maps:
            return sorted({os.path.basename(line.split()[-1]) for line in maps
                           if "/platforminputcontexts/" in line})

    def wait(self, what, probe, timeout=10):
        """None once probe() holds, or what failed with what the window shows."""
        try:
            poll(what, probe, self.app, timeout)
            return None
        except TimeoutError:
            return (f"no {what} within {timeout} s: the key box holds {text(self.key)!r}, the "
                    f"results box {lines_of(self.results)!r}")

    def close(self):
        stop(self.app)
        self.log.close()


def compose(window, im, overheard):
    """Types the letters and waits until the window has been shown the whole composition."""
    overheard.forget_preedit()
    xdotool("type", LETTERS)

    def shown():
        return (overheard.shown() or (None, None, None))[1]

    failure = window.wait(f"{im.name} showing {im.composing!r} as the composition",
                          lambda: shown() == im.composing)
    if failure:
        return f"{failure}; the composition last shown: {shown()!r}"
    return None


def candidate_then_enter(window, im, overheard, lookup):
    failure = compose(window, im, overheard)
    if failure:
        return failure
    xdotool("key", "space")
    failure = window.wait(f"{KEY!r} in the key box after space", lambda: text(window.key) == KEY)
    if failure:
        return failure
    expected = expected_lines(lookup, KEY)
    xdotool("key", "Return")
    return window.wait(f"the {len(expected)} lines for {KEY!r} after Enter",
                       lambda: lines_of(window.results) == expected)


def enter_while_composing(window, im, overheard, lookup):
    before = text(window.results)
    failure = compose(window, im, overheard)
    if failure:
        return failure
    xdotool("key", "Return")
    failure = window.wait(f"{LETTERS!r} committed by Enter",
                          lambda: text(window.key) == LETTERS)
    if failure:
        return failure
    # The input method answers keys in the order they come, and the window acts on each answer
    # before the next: once Home, which no composition takes, has moved the caret, a query that
    # Enter had started would have shown its lines.
    xdotool("key", "Home")
    failure = window.wait("the caret at the start after Home",
                          lambda: window.Atspi.Text.get_caret_offset(window.key) == 0)
    if failure:
        return failure
    after = text(window.results)
    if after != before:
        return f"Enter while composing changed the results box from {before!r} to {after!r}"
    return None


def click_while_composing(window, im, overheard, lookup):
    failure = compose(window, im, overheard)
    if failure:
        return failure
    # A click does not wait behind keys the input method is still answering, so the window must
    # have taken in the whole composition before it. The input method sent that to the window
    # ahead of this ping, over the same connection, and the window answers the accessibility
    # bus's question below on the thread that acts on what the connection brought, after that.
    peer, _, mode = overheard.shown()
    im.ping(peer)
    if text(window.key) != "":
        return f"the key box holds {text(window.key)!r} while the letters are composed"
    committed = im.commits_when_focus_leaves(mode)
    if committed is None:
        return f"{im.name} sent the composition with preedit mode {mode}, not seen before"
    expected = expected_lines(lookup, committed)
    window.click(window.query)
    return window.wait(f"the key box holding {committed!r} and the {len(expected)} lines for it "
                       f"after a click on {QUERY}", lambda: text(window.key) == committed
                       and lines_of(window.results) == expected)


CASES = [
    ("pingguo, space, Enter", candidate_then_enter),
    ("pingguo, Enter", enter_while_composing),
    (f"pingguo, click {QUERY}", click_while_composing),
]


def outer(im, binary, lookup, plugins):
    """Checks the tools and runs this script again inside a private D-Bus session."""
    require({"Xvfb": "xvfb", "xdotool": "xdotool", "openbox": "openbox", "xprop": "x11-utils",
             **im.needs}, binary)
    path, package = im.engine
    if not os.path.exists(path):
        cannot_run(f"{path} not found (Debian package {package})")
    plugin = os.path.join(plugins, "platforminputcontexts", im.qt_plugin)
    if not os.path.exists(plugin):
        cannot_run(f"{plugin} not found (Debian package {im.plugin_package})")
    if im is IBus:
        try:
            import gi

            gi.require_version("IBus", "1.0")
        except ValueError as e:
            cannot_run(f"IBus's bindings missing ({e}; Debian package gir1.2-ibus-1.0)")
    if not os.access(lookup, os.X_OK):
        print(f"FAIL: {lookup} is not an executable program")
        return 1
    return run_in_private_session(__file__, sys.argv[1:])


def private_home(tmp):
    """HOME and the XDG folders in tmp: no input method reads or writes the user's settings."""
    home = os.path.join(tmp, "home")
    folders = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_RUNTIME_DIR": os.path.join(tmp, "run")}
    for folder in folders.values():
        os.makedirs(folder, 0o700)
    os.environ.update(folders)
    # Nothing inherited may pick another input method, another IBus or another display.
    for name in ("QT_IM_MODULE", "QT_IM_MODULES", "GTK_IM_MODULE", "XMODIFIERS", "IBUS_ADDRESS",
                 "DCONF_PROFILE", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        os.environ.pop(name, None)
    return list(folders)


def inner(im_class, binary, lookup):
    deadline(DEADLINE)
    tmp = tempfile.mkdtemp(prefix=f"tandrel-{im_class.name}.")
    xvfb = wm = im = window = None
    try:
        folders = private_home(tmp)
        xvfb, display = start_xvfb(tmp)
        os.environ["DISPLAY"] = display
        wm = start_openbox(tmp)
        # Services that the session bus starts (the accessibility bus, dconf) get the same
        # display and the same private HOME.
        Atspi, GLib = start_accessibility_bus("DISPLAY", *folders)
        from gi.repository import Gio

        im = im_class(tmp, Gio, GLib)
        try:
            poll(f"{im.name} on the bus as {im.bus_name}", im.up, im.daemon, 20)
        except (Ended, TimeoutError) as e:
            print(f"FAIL: {e}; {im.name} said: {said(im.log)}")
            return 1
        overheard = Overheard(Gio)
        im.listen(overheard)
        env = window_environment(QT_QPA_PLATFORM="xcb", QT_IM_MODULE=im.qt_module)

        failures = []
        for number, (case, check) in enumerate(CASES):
            window = Window(Atspi, binary, env, tmp, im, overheard, number)
            failure = check(window, im, overheard, lookup)
            if failure:
                failures.append(f"{im.name}, {case}: {failure}")
            else:
                print(f"{im.name}, {case}: passed")
            window.close()
            window = None
        # Nothing started a second copy through D-Bus activation meanwhile.
        if not im.owns_name():
            failures.append(f"{im.bus_name} is no longer owned by the {im.name} started here")
        for f in failures:
            print(f"FAIL: {f}")
        if failures:
            print(f"{im.name} said: {said(im.log)}")
        return 1 if failures else 0
    except (Ended, TimeoutError) as e:
        print(f"FAIL: {e}")
        if window is not None:
            print(f"the window said: {said(window.log)}")
        if im is not None:
            print(f"{im.name} said: {said(im.log)}")
        return 1
    finally:
        deadline(0)
        if window is not None:
            window.close()
        stop(wm, im.daemon if im else None, xvfb)
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in INPUT_METHODS:
        print(f"usage: input_method_test.py {'|'.join(INPUT_METHODS)} BINARY LOOKUP QT_PLUGINS",
              file=sys.stderr)
        return 2
    im = INPUT_METHODS[sys.argv[1]]
    binary, lookup = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if not inside_private_session():
        return outer(im, binary, lookup, sys.argv[4])
    return inner(im, binary, lookup)


if __name__ == "__main__":
    sys.exit(main())
