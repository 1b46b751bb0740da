"""Where the real window first appears: its outer rectangle, the window manager's frame included,
centred on the desktop (one 1280 x 800 screen), under openbox and with no window manager at all,
and it does not move once it is shown; under a window manager that tells the frame late, where it
ends up. Each case has an X server of its own."""

import os
import subprocess
import time

import harness
from harness.x11window import client, xwininfo
from harness.x11window import off_centre as off_centre_of

SCREEN = (1280, 800)


class Placement(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.Desktop.require(window_manager=True, accessibility=False)
        harness.require_programs({"xdotool": "xdotool", "xwininfo": "x11-utils"})
        harness.require_executable(cls.setting("tandrel"))

    def start(self, session, scale=1):
        """The window started on the session's display: (the process, its X window)."""
        app = harness.Process("window", [self.setting("tandrel")], session.folder,
                              env=dict(os.environ, QT_QPA_PLATFORM="xcb",
                                       QT_SCALE_FACTOR=str(scale)))
        self.addCleanup(app.stop)

        def found():
            return subprocess.run(["xdotool", "search", "--all", "--pid", str(app.pid),
                                   "--classname", "^tandrel$"], capture_output=True, text=True,
                                  timeout=10).stdout.split()

        window = harness.until("the window on the screen", found, 10, app)[0]
        harness.until("the window viewable", lambda: "IsViewable" in xwininfo(window), 10, app)
        return app, window

    @staticmethod
    def off_centre(window, frame_extents_told=True):
        """How far the frame (the client area alone where frame_extents_told is false) is off
        the centre of the screen: (x, y)."""
        return off_centre_of(window, SCREEN, frame_extents_told)

    def check_centred(self, window_manager, scale):
        session = self.case_desktop("placement", window_manager=window_manager,
                                    accessibility=False)
        app, window = self.start(session, scale)
        first = client(window)
        # Not a wait for something: the time in which a late move would show.
        time.sleep(0.5)
        last = client(window)
        self.assertEqual(first, last, "the window moved after it was shown")
        # To the screen pixel at every scale: the halves are those of the sizes on the screen,
        # whatever Qt's scaled coordinates can name.
        self.assertEqual(self.off_centre(window), (0, 0), "the frame off the centre by")

    def check_under_a_late_window_manager(self, answer, frame_centred):
        """Under a stand-in that says it answers frame-extent requests, answers after `answer`
        milliseconds or never, and draws no frame: whether the frame it tells ends up centred, or
        the client area."""
        session = self.case_desktop("placement", accessibility=False)
        manager = harness.Process("frame_request_wm", [self.setting("frame_request_wm"), answer],
                                  session.folder)
        self.addCleanup(manager.stop)
        harness.until("the stand-in window manager ready", lambda: "ready" in manager.said(), 10,
                      manager)
        app, window = self.start(session)
        if frame_centred:
            harness.until("the frame centred", lambda: self.off_centre(window) == (0, 0), 10, app)
        # Not a wait for something: past the latest answer, and past the time in which the window
        # would still act on one.
        time.sleep(3)
        self.assertEqual(self.off_centre(window, frame_centred), (0, 0))

    def test_window_centred_when_the_frame_is_never_told(self):
        self.check_under_a_late_window_manager("never", False)

    def test_frame_centred_when_told_after_the_window_is_up(self):
        self.check_under_a_late_window_manager("300", True)

    def test_window_stays_when_the_frame_is_told_seconds_later(self):
        self.check_under_a_late_window_manager("2500", False)

    def test_frame_centred_under_openbox(self):
        self.check_centred(True, 1)

    def test_frame_centred_under_openbox_at_scale_two(self):
        self.check_centred(True, 2)

    def test_frame_centred_under_openbox_at_scale_one_and_a_half(self):
        self.check_centred(True, 1.5)

    def test_frame_centred_under_openbox_at_scale_one_and_a_quarter(self):
        self.check_centred(True, 1.25)

    def test_window_centred_without_a_window_manager(self):
        self.check_centred(False, 1)

    def test_window_centred_without_a_window_manager_at_scale_two(self):
        self.check_centred(False, 2)

    def test_window_centred_without_a_window_manager_at_scale_one_and_a_half(self):
        self.check_centred(False, 1.5)
