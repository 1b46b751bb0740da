"""The real window under the desktops Debian's users run: the window managers of GNOME, KDE and
Xfce (mutter, kwin_x11, xfwm4) each on a private 1280 x 800 Xvfb, and the X11 window on the
Xwayland of mutter and KWin, each headless on a 1024 x 768 virtual monitor. The window starts the
moment the window manager has named itself, while it is still starting, as a window started with
the session is; mutter 43 then answers the frame request late, and KWin never answers it.

One case for each desktop, with the desktop of its own and one window: where the frame is, frame
included, against the rule (half the screen less half the frame, each half rounded down), whether
it stays there, whether the window manager allows a maximise, and whether a maximise from its
side (wmctrl's request, a double-click on its title bar) changes the window or ends it."""

import os
import subprocess
import time

import harness
from harness.x11window import (allowed_actions, client, frame, frame_extents, off_centre,
                               xprop, xwininfo)

from harness.desktops import WAYLAND_SCREEN, WaylandCompositor, require_compositor

XVFB_SCREEN = (1280, 800)
CLIENT_SIZE = (465, 325)
# Past the second in which the window still acts on a late frame; the time a maximise takes to
# show.
LATE_ANSWER, MAXIMISE = 1.5, 1


class OnX11:
    """The cases, made a harness.TestCase for each desktop below by a start_desktop() that makes
    the desktop and returns the size of its screen."""

    @classmethod
    def setUpClass(cls):
        cls.require_desktop()
        harness.require_programs({"xdotool": "xdotool", "xwininfo": "x11-utils",
                                  "wmctrl": "wmctrl"})
        harness.require_executable(cls.setting("tandrel"))

    def setUp(self):
        self.screen = self.start_desktop()
        self.app = harness.Process("window", [self.setting("tandrel")], self.session.folder,
                                   env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
        self.addCleanup(self.app.stop)

        def found():
            return subprocess.run(["xdotool", "search", "--all", "--pid", str(self.app.pid),
                                   "--classname", "^tandrel$"], capture_output=True, text=True,
                                  timeout=10).stdout.split()

        self.window = harness.until("the window on the screen", found, 10, self.app)[0]
        harness.until("the window viewable",
                      lambda: "IsViewable" in xwininfo(self.window), 10,
                      self.app)
        # A window manager sets the frame's extents when it frames the window.
        harness.until("the window manager telling the frame it drew",
                      lambda: frame_extents(self.window) != (0, 0, 0, 0), 10, self.app)

    def test_placed_by_the_rule_and_never_maximised(self):
        # One window for all that a desktop shows of it, as each start costs the desktop's.
        harness.until("the frame placed by the rule",
                      lambda: off_centre(self.window, self.screen) == (0, 0), 5, self.app)
        placed = client(self.window)
        # Not a wait for something: the time in which a late answer would still move it.
        time.sleep(LATE_ANSWER)
        self.assertEqual(client(self.window), placed, "the window moved once it was placed")
        self.assertEqual(placed[2:], CLIENT_SIZE)

        actions = allowed_actions(self.window)
        self.assertIn("MOVE", actions)
        self.assertFalse({"MAXIMIZE_HORZ", "MAXIMIZE_VERT"} & set(actions),
                         f"maximise allowed: {actions}")
        harness.run_bounded("wmctrl", ["wmctrl", "-i", "-r", self.window, "-b",
                                       "add,maximized_vert,maximized_horz"], 10, check=True)
        x, y, width, _ = frame(self.window)
        top = frame_extents(self.window)[2]
        # Off the title's middle, where the text is, and clear of the buttons at either end.
        harness.run_bounded("xdotool", ["xdotool", "mousemove", str(x + width // 3),
                                        str(y + top // 2), "click", "--repeat", "2",
                                        "--delay", "80", "1"], 10, check=True)
        # Not a wait for something: the time in which a maximise would show.
        time.sleep(MAXIMISE)
        self.assertIsNone(self.app.poll(), "the window ended after a maximise")
        self.assertEqual(client(self.window), placed, "a maximise moved or resized the window")
        self.assertNotIn("MAXIMIZED", xprop(self.window, "_NET_WM_STATE"))


class UnderX11WindowManager(OnX11):
    window_manager = None

    @classmethod
    def require_desktop(cls):
        harness.Desktop.require(window_manager=cls.window_manager, accessibility=False)

    def start_desktop(self):
        self.session = self.case_desktop(self.window_manager, window_manager=self.window_manager,
                                         home=True, accessibility=False)
        return XVFB_SCREEN


class OnXwayland(OnX11):
    compositor = None

    @classmethod
    def require_desktop(cls):
        harness.Desktop.require(x=False, accessibility=False)
        require_compositor(cls.compositor)

    def start_desktop(self):
        self.session = self.case_desktop(self.compositor, x=False, home=True,
                                         accessibility=False)
        compositor = WaylandCompositor(self.compositor, self.session.folder, os.environ,
                                       "wayland-tandrel")
        self.enterContext(compositor)
        # The window as an X11 client, as Qt's xcb platform runs it on a Wayland desktop.
        os.environ.update(compositor.environment)
        os.environ.pop("WAYLAND_DISPLAY")
        return WAYLAND_SCREEN


class MutterX11(UnderX11WindowManager, harness.TestCase):
    ctest_prefix = "Desktop.MutterX11"
    window_manager = "mutter"


class KWinX11(UnderX11WindowManager, harness.TestCase):
    ctest_prefix = "Desktop.KWinX11"
    window_manager = "kwin_x11"


class Xfwm4(UnderX11WindowManager, harness.TestCase):
    ctest_prefix = "Desktop.Xfwm4"
    window_manager = "xfwm4"


class MutterXwayland(OnXwayland, harness.TestCase):
    ctest_prefix = "Desktop.MutterXwayland"
    compositor = "mutter"


class KWinXwayland(OnXwayland, harness.TestCase):
    ctest_prefix = "Desktop.KWinXwayland"
    compositor = "kwin_wayland"
