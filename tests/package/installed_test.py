"""The installed Debian package, as its user meets it: tandrel-lookup answers from any folder with
a bare environment, and the installed window comes up on a private Xvfb, is read over AT-SPI as a
screen reader reads it, answers a query with the lines tandrel-lookup gives, and carries the
window class its launcher entry expects. Run by autopkgtest (debian/tests/control) against the
programs in /usr/bin, never against a build."""

import glob
import os
import subprocess

import harness
from harness import lines, press, until

BIN = "/usr/bin"
KEY = "苹果"
# The key box is read by its buddy label's text.
KEY_BOX = "输入查询内容(如:苹果):"


def lookup(*args):
    """tandrel-lookup run from / with nothing of the caller's environment but a UTF-8 locale."""
    return subprocess.run([os.path.join(BIN, "tandrel-lookup"), *args], cwd="/",
                          env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"},
                          capture_output=True, text=True, timeout=30)


class InstalledPackage(harness.TestCase):
    def test_lookup_answers_from_any_folder(self):
        found = lookup(KEY)
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertEqual(len(found.stdout.splitlines()), 17)
        self.assertTrue(all(KEY in line for line in found.stdout.splitlines()), found.stdout)
        for args, status in ((("",), 1), ((), 2), ((KEY, KEY), 2)):
            with self.subTest(args=args):
                result = lookup(*args)
                self.assertEqual(result.returncode, status, result.stderr)
                # The no-match notice is one line on standard output; wrong use, one on error.
                self.assertEqual(len((result.stdout if status == 1 else result.stderr)
                                     .splitlines()), 1)
                if status == 2:
                    self.assertEqual(result.stdout, "")

    def start_window(self):
        harness.Desktop.require()
        harness.require_executable(os.path.join(BIN, "tandrel"))
        desktop = self.case_desktop("installed", home=True)
        window = self.enterContext(harness.Window(
            desktop.atspi, [os.path.join(BIN, "tandrel")], desktop.folder,
            harness.window_environment(QT_QPA_PLATFORM="xcb")))
        return desktop, window

    def test_window_answers_a_query_as_the_lookup_does(self):
        desktop, window = self.start_window()
        window.node("text", KEY_BOX).set_text_contents(KEY)
        press(window.node("button", "查询"))
        results = window.node("text", "查询结果")
        expected = lookup(KEY).stdout.splitlines()
        shown = until("the query's lines in the results box",
                      lambda: lines(results) if lines(results) == expected else None, 10,
                      window.process)
        self.assertEqual(shown, expected)

    def test_window_carries_the_class_its_launcher_expects(self):
        # On X11 a desktop pairs a window with its launcher entry by WM_CLASS.
        harness.require_programs({"xprop": "x11-utils", "xdotool": "xdotool"})
        entries = [f for f in subprocess.run(["dpkg-query", "-L", "tandrel"], capture_output=True,
                                             text=True, check=True).stdout.splitlines()
                   if f.startswith("/usr/share/applications/") and f.endswith(".desktop")]
        self.assertEqual(len(entries), 1, f"launcher entries: {entries}")
        with open(entries[0], encoding="utf-8") as f:
            entry = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.assertTrue(glob.glob(f"/usr/share/icons/hicolor/*/apps/{entry['Icon']}.*"),
                        f"no installed icon {entry['Icon']}")
        desktop, window = self.start_window()
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(window.pid)],
                             capture_output=True, text=True).stdout.split()
        self.assertTrue(ids, "no visible X window of the program")
        wm_class = subprocess.run(["xprop", "-id", ids[0], "WM_CLASS"], capture_output=True,
                                  text=True, check=True).stdout
        self.assertTrue(wm_class.rstrip().endswith(f'"{entry["StartupWMClass"]}"'), wm_class)
