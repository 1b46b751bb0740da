"""The real window as a native Wayland client of Weston's headless back end, with no X server at
all, read and driven over AT-SPI. It is started as a Wayland session starts a program
(XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY, no DISPLAY, no QT_QPA_PLATFORM), so Qt has to choose
its Wayland plugin by itself (qt6-wayland puts it beside the X11 one). Each case starts its own
window; what a query shows is compared with what tandrel-lookup prints."""

import os
import subprocess

import harness
from harness import lines, press

CLIENT_SIZE = (465, 325)
KEY_BOX = "输入查询内容(如:苹果):"
KEY = "苹果"
NOTES_FIRST = "成人每日需要热量"
NOTES_LAST = "1 千卡：是能使出1毫升水上升摄氏1度的热量"
SOCKET = "wayland-tandrel"
WAYLAND_PLUGIN = "libqwayland-generic.so"


def require_wayland_plugin(qt_plugins):
    """cannot_run() unless Qt's Wayland plugin is among this build's Qt plugins."""
    plugins = os.path.join(qt_plugins, "platforms")
    if not os.path.exists(os.path.join(plugins, WAYLAND_PLUGIN)):
        harness.cannot_run(f"Qt's Wayland plugin {WAYLAND_PLUGIN} is not in {plugins} "
                           f"(Debian package qt6-wayland)")


class Wayland(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.Desktop.require(x=False)
        harness.require_programs({"weston": "weston"})
        require_wayland_plugin(cls.setting("qt_plugins"))
        for program in ("tandrel", "tandrel_lookup"):
            harness.require_executable(cls.setting(program))
        # Nothing here may reach an X server, the accessibility bus included.
        cls.session = cls.desktop("wayland", x=False, accessibility=False)
        weston = cls.enterClassContext(harness.Weston(cls.session.folder, os.environ, SOCKET))
        os.environ.update(weston.environment)
        cls.atspi = cls.session.bus.start_accessibility_bus()

    def setUp(self):
        self.opener = harness.RecordingOpener(self.session.folder)
        # What a Wayland desktop hands a program it starts, and nothing that leads to X11.
        self.env = harness.window_environment(XDG_SESSION_TYPE="wayland",
                                              PATH=self.opener.path())
        self.window = self.enterContext(harness.Window(
            self.atspi, [self.setting("tandrel")], self.session.folder, self.env))

    def test_qt_chooses_its_wayland_plugin(self):
        self.assertEqual(harness.loaded_plugins(self.window.pid, "platforms"), [WAYLAND_PLUGIN])

    def test_window_has_its_title_and_client_size(self):
        self.assertEqual(self.window.root.get_name(), self.setting("product_name"))
        size = self.window.root.get_size()
        self.assertEqual((size.x, size.y), CLIENT_SIZE)

    def test_query_shows_what_the_tool_prints(self):
        expected = subprocess.run([self.setting("tandrel_lookup"), KEY], capture_output=True,
                                  check=True, text=True, timeout=10).stdout.rstrip("\n")
        self.window.node("text", KEY_BOX).set_text_contents(KEY)
        press(self.window.node("button", "查询"))
        results = self.window.node("text", "查询结果")
        harness.until(f"the lines for {KEY} (the box shows {lines(results)!r})",
                      lambda: lines(results) == expected.split("\n"), 3, self.window.process)

    def test_notes_page_shows_on_its_tab(self):
        notes = self.window.node("text", "相关常识")
        results = self.window.node("text", "查询结果")
        press(self.window.node("page tab", "相关常识"))

        def showing(n):
            return n.get_state_set().contains(self.atspi.StateType.SHOWING)

        harness.until("the notes box showing and the result box not",
                      lambda: showing(notes) and not showing(results), 3, self.window.process)
        shown = lines(notes)
        self.assertEqual((shown[0], shown[-1]), (NOTES_FIRST, NOTES_LAST))

    def test_update_opens_the_page_of_this_version(self):
        press(self.window.node("button", "更新"))
        calls = self.opener.wait_for_call("the update page opened", 5, self.window.process)
        self.assertEqual(calls, [f"{self.setting('maker_site')}/?qq="
                                 f"{self.setting('product_word')}{self.setting('version_text')}"])

    def test_second_start_ends_at_once_quietly_leaving_one_window(self):
        second = harness.run_bounded("a second start", [self.setting("tandrel")], 10,
                                     env=self.env, capture_output=True)
        self.assertEqual(second.returncode, 0, "the second start's exit code")
        self.assertEqual((second.stdout + second.stderr).decode(), "", "what the second said")
        self.assertIsNone(self.window.process.poll(), "the first window ended")
        title = self.setting("product_name")
        windows = [(a.get_process_id(), a.get_child_at_index(i).get_name())
                   for a in harness.applications(self.atspi) if a.get_name() == title
                   for i in range(a.get_child_count())]
        self.assertEqual(windows, [(self.window.pid, title)])

    def test_quit_ends_the_program(self):
        press(self.window.node("button", "退出"))
        try:
            code = self.window.process.wait(5)
        except subprocess.TimeoutExpired:
            self.fail("the window was still running 5 s after 退出")
        self.assertEqual(code, 0, "the exit code after 退出")
