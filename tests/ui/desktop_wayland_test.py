"""The real window as a native Wayland client of GNOME's and KDE's compositors, mutter and KWin,
each headless on a 1024 x 768 virtual monitor, read and driven as on those desktops: started as
their sessions start a program (XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP naming the desktop,
the display of their Xwayland), read over AT-SPI, a query run, and a maximise asked for through the
compositor itself: under mutter Enter typed through its RemoteDesktop D-Bus interface and its own
key for maximise, under KWin 查询 pressed over AT-SPI and its scripting. One case for each
compositor, with a compositor and a window of its own.

The key typed is Enter on a key set over AT-SPI: neither compositor can type a character that its
keyboard map lacks, so Chinese is typed only through an input method (input_method_test.py). Both
compositors refuse to maximise a window of fixed size when asked themselves; the maximise that
Qt's own title bar asks for, which mutter grants, is pressed under Weston
(wayland_title_bar_test.py), where it would be fatal."""

import os
import subprocess
import time

import harness
from harness import lines
from harness.desktops import WaylandCompositor, require_compositor
from wayland_test import WAYLAND_PLUGIN, require_wayland_plugin

CLIENT_SIZE = (465, 325)
KEY_BOX = "输入查询内容(如:苹果):"
KEY = "苹果"
SOCKET = "wayland-tandrel"
# X keysyms
RETURN, SUPER, UP = 0xFF0D, 0xFFEB, 0xFF52


_connection = []


def call(bus_name, path, interface, method, arguments=None, reply=None):
    """A method call on the session bus, waited for 5 s at most. The connection is kept: a
    remote desktop session lasts only as long as the connection that made it."""
    from gi.repository import Gio, GLib

    if not _connection:
        _connection.append(Gio.bus_get_sync(Gio.BusType.SESSION))
    return _connection[0].call_sync(bus_name, path, interface, method, arguments,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


class NativeOn:
    """The cases, made a harness.TestCase for each compositor below, which says how keys are
    typed (type_keys) and a maximise asked for (maximise) through it."""

    compositor = None
    desktop_name = None

    @classmethod
    def setUpClass(cls):
        harness.Desktop.require(x=False)
        require_compositor(cls.compositor)
        require_wayland_plugin(cls.setting("qt_plugins"))
        for program in ("tandrel", "tandrel_lookup"):
            harness.require_executable(cls.setting(program))

    def setUp(self):
        self.session = self.case_desktop(self.compositor, x=False, home=True)
        compositor = WaylandCompositor(self.compositor, self.session.folder, os.environ, SOCKET)
        self.enterContext(compositor)
        self.compositor_environment = dict(os.environ, **compositor.environment)
        env = harness.window_environment(self.compositor_environment,
                                         XDG_SESSION_TYPE="wayland",
                                         XDG_CURRENT_DESKTOP=self.desktop_name)
        self.window = self.enterContext(harness.Window(
            self.session.atspi, [self.setting("tandrel")], self.session.folder, env))

    def activate(self):
        """Asks the compositor to activate the window, as a click on it would."""
        raise AssertionError(f"{self.compositor} did not activate the new window by itself")

    def client_size(self):
        size = self.window.root.get_size()
        return (size.x, size.y)

    def test_read_typed_into_and_never_maximised(self):
        # One window for all that a desktop shows of it, as each start costs the desktop's.
        self.assertEqual(harness.loaded_plugins(self.window.pid, "platforms"), [WAYLAND_PLUGIN])
        self.assertEqual(self.window.root.get_name(), self.setting("product_name"))
        self.assertEqual(self.client_size(), CLIENT_SIZE)
        names = [a.get_name() for a in harness.applications(self.session.atspi, self.window.pid)]
        self.assertEqual(names, [self.setting("product_name")], "the process's applications")

        expected = subprocess.run([self.setting("tandrel_lookup"), KEY], capture_output=True,
                                  check=True, text=True, timeout=10).stdout.rstrip("\n")
        box = self.window.node("text", KEY_BOX)
        box.set_text_contents(KEY)
        self.assertTrue(box.grab_focus())
        focused = self.session.atspi.StateType.FOCUSED
        harness.until("the key box focused", lambda: box.get_state_set().contains(focused), 5,
                      self.window.process)

        # Keys reach the window once the compositor gives it the keyboard, which a desktop does
        # when it activates the window; typed before that, they go nowhere. Qt reports the window
        # active when it has the keyboard.
        active = self.session.atspi.StateType.ACTIVE
        if not self.window.root.get_state_set().contains(active):
            self.activate()
        harness.until("the window active, with the compositor's keyboard",
                      lambda: self.window.root.get_state_set().contains(active), 10,
                      self.window.process)
        results = self.window.node("text", "查询结果")
        if self.types_through_compositor:
            # The first keys of a new virtual keyboard are lost while the compositor sets it up,
            # and nothing tells when it is ready. So Enter is typed again while the lines have
            # not shown: a second Enter runs the same query again and shows the same lines,
            # where a letter typed twice would change the key.
            def answered():
                self.type_keys(RETURN)
                try:
                    return harness.until(f"the lines for {KEY}",
                                         lambda: lines(results) == expected.split("\n"), 2,
                                         self.window.process)
                except harness.WaitTimeout:
                    return False

            how = "Enter typed through the compositor"
            harness.until(f"the lines for {KEY} after {how} (the key box holds "
                          f"{harness.text(box)!r})", answered, 20, self.window.process)
        else:
            harness.press(self.window.node("button", "查询"))
            harness.until(f"the lines for {KEY} after 查询 pressed over AT-SPI",
                          lambda: lines(results) == expected.split("\n"), 10,
                          self.window.process)
        self.assertEqual(len(lines(results)), 17, f"the key box holds {harness.text(box)!r}")

        self.maximise()
        # Not a wait for something: a maximise, and the window's way back or its end, follow
        # within a few round trips.
        time.sleep(1)
        self.assertIsNone(self.window.process.poll(), "the program ended after a maximise; it "
                          f"said: {self.window.process.said()}")
        self.assertEqual(self.client_size(), CLIENT_SIZE)


class Mutter(NativeOn, harness.TestCase):
    ctest_prefix = "Desktop.MutterWayland"
    types_through_compositor = True
    compositor = "mutter"
    desktop_name = "GNOME"
    REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"

    def remote_session(self):
        if not hasattr(self, "remote"):
            self.remote = call(self.REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                               self.REMOTE_DESKTOP, "CreateSession", reply="(o)").unpack()[0]
            call(self.REMOTE_DESKTOP, self.remote, f"{self.REMOTE_DESKTOP}.Session", "Start")
        return self.remote

    def keysym(self, keysym, pressed):
        from gi.repository import GLib

        call(self.REMOTE_DESKTOP, self.remote_session(), f"{self.REMOTE_DESKTOP}.Session",
             "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)))

    def type_keys(self, *keysyms):
        """Each key pressed and let go, the ones before the last held down meanwhile."""
        for k in keysyms:
            self.keysym(k, True)
        for k in reversed(keysyms):
            self.keysym(k, False)

    def maximise(self):
        # mutter's own key for it, Super+Up, on the focused window.
        self.type_keys(SUPER, UP)


class KWin(NativeOn, harness.TestCase):
    ctest_prefix = "Desktop.KWinWayland"
    # Enter typed through KWin's fake input reached the active window in most runs, and in about
    # one in six reached nothing at all, however long the keys went on: a loss inside KWin's fake
    # input that was not found. So under KWin the query is run over AT-SPI, and typing through a
    # compositor is tested under mutter.
    types_through_compositor = False
    compositor = "kwin_wayland"
    desktop_name = "KDE"

    def run_script(self, source):
        path = os.path.join(self.session.folder, "script.js")
        with open(path, "w", encoding="utf-8") as f:
            f.write(source)
        from gi.repository import GLib

        number = call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                      GLib.Variant("(s)", (path,)), "(i)").unpack()[0]
        self.assertGreaterEqual(number, 0, "KWin did not load the script")
        for script in (f"/Scripting/Script{number}", f"/{number}"):
            try:
                call("org.kde.KWin", script, "org.kde.kwin.Script", "run")
                return
            except Exception:
                continue
        raise AssertionError("KWin did not run the script")

    def activate(self):
        # KWin keeps a window that a program opens without a user's action from taking the
        # focus, as a script's window: it is activated as the user would, here by its script.
        self.run_script("""
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (const w of windows)
    if (w.pid == %d) {
        if ("activeWindow" in workspace)
            workspace.activeWindow = w;
        else
            workspace.activeClient = w;
    }
""" % self.window.pid)

    def maximise(self):
        # KWin 5 names its windows clients, KWin 6 windows.
        self.run_script("""
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (const w of windows)
    if (w.pid == %d)
        w.setMaximize(true, true);
""" % self.window.pid)
