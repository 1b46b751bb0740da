"""The tests built as Windows programs, under Wine."""

from wine_case import WineCase


class WindowsPrograms(WineCase):
    ctest_prefix = "WineWindowsPrograms"

    def test_windows_tests(self):
        """The tests built as Windows programs pass under Wine: those that need no Qt, and the
        window following Windows' high-contrast switch, shown on this case's X server. They
        are the Windows build's tests without the label wine, run by their emulator, wine, in
        this case's prefix."""
        # ctest bounds each test that has no bound of its own; the whole run is bounded too.
        done = self.prefix.call("ctest -LE wine", [
            "ctest", "--test-dir", self.setting("build_dir"), "-LE", "wine", "--timeout", "120",
            "--output-on-failure", "--no-tests=error"], 600, stdout=None, stderr=None)
        self.assertEqual(done.returncode, 0, "the Windows tests")
