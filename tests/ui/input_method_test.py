"""Chinese keys typed through a real input method, with its pinyin engine, into the real window.

Under a private Xvfb with openbox and private buses, the input method's daemon (fcitx5 with its
pinyin, or ibus-daemon with ibus-libpinyin) runs with its settings in a private home; once it
owns its bus name, each case starts a fresh window, its results box empty, with Qt's module for
that input method, and types into the key box with xdotool, real key events through the X server:
  pingguo, space, Enter  the candidate 苹果 lands in the key box, and Enter lists what
                         tandrel-lookup prints for 苹果;
  pingguo, Enter         Enter ends the composition with the Latin letters in the box and runs no
                         query: the results box stays as it was;
  pingguo, click 查询     the query runs on what the input method commits as the focus leaves the
                         box, and the results box shows what tandrel-lookup prints for that: under
                         fcitx5 the syllables "ping guo" (the no-match notice); under IBus the
                         first candidate 苹果 with Qt 6.4, and nothing with Qt 6.8, which clears
                         the composition as libpinyin asks, so 查询 queries the empty box (the
                         notice).
The Qt modules are looked for in Qt's plugin directory, a setting of the build."""

import os
import threading

import harness
from harness import text

KEY_BOX = "输入查询内容(如:苹果):"
RESULTS = "查询结果"
QUERY = "查询"
LETTERS = "pingguo"
KEY = "苹果"
# What the window shows in the results box when tandrel-lookup finds nothing and exits 1.
NOTICE = "对不起,没有查到您要的信息."


class Fcitx5:
    name = "fcitx5"
    needs_gi = None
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
        # Cloud pinyin would put candidates from the network among the dictionary's, and the
        # IBus front end takes IBus's names on the bus; neither belongs in this run.
        self.daemon = harness.Process("fcitx5", ["fcitx5", "--disable=cloudpinyin,ibusfrontend"],
                                      tmp)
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
    needs_gi = ("IBus", "1.0", "gir1.2-ibus-1.0")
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
        # No panel, which would draw the candidates and choose the engine from the settings: the
        # engine is chosen below, as `ibus engine` does. No emoji extension, a window of its own.
        self.daemon = harness.Process(
            "ibus", ["ibus-daemon", "--panel=disable", "--emoji-extension=disable"], tmp)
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
            raise harness.Ended("ibus-daemon did not start its libpinyin engine")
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


def expected_lines(lookup, key):
    """What tandrel-lookup prints for key, or the window's notice where it finds nothing."""
    done = harness.run_bounded(f"tandrel-lookup {key!r}", [lookup, key], 10,
                               capture_output=True, text=True)
    if done.returncode == 0:
        return done.stdout.rstrip("\n").split("\n")
    if done.returncode == 1:
        return [NOTICE]
    raise AssertionError(f"tandrel-lookup {key!r} ended with exit code {done.returncode}")


def xdotool(*args):
    harness.run_bounded("xdotool " + " ".join(args), ["xdotool", *args], 10, check=True)


class Window:
    """A fresh window, its key box clicked and ready to compose in."""

    def __init__(self, Atspi, tandrel, env, folder, im, overheard):
        self.Atspi = Atspi
        # The windows of the cases before may still be asking; only a new one counts.
        before = overheard.focused_windows()
        self.window = harness.Window(Atspi, [tandrel], folder, env)
        self.app = self.window.process
        try:
            root = self.window.root
            # Active once openbox has shown it and given it the focus: a click lands on it then.
            harness.until("the window active",
                          lambda: root.get_state_set().contains(Atspi.StateType.ACTIVE), 10,
                          self.app)
            self.key = self.window.node("text", KEY_BOX)
            self.results = self.window.node("text", RESULTS)
            self.query = self.window.node("button", QUERY)
            self.click(self.key)
            # Keys that come before the window has told the input method it has the focus skip
            # it.
            harness.until(f"the key box focused, composing with {im.name}",
                          lambda: self.focused(self.key) and overheard.focused_windows() - before
                          and im.composes(), 10, self.app)
        except BaseException:
            self.window.stop()
            raise

    def focused(self, n):
        return n.get_state_set().contains(self.Atspi.StateType.FOCUSED)

    def click(self, n):
        box = n.get_extents(self.Atspi.CoordType.SCREEN)
        # No --sync: it waits for the pointer to move, which it never does when it is there
        # already. The server takes the move and the click in the order they are sent.
        xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                "click", "1")

    def wait(self, what, probe, timeout=10):
        """Returns once probe() holds; fails naming what, with what the window shows."""
        try:
            harness.until(what, probe, timeout, self.app)
        except harness.WaitTimeout:
            raise harness.WaitTimeout(
                f"no {what} within {timeout} s: the key box holds {text(self.key)!r}, the "
                f"results box {harness.lines(self.results)!r}") from None

    def stop(self):
        self.window.stop()


class InputMethodCases:
    """The cases, for a TestCase that also names the input method's class as im_class."""

    @classmethod
    def setUpClass(cls):
        im = cls.im_class
        harness.Desktop.require(window_manager=True)
        harness.require_programs({"xdotool": "xdotool", **im.needs})
        harness.require_file(*im.engine)
        plugin = os.path.join(cls.setting("qt_plugins"), "platforminputcontexts", im.qt_plugin)
        harness.require_file(plugin, im.plugin_package)
        if im.needs_gi:
            harness.require_gi(*im.needs_gi)
        for program in ("tandrel", "tandrel_lookup"):
            harness.require_executable(cls.setting(program))
        # Services that the session bus starts (the accessibility bus, dconf) get the same
        # display and the same private home.
        cls.session = cls.desktop(im.name, window_manager=True, home=True)
        from gi.repository import Gio, GLib

        cls.im = im(cls.session.folder, Gio, GLib)
        cls.addClassCleanup(cls.im.daemon.stop)
        harness.until(f"{im.name} on the bus as {im.bus_name}", cls.im.up, 20, cls.im.daemon)
        cls.overheard = Overheard(Gio)
        cls.im.listen(cls.overheard)
        cls.env = harness.window_environment(QT_QPA_PLATFORM="xcb", QT_IM_MODULE=im.qt_module)

    def setUp(self):
        self.window = Window(self.session.atspi, self.setting("tandrel"), self.env,
                             self.session.folder, self.im, self.overheard)
        self.addCleanup(self.window.stop)
        loaded = harness.loaded_plugins(self.window.app.pid, "platforminputcontexts")
        self.assertIn(self.im.qt_plugin, loaded, "the input method plugins the window loaded")

    def tearDown(self):
        # Nothing started a second copy through D-Bus activation meanwhile.
        self.assertTrue(self.im.owns_name(),
                        f"{self.im.bus_name} is no longer owned by the {self.im.name} started here")

    def compose(self):
        """Types the letters and waits until the window has been shown the whole composition."""
        self.overheard.forget_preedit()
        xdotool("type", LETTERS)

        def shown():
            return (self.overheard.shown() or (None, None, None))[1]

        try:
            self.window.wait(f"{self.im.name} showing {self.im.composing!r} as the composition",
                             lambda: shown() == self.im.composing)
        except harness.WaitTimeout as e:
            raise harness.WaitTimeout(f"{e}; the composition last shown: {shown()!r}") from None

    def test_candidate_then_enter_queries_the_key(self):
        """pingguo, space, Enter."""
        window = self.window
        self.compose()
        xdotool("key", "space")
        window.wait(f"{KEY!r} in the key box after space", lambda: text(window.key) == KEY)
        expected = expected_lines(self.setting("tandrel_lookup"), KEY)
        xdotool("key", "Return")
        window.wait(f"the {len(expected)} lines for {KEY!r} after Enter",
                    lambda: harness.lines(window.results) == expected)

    def test_enter_while_composing_commits_the_letters_and_queries_nothing(self):
        """pingguo, Enter."""
        window = self.window
        before = text(window.results)
        self.compose()
        xdotool("key", "Return")
        window.wait(f"{LETTERS!r} committed by Enter", lambda: text(window.key) == LETTERS)
        # The input method answers keys in the order they come, and the window acts on each
        # answer before the next: once Home, which no composition takes, has moved the caret, a
        # query that Enter had started would have shown its lines.
        xdotool("key", "Home")
        window.wait("the caret at the start after Home",
                    lambda: window.Atspi.Text.get_caret_offset(window.key) == 0)
        self.assertEqual(text(window.results), before,
                         "the results box after Enter while composing")

    def test_click_on_query_while_composing_queries_what_is_committed(self):
        """pingguo, click 查询."""
        window = self.window
        self.compose()
        # A click does not wait behind keys the input method is still answering, so the window
        # must have taken in the whole composition before it. The input method sent that to the
        # window ahead of this ping, over the same connection, and the window answers the
        # accessibility bus's question below on the thread that acts on what the connection
        # brought, after that.
        peer, _, mode = self.overheard.shown()
        self.im.ping(peer)
        self.assertEqual(text(window.key), "", "the key box while the letters are composed")
        committed = self.im.commits_when_focus_leaves(mode)
        self.assertIsNotNone(committed, f"{self.im.name} sent the composition with preedit mode "
                             f"{mode}, not seen before")
        expected = expected_lines(self.setting("tandrel_lookup"), committed)
        window.click(window.query)
        window.wait(f"the key box holding {committed!r} and the {len(expected)} lines for it "
                    f"after a click on {QUERY}", lambda: text(window.key) == committed
                    and harness.lines(window.results) == expected)


class Fcitx5Pinyin(InputMethodCases, harness.TestCase):
    ctest_prefix = "InputMethod.Fcitx5"
    im_class = Fcitx5


class IBusLibpinyin(InputMethodCases, harness.TestCase):
    ctest_prefix = "InputMethod.IBus"
    im_class = IBus
