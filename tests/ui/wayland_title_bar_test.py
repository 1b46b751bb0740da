"""The title bar that Qt draws for the window on Wayland never leaves it maximised.

Weston's headless back end has no input devices, so here Weston runs on its X11 back end, in a
private Xvfb that only Weston draws into; the window is a Wayland client of it with no DISPLAY,
started as in wayland_test.py, and Qt draws its title bar itself. The pointer is Weston's, moved
and clicked with xdotool. Each case starts its own window, clicks, and checks that the program
still runs, its client area is 465 x 325 over AT-SPI and its frame is where and as large as it
was. Which cases apply depends on Qt: tests/ui/CMakeLists.txt registers those that do."""

import os
import subprocess
import time

import harness
from wayland_test import CLIENT_SIZE, SOCKET, WAYLAND_PLUGIN, require_wayland_plugin

OUTPUT = (800, 600)  # Weston's output, an X window at the top left of the Xvfb screen
BACKGROUND = "#7f7f7f"
# A plain background, no panel and no animations, so that the screen shows the window alone.
WESTON_INI = f"""[shell]
background-color=0xff{BACKGROUND[1:]}
panel-position=none
animation=none
close-animation=none
startup-animation=none
"""
TITLE_BAR = 30  # the height of the title bar that Qt's Wayland plugin draws, on Qt 6.4 and 6.8
BUTTON_FROM_RIGHT = 40  # the middle of bradient's maximise button, from the frame's right edge


class TitleBar(harness.TestCase):
    ctest_prefix = "Wayland.TitleBar"

    @classmethod
    def setUpClass(cls):
        harness.Desktop.require(x=False)
        harness.require_programs({"weston": "weston", "Xvfb": "xvfb", "xdotool": "xdotool",
                                  "import": "imagemagick", "convert": "imagemagick"})
        require_wayland_plugin(cls.setting("qt_plugins"))
        harness.require_executable(cls.setting("tandrel"))
        cls.session = cls.desktop("wayland-title", x=False, accessibility=False)
        folder = cls.session.folder
        # Only Weston is shown the X server.
        cls.xvfb = cls.watch(cls.enterClassContext(harness.Xvfb(folder)))
        config = os.path.join(folder, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(WESTON_INI)
        weston = cls.enterClassContext(harness.Weston(
            folder, dict(os.environ, **cls.xvfb.environment), SOCKET, f"--width={OUTPUT[0]}",
            f"--height={OUTPUT[1]}", config=config, backend="x11-backend.so"))
        os.environ.update(weston.environment)
        cls.atspi = cls.session.bus.start_accessibility_bus()

    def frame(self):
        """The window's frame on Weston's output, as (x, y, width, height): the rows and the
        columns that are mostly not background, so that Weston's cursor, wherever it was left,
        is not taken for part of the window. None while there is none."""
        env = dict(os.environ, **self.xvfb.environment)
        shot = subprocess.run(["import", "-window", "root", "png:-"], env=env,
                              capture_output=True, check=True, timeout=10).stdout
        width, height = OUTPUT
        pixels = subprocess.run(
            ["convert", "png:-", "-crop", f"{width}x{height}+0+0", "+repage", "-depth", "8",
             "rgb:-"], input=shot, capture_output=True, check=True, timeout=10).stdout
        background = bytes.fromhex(BACKGROUND[1:])
        shown = [[pixels[i:i + 3] != background
                  for i in range(r * width * 3, (r + 1) * width * 3, 3)] for r in range(height)]
        rows = [r for r in range(height) if sum(shown[r]) > CLIENT_SIZE[0] // 2]
        columns = [c for c in range(width)
                   if sum(shown[r][c] for r in range(height)) > CLIENT_SIZE[1] // 2]
        if not rows or not columns:
            return None
        return columns[0], rows[0], columns[-1] + 1 - columns[0], rows[-1] + 1 - rows[0]

    def xdotool(self, *args):
        harness.run_bounded("xdotool " + " ".join(args), ["xdotool", *args], 10,
                            env=dict(os.environ, **self.xvfb.environment), check=True)

    def click_leaves_the_window_as_it_was(self, what, where, clicks, **variables):
        env = harness.window_environment(XDG_SESSION_TYPE="wayland", **variables)
        window = self.enterContext(harness.Window(
            self.atspi, [self.setting("tandrel")], self.session.folder, env))
        self.assertEqual(harness.loaded_plugins(window.pid, "platforms"), [WAYLAND_PLUGIN])
        # The pointer off the window; Weston's cursor stays drawn where it left the output.
        self.xdotool("mousemove", str(OUTPUT[0] + 10), str(OUTPUT[1] + 10))
        seen = [None]

        def drawn():
            # Twice the same, once the desktop's background is drawn around it.
            last, seen[0] = seen[0], self.frame()
            return seen[0] if seen[0] and seen[0] == last else None

        before = harness.until("the window drawn on the screen", drawn, 5, window.process,
                               step=0.2)
        x, y = where(*before)
        self.xdotool("mousemove", str(x), str(y), "click", "--repeat", str(clicks), "--delay",
                     "80", "1")
        self.xdotool("mousemove", str(OUTPUT[0] + 10), str(OUTPUT[1] + 10))
        # Not a wait for something: a maximise, and the window's way back or its end, follow
        # within a few round trips.
        time.sleep(1)
        self.assertIsNone(window.process.poll(), f"after {what} the program ended; it said: "
                          f"{window.process.said()}")
        size = window.root.get_size()
        self.assertEqual((size.x, size.y), CLIENT_SIZE, f"the client area after {what}")
        self.assertEqual(self.frame(), before, f"the frame after {what}")
        print(f"{what} at {x}, {y} left the {before[2]} x {before[3]} frame and the program as "
              f"they were")

    def test_double_click_leaves_the_window_as_it_was(self):
        self.click_leaves_the_window_as_it_was(
            "a double-click on the title bar", lambda x, y, w, h: (x + w // 4, y + TITLE_BAR // 2),
            2)

    def test_maximise_button_leaves_the_window_as_it_was(self):
        self.click_leaves_the_window_as_it_was(
            "a click on the title bar's maximise button",
            lambda x, y, w, h: (x + w - BUTTON_FROM_RIGHT, y + TITLE_BAR // 2), 1)

    def test_double_click_on_gnomes_title_bar_leaves_the_window_as_it_was(self):
        self.click_leaves_the_window_as_it_was(
            "a double-click on GNOME's title bar",
            lambda x, y, w, h: (x + w // 4, y + TITLE_BAR // 2), 2, XDG_CURRENT_DESKTOP="GNOME")
