"""The window tests (tests/ui/window_test.cpp) again, as GNOME's desktop runs a Qt program:
through Qt's GTK platform theme, which brings the desktop's keys and palette, on a private Xvfb
with a window manager (openbox) to make the window active."""

import os

import harness


class WindowUnderGtkTheme(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.Desktop.require(window_manager=True, accessibility=False)
        harness.require_file(os.path.join(cls.setting("qt_plugins"), "platformthemes",
                                          "libqgtk3.so"), "qt6-gtk-platformtheme")
        harness.require_executable(cls.setting("window_tests"))
        cls.session = cls.desktop("gtk", window_manager=True, accessibility=False)

    def test_all_window_tests(self):
        done = harness.run_bounded(
            "the window tests", [self.setting("window_tests")], 100,
            env=dict(os.environ, QT_QPA_PLATFORM="xcb", QT_QPA_PLATFORMTHEME="gtk3"),
            capture_output=True, text=True)
        print(done.stdout, done.stderr)
        self.assertEqual(done.returncode, 0, "the window tests' exit code")
