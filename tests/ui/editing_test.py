"""The real window's text boxes and pages as a person uses them: real keys and the real clipboard
under openbox on a private Xvfb, what the boxes hold read over AT-SPI. A result line copied and
pasted as the key finds that line, whatever line break it carries; Undo right after a query
keeps the query's lines; Shift+Enter starts a line as Enter does; the results box's description
stops stating a count once the user has changed its lines; and a screen reader's focus call
cannot put the focus, or typed text, into a control of a page that is not showing. Each case
starts its own window."""


import harness
from harness import lines, text

KEY_BOX = "输入查询内容(如:苹果):"
RESULTS = "查询结果"
NOTES = "相关常识"
APPLE_LINES = 17
SECOND_APPLE_LINE = "277/100 (大卡/克) 苹果酱"
VC_LINE = "572/100 (大卡/克) VC饼干"


def clipboard_text():
    return harness.run_bounded("xclip -o", ["xclip", "-o", "-selection", "clipboard"], 10,
                               capture_output=True, text=True).stdout


class Editing(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.Desktop.require(window_manager=True)
        harness.require_programs({"xdotool": "xdotool", "xclip": "xclip"})
        harness.require_executable(cls.setting("tandrel"))
        cls.session = cls.desktop("editing", window_manager=True)

    def setUp(self):
        Atspi = self.Atspi = self.session.atspi
        self.window = self.enterContext(harness.Window(
            Atspi, [self.setting("tandrel")], self.session.folder,
            harness.window_environment(QT_QPA_PLATFORM="xcb")))
        root = self.window.root
        # Active once openbox has shown it and given it the focus: keys reach it then.
        self.wait("the window active",
                  lambda: root.get_state_set().contains(Atspi.StateType.ACTIVE))
        self.key = self.window.node("text", KEY_BOX)
        self.results = self.window.node("text", RESULTS)
        self.notes = self.window.node("text", NOTES)
        self.tabs = {name: self.window.node("page tab", name) for name in ("查询", "相关常识", "关于")}
        self.wait("the focus on the tabs", lambda: self.focused(self.tabs["查询"]))

    def focused(self, n):
        return n.get_state_set().contains(self.Atspi.StateType.FOCUSED)

    def wait(self, what, probe, timeout=10):
        try:
            return harness.until(what, probe, timeout, self.window.process)
        except harness.WaitTimeout:
            raise harness.WaitTimeout(
                f"no {what} within {timeout} s: the key box holds {text(self.key)!r}, the "
                f"results box {text(self.results)[:200]!r}") from None

    def tab_to(self, box, *tabs):
        harness.keys(*tabs)
        self.wait(f"the focus in {box.get_name()!r}", lambda: self.focused(box))

    def query(self, key):
        """Tab from the tabs to the key box, paste key there and run the query with Enter."""
        self.tab_to(self.key, "Tab")
        harness.set_clipboard(key)
        harness.keys("ctrl+a", "ctrl+v", "Return")

    def test_copied_result_line_pasted_as_the_key_finds_that_line(self):
        self.query("苹果")
        self.wait(f"the {APPLE_LINES} lines for 苹果", lambda: len(lines(self.results)) ==
                  APPLE_LINES)
        # The second line, selected as a keyboard user selects a line: its line break with it.
        self.tab_to(self.results, "Tab", "Tab")
        harness.keys("ctrl+Home", "Down", "shift+Down", "ctrl+c")
        self.wait("the line copied", lambda: clipboard_text() == SECOND_APPLE_LINE + "\n")
        self.tab_to(self.key, "shift+Tab", "shift+Tab")
        harness.keys("ctrl+a", "ctrl+v")
        self.wait("the line in the key box", lambda: text(self.key) == SECOND_APPLE_LINE)
        harness.keys("Return")
        self.wait("that line alone found", lambda: lines(self.results) == [SECOND_APPLE_LINE])

    def test_key_pasted_from_a_windows_clipboard_loses_its_line_break(self):
        # Blanks are part of the key: " 苹果" finds the four foods whose names begin with 苹果.
        self.query(" 苹果\r\n")
        self.wait("the four lines for ' 苹果'", lambda: len(lines(self.results)) == 4)
        self.assertEqual(text(self.key), " 苹果")

    def test_undo_right_after_a_query_keeps_its_lines(self):
        self.query("vc")
        self.wait("the line for vc", lambda: lines(self.results) == [VC_LINE])
        self.tab_to(self.results, "Tab", "Tab")
        harness.keys("ctrl+z")
        harness.keys("x")
        self.wait("the typed letter", lambda: text(self.results).endswith("x"))
        harness.keys("ctrl+z", "ctrl+z", "ctrl+z")
        self.wait("the query's line alone after Undo", lambda: text(self.results) ==
                  VC_LINE + "\n")
        # Once more, after the keys above have all been taken in: Undo went no further.
        harness.keys("End")
        self.wait("the caret at the end", lambda: self.Atspi.Text.get_caret_offset(
            self.results) == len(VC_LINE) + 1)
        self.assertEqual(text(self.results), VC_LINE + "\n")

    def test_shift_enter_starts_a_line_in_both_boxes(self):
        for box, reach in ((self.results, ("Tab", "Tab", "Tab")),
                           (self.notes, ("ctrl+Tab", "Tab"))):
            with self.subTest(box.get_name()):
                self.tab_to(box, *reach)
                before = text(box)
                harness.keys("ctrl+Home", "shift+Return")
                after = self.wait("a line break inserted",
                                  lambda: text(box) if text(box) != before else None)
                self.assertEqual(after, "\n" + before)
                self.assertNotIn("\u2028", after)
                if box == self.notes:
                    harness.keys("ctrl+shift+Tab")
                    self.wait("the query page back",
                              lambda: self.focused(self.key))
                else:
                    harness.keys("shift+Tab", "shift+Tab", "shift+Tab")
                    self.wait("the focus on the tabs", lambda: self.focused(self.tabs["查询"]))

    def test_results_description_follows_their_content(self):
        self.query("苹果")
        self.wait("the count of lines described",
                  lambda: self.results.get_description() == f"{APPLE_LINES} 条结果")
        self.tab_to(self.results, "Tab", "Tab")
        harness.keys("ctrl+a", "Delete")
        self.wait("the results box emptied", lambda: text(self.results) == "")
        self.wait("no count described once the box is emptied",
                  lambda: self.results.get_description() == "")
        harness.keys("ctrl+z")
        self.wait("the count again once Undo brings the lines back",
                  lambda: self.results.get_description() == f"{APPLE_LINES} 条结果")

    def test_controls_of_pages_not_showing_refuse_the_focus(self):
        from gi.repository import GLib

        def grab(control):
            try:
                return self.Atspi.Component.grab_focus(control)
            except GLib.Error:
                return False  # a refusal may come back as an error; the focus tells

        # From the query page the hidden notes box; from the about page the hidden key box. An
        # arrow key then moves the tab strip on to the notes page, after the letters.
        for page, control, arrow in (("查询", self.notes, "Right"), ("关于", self.key, "Left")):
            with self.subTest(f"{control.get_name()} from {page}"):
                if page != "查询":
                    harness.press(self.tabs[page])
                    self.wait(f"the {page} page showing", lambda: self.tabs[page].get_state_set()
                              .contains(self.Atspi.StateType.SELECTED)
                              or self.focused(self.tabs[page]))
                held = text(control)
                grab(control)
                self.assertFalse(self.focused(control), "the hidden control took the focus")
                harness.keys("z", "z", arrow)
                # The tab strip kept the focus and took the keys, the letters before the arrow.
                self.wait("the notes page's tab focused by the arrow key",
                          lambda: self.focused(self.tabs["相关常识"]))
                self.assertEqual(text(control), held)
