"""The window from the zip as a screen reader reads it under Wine, through UI Automation."""

import os
import re

from harness import until as wait_until
from wine_case import WineCase

NOTICE = "对不起,没有查到您要的信息."
# Around every page: the banner, the labels, the status bar and the buttons below the pages.
TOP = """Image "{product}工具" Image1
Text "Ver:" Label2
Hyperlink "更多免费小工具" Label5
StatusBar "" StatusBar1
  Text "{maker} 值得关注 {host}" StatusPanel
Group "" PageControl1
  Custom "" qt_tabwidget_stackedwidget
"""
BOTTOM = """  Tab "{tab}" qt_tabwidget_tabbar focusable
    TabItem "查询" qt_tabwidget_tabbar focusable
    TabItem "相关常识" qt_tabwidget_tabbar focusable
    TabItem "关于" qt_tabwidget_tabbar focusable
Button "更新" Button2 focusable
Button "退出" Button3 focusable
Edit "版本" Edit_Softver focusable
Button "正品行货" Button4 focusable
"""
BUTTONS_FOCUS = """Button "更新" Button2
Button "退出" Button3
Edit "版本" Edit_Softver
Button "正品行货" Button4
"""
SCROLL_BAR = """          Group "" qt_scrollarea_viewport
          Group "" qt_scrollarea_vcontainer
            ScrollBar "垂直" QScrollBar
"""
# Each page: its tab, what the page holds, and the focus changes over a whole Tab cycle, in the
# order of the tab-order test (tests/ui/window_test.cpp).
PAGES = [
    ("查询", """    Group "" TabSheet1
      Group "" GroupBox1
        Text "输入查询内容(如:苹果):" Label1
        Edit "输入查询内容(如:苹果):" Edit_SearchKey focusable
        Button "查询" Button1 focusable
        Edit "查询结果" Memo_show focusable
""" + SCROLL_BAR, """Edit "输入查询内容(如:苹果):" Edit_SearchKey
Button "查询" Button1
Edit "查询结果" Memo_show
""" + BUTTONS_FOCUS),
    ("相关常识", """    Group "" TabSheet3
      Group "" GroupBox3
        Edit "相关常识" Memo1 focusable
""" + SCROLL_BAR, """Edit "相关常识" Memo1
""" + BUTTONS_FOCUS),
    ("关于", """    Group "" TabSheet2
      Group "" GroupBox2
        Text "{product} {maker} {host}" Label3
        Text "我们时刻在关心您的需求" Label4
        Hyperlink "{partner}" Label6
""", BUTTONS_FOCUS),
]
# The announcement's texts in Wine's trace, as L"17 \6761\7ed3\679c": each escape a UTF-16 unit.
ANNOUNCED = re.compile(r'UiaRaiseNotificationEvent \([^,]*, [0-9]+, [0-9]+, L"((?:[^"\\]|\\.)*)"')


class UiAutomation(WineCase):
    ctest_prefix = "WineUiAutomation"

    def test_ui_automation(self):
        """uia_probe.exe, a UIA client of ours, reads the zip's window as Narrator would, through
        Qt's UIA provider, and the tables here say what it must find: on each page, every element
        (control type, name, automation id, whether it takes the focus), nothing hidden among
        them; the focus changes over a whole Tab cycle; the accessibility rules over every
        element; and the results box's description before any query and after a match, a match
        in another case, a key pasted with a line break and a miss, and once the user has emptied
        the box and after Undo. Then 退出, clicked where UIA says it is, ends the window.
        The announcement Qt raises at the end of a query cannot be checked in a client: Wine's
        UiaRaiseNotificationEvent is a stub that delivers nothing. It only writes its arguments
        to the program's own +uiautomation trace, which is read here instead."""
        self.mismatches = []
        # The maker's host, as the status bar and the About page end with it.
        host = re.sub(r"^[a-z]+://", "", self.setting("maker_site"))
        host = re.split(r"[:/]", host)[0]
        trace_path = os.path.join(self.tmp, "uia-trace")
        trace = open(trace_path, "wb")
        self.addCleanup(trace.close)
        started = self.prefix.start("tandrel.exe from the zip, traced",
                                    os.path.join(self.app, "tandrel.exe"),
                                    env={"WINEDEBUG": "-all,+uiautomation"}, stderr=trace)
        window = wait_until(f"a window titled {self.product}", self.shown_window, 30)
        self.expect_description("before any query", "")
        for number, (tab, page, focus) in enumerate(PAGES):
            if number:
                self.keys(window, "Right")
            what = f"the page {tab}"
            tree = (TOP + page + BOTTOM).format(product=self.product, host=host, tab=tab,
                                                maker=self.setting("maker_name"),
                                                partner=self.setting("partner_name"))
            self.expect_tree(what, tree)
            self.rules(what)
            self.expect_focus(window, what, focus + f'TabItem "{tab}" qt_tabwidget_tabbar\n')

        # Back on the query page, into the key box; each key goes in through the clipboard, as
        # in the query scenario, in place of the one before.
        self.keys(window, "Left", "Left", "Tab")
        # A key with a line break, as a copied result line carries, is that line.
        outcomes = [("苹果", "17 条结果"), ("vc", "1 条结果"), ("苹果脯\n", "1 条结果"),
                    ("没有这种食物", NOTICE)]
        for key, description in outcomes:
            self.put_clipboard(key)
            self.keys(window, "ctrl+a", "ctrl+v", "Return")
            self.expect_description(f"after {key!r}", description)
        # Emptied by the user, the box states no outcome; Undo brings the lines and it back.
        self.keys(window, "Tab", "Tab", "ctrl+a", "Delete")
        self.expect_description("once the user has emptied the box", "")
        self.keys(window, "ctrl+z")
        self.expect_description("after Undo", NOTICE)

        self.click("退出")
        self.assertEqual(started.wait(30, "the click on 退出"), 0,
                         "tandrel.exe's exit code after 退出")
        trace.close()
        self.expect_announcements([description for _, description in outcomes], trace_path)
        self.assertEqual(self.mismatches, [], "UIA does not give what the tables say")
        self.say("each page's tree and focus order are as the tables say, the rules hold, the "
                 "results box describes each outcome, and the trace names each announcement; "
                 "退出, clicked where UIA puts it, ends the window")

    def mismatch(self, what, want=None, got=None):
        """A mismatch is shown and remembered; the case goes on, so that one run shows them
        all."""
        print(f"{self.name}: UIA: {what}")
        if want is not None:
            print(f"  wanted:\n{want}  got:\n{got}")
        self.mismatches.append(what)

    def expect_tree(self, what, want):
        got = [""]

        def same():
            got[0] = self.uia_probe("tree")[1]
            return got[0] == want

        # A page picked a moment ago may still be coming in.
        try:
            wait_until(f"the tree of {what}", same, 10)
        except AssertionError:
            self.mismatch(f"the tree of {what} differs from its table", want, got[0])
        self.say(f"UIA tree of {what}: {got[0].count(chr(10))} elements")

    def rules(self, what):
        status, lines = self.uia_probe("rules")
        if status:
            self.mismatch(f"the rules fail on {what}: " +
                          " ".join(line for line in lines.split("\n") if line.startswith("FAIL")))
        self.say(f"rules on {what}: {lines.strip().split(chr(10))[-1]}")

    def expect_focus(self, window, what, want):
        """From the tab strip round to it again, one Tab at a time, each waiting for its event,
        so that a missing one shows where it is missing."""
        count = want.count("\n")
        out_path = os.path.join(self.tmp, "uia-focus")
        with open(out_path, "wb") as out:
            listener = self.prefix.start("uia_probe.exe focus", self.uia_probe_program(), "focus",
                                         str(count), "60", stdout=out)

            def lines():
                with open(out_path, "rb") as f:
                    return f.read().decode(errors="replace").replace("\r", "").split("\n")[:-1]

            wait_until("uia_probe.exe to listen to focus events",
                       lambda: lines()[:1] == ["listening"], 30)
            for seen in range(1, count + 1):
                self.keys(window, "Tab")
                try:
                    wait_until(f"focus change {seen} on {what}", lambda: len(lines()) > seen, 10)
                except AssertionError:
                    break
            listener.wait(70, "uia_probe.exe focus")
        got = "".join(f"{line}\n" for line in lines()[1:])
        if got != want:
            self.mismatch(f"the focus order on {what} differs from its table", want, got)
        self.say(f"UIA focus on {what}: {got.count(chr(10))} changes over a Tab cycle")

    def expect_description(self, when, want):
        """The results box's full description."""
        got = [""]

        def same():
            got[0] = self.uia_probe("description", "Memo_show")[1].rstrip("\n")
            return got[0] == want

        try:
            wait_until(f"the results box's description {when}", same, 10)
        except AssertionError:
            self.mismatch(f"the results box is described as '{got[0]}' {when}, not '{want}'")
        self.say(f"the results box is described as '{got[0]}' {when}")

    def expect_announcements(self, want, trace_path):
        got = []
        with open(trace_path, encoding="latin-1") as f:
            for line in f:
                found = ANNOUNCED.search(line)
                if found:
                    units = re.sub(r"\\([0-9a-fA-F]{4})", lambda u: chr(int(u.group(1), 16)),
                                   found.group(1))
                    got.append(units.encode("utf-16", "surrogatepass").decode("utf-16"))
        if got != want:
            self.mismatch("the announcements in the program's +uiautomation trace differ",
                          "".join(f"{t}\n" for t in want), "".join(f"{t}\n" for t in got))
        self.say(f"the program announced: {';'.join(got)}")
