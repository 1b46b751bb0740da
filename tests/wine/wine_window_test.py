"""The window from the zip under Wine, driven by keys as a person drives it. Each case starts
the window itself: it opens with the focus on its tab strip."""

import os
import subprocess
import time

from harness import until as wait_until
from wine_case import WineCase

# To the results box from the tab strip, where the window opens: Tab enters the key box, where
# Ctrl+V pastes the key and Enter runs the query; two more Tabs reach the results box, whose
# lines are read back by selecting all and copying.
QUERY_AND_COPY = ("Tab", "ctrl+v", "Return", "Tab", "Tab", "ctrl+a", "ctrl+c")


class WindowFromZip(WineCase):
    ctest_prefix = "WineWindow"

    def setUp(self):
        super().setUp()
        self.exe = os.path.join(self.app, "tandrel.exe")

    def query_apple(self, window, when=""):
        """Runs a query for 苹果 (pasted: xdotool's typing of Chinese does not reach a Wine
        window intact) and waits until the results box lists what the Linux build prints."""
        want = self.linux_lookup("苹果").decode().split("\n")
        want = [line for line in want if line]
        self.put_clipboard("苹果")
        self.keys(window, *QUERY_AND_COPY)
        shown = []

        def copied():
            shown[:] = self.clipboard_lines()
            return shown == want

        try:
            wait_until(f"the 17 lines for 苹果 in the results box{when}", copied, 30)
        except AssertionError:
            self.assertEqual(shown, want, f"the results box{when} does not list the lines for 苹果")

    def test_window_query_and_clipboard(self):
        """The zip's window comes up; 苹果 pasted into the key box and run with Enter lists its
        17 lines."""
        started = time.monotonic()
        _, window = self.start_window(self.exe, "tandrel.exe from the zip")
        x, y, width, height = self.geometry(window)
        self.say(f"window {window} titled {self.product} is up after "
                 f"{time.monotonic() - started:.1f} s: {width}x{height}+{x}+{y}")
        self.query_apple(window)
        shot = os.path.join(self.dist, "wine-window.png")
        self.shot(window, shot)
        self.say(f"query 苹果 pasted and run with Enter: the results box lists the 17 lines; {shot}")

    def test_second_start(self):
        """A second start ends at once, quietly, and leaves one window (the named mutex)."""
        self.start_window(self.exe, "the first tandrel.exe")
        done = self.prefix.wine("a second tandrel.exe", self.exe)
        self.assertEqual(done.returncode, 0, "a second tandrel.exe: exit code")
        wait_until("one window after a second start ended", lambda: self.count_windows() == 1, 10)
        self.say("a second tandrel.exe exited 0 with one window left")

    def test_links_open_addresses(self):
        """更新 and 正品行货 hand their exact addresses to the system's opener; a click on
        更多免费小工具 hands over its page once, and so does a double-click."""
        _, window = self.start_window(self.exe, "tandrel.exe from the zip")
        b = self.setting
        # From the tab strip past the key box, 查询 and the results box.
        self.expect_opened(window, "更新", f"{b('maker_site')}/?qq={b('product_word')}"
                           f"{b('version_text')}", "Tab", "Tab", "Tab", "Tab", "space")
        # From 更新, past 退出 and the version field.
        self.expect_opened(window, "正品行货", b('shop_link'), "Tab", "Tab", "Tab", "space")
        # The label takes no focus, so the mouse goes to its middle, where UIA puts it; the
        # focus stays where it is.
        page = f"{b('maker_site')}/XiaZai/?cls=12&qq={b('product_word')}{b('version_text')}"
        for clicks, what in ((1, "a click"), (2, "a double-click")):
            self.opener.clear()
            self.click("更多免费小工具", clicks)
            self.opener.wait_for_call(f"{what} on 更多免费小工具 to hand an address to the opener",
                                      10)
            # Both presses are handled within 80 ms of each other: an open for the second would
            # be in well before this, and the pause parts this double-click from the next click.
            time.sleep(2)
            self.assertEqual(self.opener.calls(), [page], f"what {what} on 更多免费小工具 opened")
            self.say(f"{what} on 更多免费小工具 hands over {page}, once")

    def expect_opened(self, window, what, address, *keys):
        self.opener.clear()
        self.keys(window, *keys)
        self.opener.wait_for_call(f"{what} to hand an address to the opener", 10)
        self.assertEqual(self.opener.calls(), [address], f"what {what} opened")
        self.say(f"{what} hands over {address}")

    def test_quit_button(self):
        """退出 ends the window with exit code 0."""
        started, window = self.start_window(self.exe, "tandrel.exe from the zip")
        # Back from the tab strip past 正品行货 and the version field.
        self.keys(window, "shift+Tab", "shift+Tab", "shift+Tab", "space")
        self.assertEqual(started.wait(30, "退出"), 0, "tandrel.exe's exit code after 退出")
        self.say("退出 ends it with exit code 0")

    def test_window_looks(self):
        """The zip's window at 96, 120 and 144 dpi (Windows' 100, 125 and 150 %), each after a
        query for 苹果, shot to dist/wine-window-DPI.png: to be looked at, and compared from one
        Qt release to the next. Each opens with its frame centred on the desktop to the pixel, and
        each size follows the scale within 2 %. Then once more at 96 dpi with Wine presenting
        itself as Windows 11, where Qt 6.8 picks its Windows 11 style: the skin keeps its look
        there, pixel for pixel (dist/wine-window-96-win11.png)."""
        sizes = {}
        for dpi in (96, 120, 144):
            shot = os.path.join(self.dist, f"wine-window-{dpi}.png")
            sizes[dpi] = self.shoot_window(dpi, shot)
            (w96, h96), (w, h) = sizes[96], sizes[dpi]
            f = dpi / 96
            self.assertTrue(w96 * f * 0.98 <= w <= w96 * f * 1.02 and
                            h96 * f * 0.98 <= h <= h96 * f * 1.02,
                            f"the window is {w}x{h} at {dpi} dpi, against {w96}x{h96} at 96 dpi")
            self.say(f"{dpi} dpi: the window is {w}x{h}; {shot}")
        self.prefix.windows_version("win11")
        win11 = os.path.join(self.dist, "wine-window-96-win11.png")
        self.shoot_window(96, win11)
        differing = self.differing(os.path.join(self.dist, "wine-window-96.png"), win11)
        self.assertEqual(differing, "0", "pixels in which the window as Windows 11 differs from "
                         "Windows 10's (wine-window-96-win11.png)")
        self.say("as Windows 11 the window is the same, pixel for pixel")

    def differing(self, a, b):
        done = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                              text=True, timeout=60)
        return done.stderr.strip()

    def shoot_window(self, dpi, out):
        """The window at dpi after a query for 苹果, the focus on 查询, shot to out once it has
        stopped changing; returns its size."""
        self.prefix.reg_add("HKCU\\Control Panel\\Desktop", "LogPixels", dpi, "REG_DWORD")
        # Wine 10 takes the dpi when its server starts (Wine 8 when each program does), so the
        # next program starts a new one.
        self.prefix.idle(f"setting {dpi} dpi")
        started, window = self.start_window(self.exe, f"tandrel.exe at {dpi} dpi")
        # The frame is Windows' own, which Wine without a window manager does not draw: its
        # place comes from Windows. Centred by the halves of the desktop's and the frame's
        # sizes in screen pixels.
        status, said = self.uia_probe("place")
        if status != 0:
            self.fail_at(f"uia_probe.exe place at {dpi} dpi", said)
        x, y, width, height, desktop_width, desktop_height = (int(n) for n in said.split())
        self.assertEqual((x, y), (desktop_width // 2 - width // 2,
                                  desktop_height // 2 - height // 2),
                         f"the {width}x{height} frame's place at {dpi} dpi")
        self.say(f"{dpi} dpi: the {width}x{height} frame at {x},{y}")
        self.query_apple(window, f" at {dpi} dpi")
        # Ctrl+Home (nothing selected) and back to 查询, where no caret blinks to make two shots
        # differ.
        self.keys(window, "ctrl+Home", "shift+Tab")
        size = self.geometry(window)[2:]
        before = os.path.join(self.tmp, "shot-before.png")
        after = os.path.join(self.tmp, "shot-after.png")
        self.shot(window, before)

        def same_again():
            time.sleep(0.2)
            self.shot(window, after)
            if self.differing(before, after) == "0":
                return True
            os.replace(after, before)
            return False

        wait_until(f"the window at {dpi} dpi to stop changing", same_again, 10)
        os.replace(after, out)
        if self.prefix.wine(f"taskkill at {dpi} dpi", "taskkill", "/im", "tandrel.exe").returncode:
            self.fail_at(f"taskkill at {dpi} dpi", "taskkill did not reach the window")
        started.wait(30, f"the close at {dpi} dpi")
        return size
