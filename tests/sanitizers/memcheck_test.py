"""Memcheck over a short session with the real window under a private Xvfb, driven from the
keyboard and mouse as a person would: Tab into the key box, type 大卡, Enter, Shift+Tab and Right to
the next page, then a click on 退出. Fails on any invalid access or use of uninitialised memory, on a
block definitely lost, or when the program does not end with exit code 0. Findings inside system
libraries are suppressed in valgrind.supp beside this file, each with its reason.

The session has a bus of its own, as on any desktop, and memcheck stays silent about forked
children: a fork inside a system library is not our program, and a forked copy that exits without
freeing what lived on threads that did not survive the fork is no leak of ours. The parent, which
is all of our code, is still checked in full."""

import os
import re
import subprocess

import harness
from harness import lines, until

KEY_BOX = "输入查询内容(如:苹果):"
# Valgrind makes every step slow; the bounds only cover that.
SLOW = 120


def xdotool(*args):
    harness.run_bounded("xdotool " + " ".join(args), ["xdotool", *args], 30, check=True)


class Memcheck(harness.TestCase):
    def test_session_with_the_window_is_clean(self):
        harness.Desktop.require()
        harness.require_programs({"valgrind": "valgrind", "xdotool": "xdotool"})
        tandrel = self.setting("tandrel")
        harness.require_executable(tandrel)
        expected = subprocess.run([self.setting("tandrel_lookup"), "大卡"], capture_output=True,
                                  text=True, check=True).stdout.splitlines()
        desktop = self.case_desktop("memcheck")
        log = os.path.join(desktop.folder, "memcheck.log")
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valgrind.supp")
        window = self.enterContext(harness.Window(desktop.atspi, [
            "valgrind", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
            "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
            "--child-silent-after-fork=yes", f"--suppressions={suppressions}",
            "--gen-suppressions=all", "--num-callers=40", f"--log-file={log}", tandrel],
            desktop.folder, harness.window_environment(QT_QPA_PLATFORM="xcb"), timeout=SLOW))
        Atspi = desktop.atspi

        def shown(role, name):
            found = [n for n in harness.walk(window.root) if harness.role(n) == role
                     and n.get_name() == name
                     and n.get_state_set().contains(Atspi.StateType.SHOWING)]
            return found[0] if len(found) == 1 else None

        def wait(what, probe):
            return until(what, probe, SLOW, window.process)

        # No window manager: the window gets the keyboard from xdotool.
        ids = wait("the window on the X server", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(window.pid)],
            capture_output=True, text=True).stdout.split())
        xdotool("windowfocus", "--sync", ids[0])
        xdotool("key", "Tab")
        key = window.node("text", KEY_BOX)
        wait("Tab into the key box",
             lambda: key.get_state_set().contains(Atspi.StateType.FOCUSED))
        # A character typed as a remapped keysym must be read before xdotool restores the key
        # map, so each goes in while the window is idle and is seen there before the next.
        typed = ""
        for c in "大卡":
            xdotool("type", "--delay", "1000", c)
            typed += c
            wait(f"the key box holding {typed}", lambda: harness.text(key) == typed)
        xdotool("key", "Return")
        results = window.node("text", "查询结果")
        wait(f"the {len(expected)} lines for 大卡", lambda: lines(results) == expected)
        # From the key box back to the tab strip, and on to the next page.
        xdotool("key", "shift+Tab", "Right")
        wait("the notes page", lambda: shown("text", "相关常识"))
        leave = wait("the 退出 button", lambda: shown("button", "退出"))
        box = leave.get_extents(Atspi.CoordType.SCREEN)
        xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                "click", "1")
        status = window.process.wait(SLOW)

        with open(log, encoding="utf-8", errors="replace") as f:
            said = f.read()
        print("\n".join(line for line in said.splitlines()
                        if re.search(r"ERROR SUMMARY|definitely lost|indirectly lost|suppressed:",
                                     line)))
        findings = re.findall(r"(?m)^==\d+== (?:Invalid (?:read|write|free)|Mismatched free|"
                              r".*uninitialised|.*unaddressable|.*definitely lost: [1-9]).*$", said)
        self.assertEqual(findings, [], said[-6000:])
        self.assertEqual(status, 0, f"exit status {status} (99: valgrind found errors)")
