"""What every Wine case stands on: the build it checks, a prefix and an X server of its own,
the recording opener, and the X tools that drive the window and setup's boxes.

A case starts from a copy of a prefix that a fixture case made (wine_fixtures_test.py: a fresh
prefix, or one with the installed copy in it), on an X server of its own with no window manager,
and ends every program of its prefix when it is done: nothing it sees was left by another case,
so the cases run in any order and side by side. The build's names and paths are the harness's
settings (tests/CMakeLists.txt).
"""

import os
import shutil
import subprocess

import harness
from harness import Xvfb, cannot_run, require_programs, screenshot, utf8_locale, wine
from harness import until as wait_until

TOOLS = {"wine": "wine", "wineserver": "wine", "Xvfb": "xvfb", "xdotool": "xdotool",
         "xclip": "xclip", "import": "imagemagick", "compare": "imagemagick"}


class WineCase(harness.TestCase):
    """The base of the Wine cases. template says which fixture's prefix a case starts from:
    "prefix" or "installed" (tests/wine/CMakeLists.txt makes each case need that fixture)."""

    template = "prefix"

    @classmethod
    def setUpClass(cls):
        require_programs(TOOLS)
        cls.product = cls.setting("product_name")
        cls.work = cls.setting("wine_work")
        cls.dist = cls.setting("dist_dir")
        # Another build's zip, to compare, say, the looks of two Qt releases under one Wine; the
        # installer's cases still use this build's setup.
        cls.zip = os.environ.get("TANDREL_WINE_ZIP") or cls.setting("zip")
        # The zip, as the fixture unpacked it, and the files it holds.
        cls.app = os.path.join(cls.work, "zip", cls.product)
        cls.zipped = os.path.join(cls.work, "zip", "files.txt")

    def setUp(self):
        self.name = type(self).ctest_name(self._testMethodName)
        self.tmp = os.path.join(self.work, "cases", self.name)
        shutil.rmtree(self.tmp, ignore_errors=True)
        os.makedirs(self.tmp)
        template = os.path.join(self.work, self.template, "prefix")
        if not os.path.isdir(template):
            raise AssertionError(f"no prefix {template}: its fixture did not run")
        self.x = self.watch(self.enterContext(Xvfb(self.tmp)))
        self.env = dict(os.environ, **self.x.environment, **utf8_locale())
        # First on PATH before Wine starts, so that winebrowser hands every address to it.
        self.opener = harness.RecordingOpener(self.tmp)
        self.prefix = wine.copy(template, os.path.join(self.tmp, "prefix"), self.name,
                                self.x.environment,
                                {"PATH": self.opener.path(), **utf8_locale()})
        self.addCleanup(self._end)
        # Where setup installs by default, its shortcut and its uninstall entry, named after the
        # product.
        self.dir = self.prefix.drive_c("Program Files", self.product)
        self.dir_win = f"C:\\Program Files\\{self.product}"
        self.link = self.prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu",
                                        "Programs", f"{self.product}.lnk")
        self.key = f"{wine.UNINSTALL_KEY}\\{self.product}"
        self.setup = self.setting("setup")

    def _end(self):
        self.prefix.end()
        # A failed case's folder stays, its prefix as the failure left it.
        if self.context is not None and not self.context.failed:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def say(self, what):
        print(f"{self.name}: {what}", flush=True)

    def fail_at(self, step, why):
        self.prefix.fail(step, why)

    # --- X ----------------------------------------------------------------------------------
    def x_run(self, *command, bound=10, **kwargs):
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        try:
            return subprocess.run(command, env=self.env, timeout=bound, **kwargs)
        except subprocess.TimeoutExpired:
            self.fail_at(" ".join(command[:2]), f"no end within {bound} s")

    def xdotool(self, *args):
        return self.x_run("xdotool", *args).stdout.decode(errors="replace")

    def windows_named(self, pattern):
        return self.xdotool("search", "--onlyvisible", "--name", pattern).split()

    def shown_window(self):
        """The shown top-level titled with the product's name, or None."""
        found = self.windows_named(f"^{self.product}$")
        return found[0] if found else None

    def count_windows(self):
        return len(self.windows_named(f"^{self.product}$"))

    def setup_box(self, other=None):
        """A shown window of setup other than other: setup's windows are captioned with the
        product's name, a blank and more."""
        found = [w for w in self.windows_named(f"^{self.product} .") if w != other]
        return found[0] if found else None

    def window_gone(self, window):
        return self.x_run("xdotool", "getwindowname", window).returncode != 0

    def painted(self, window):
        """More than a background colour shows where window is."""
        done = self.x_run("import", "-silent", "-window", window, "-format", "%k", "info:",
                          bound=30)
        return done.returncode == 0 and int(done.stdout or b"0") > 2

    def look(self, window):
        """A signature of what window shows."""
        done = self.x_run("import", "-silent", "-window", window, "-format", "%#", "info:",
                          bound=30)
        return done.stdout.decode() if done.returncode == 0 else ""

    def geometry(self, window):
        """x, y, width and height of window on the screen."""
        values = dict(line.split("=", 1) for line in
                      self.xdotool("getwindowgeometry", "--shell", window).split())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def keys(self, window, *keys):
        """Gives window the keyboard, then presses keys in turn. The window is driven by keys
        along its tab order (tests/ui/window_test.cpp): it opens with the focus on the tab
        strip, then come the key box, 查询, the results box, 更新, 退出, the version field,
        正品行货 and the tab strip again. Wine windows are not on the accessibility bus."""
        self.x_run("xdotool", "windowfocus", "--sync", window)
        self.x_run("xdotool", "key", *keys)

    def uia_probe_program(self):
        """The path of uia_probe.exe, which a build whose MinGW-w64 lacks UI Automation's client
        interfaces (Debian 12's) does not have: a case that needs it cannot run there."""
        probe = self.setting("uia_probe")
        if probe == "-":
            cannot_run("uia_probe.exe is not built: this MinGW-w64's headers declare no UI "
                       "Automation client (Debian 13's MinGW-w64 12 does)")
        return probe

    def uia_probe(self, *args, bound=60, env=None):
        """uia_probe.exe (tests/ui/windows/uia_probe.cpp), a UI Automation client, with args: its
        exit code and its lines, without Wine's CRs."""
        done = self.prefix.wine(f"uia_probe.exe {' '.join(args)}", self.uia_probe_program(), *args,
                                bound=bound, env=env)
        return done.returncode, done.stdout.decode(errors="replace").replace("\r", "")

    def click(self, name, clicks=1):
        """Clicks the middle of the one element named name, where UI Automation puts it on the
        screen (Wine's screen is the X server's, point for point)."""
        status, point = self.uia_probe("centre", name)
        if status:
            self.fail_at(f"uia_probe.exe centre {name}", f"UIA finds no one element named {name}: "
                         f"{point}")
        self.x_run("xdotool", "mousemove", *point.split(), "click", "--repeat", str(clicks),
                   "--delay", "80", "1")

    def shot(self, window, path):
        """What the screen shows of window, to path."""
        x, y, width, height = self.geometry(window)
        if self.x_run("import", "-silent", "-window", "root", "-crop",
                      f"{width}x{height}+{x}+{y}", "+repage", path, bound=30).returncode:
            self.fail_at(f"screenshot {os.path.basename(path)}", "import failed")

    def shot_screen(self, name):
        """The whole screen, to dist/name.png, to be looked at."""
        path, why = screenshot(self.x, self.dist, name)
        if path is None:
            self.fail_at(f"screenshot {name}", why)

    # --- the clipboard, the opener ----------------------------------------------------------
    def put_clipboard(self, text):
        # xclip stays behind to serve the selection: nothing of it is read.
        self.x_run("xclip", "-selection", "clipboard", input=text.encode(),
                   stdout=subprocess.DEVNULL)

    def clipboard_lines(self):
        """The clipboard's text as lines, without Wine's CR and without empty lines."""
        done = self.x_run("xclip", "-o", "-selection", "clipboard")
        text = done.stdout.decode(errors="replace").replace("\r", "")
        return [line for line in text.split("\n") if line]


    # --- the Linux lookup, the zip's files, the installed copy ---------------------------------
    def linux_lookup(self, *keys):
        """What the Linux build prints for keys: what the Windows one must print, byte for byte."""
        lookup = self.setting("linux_lookup")
        if not os.access(lookup, os.X_OK):
            cannot_run(f"no Linux build of the lookup at {lookup} (cmake --build build "
                       "--target tandrel-lookup)")
        return subprocess.run([lookup, *keys], capture_output=True, timeout=30).stdout

    def zip_files(self):
        with open(self.zipped, encoding="utf-8") as f:
            return f.read().split("\n")[:-1]

    def files_in(self, folder, but="Uninstall.exe"):
        """The files under folder as ./relative paths, sorted, but the one named but."""
        found = []
        for root, _, files in os.walk(folder):
            for name in files:
                if name != but:
                    found.append("./" + os.path.relpath(os.path.join(root, name), folder))
        return sorted(found)

    def sums(self, folder):
        return subprocess.run(f"cd '{folder}' && find . -type f -print0 | sort -z | "
                              "xargs -0 sha256sum", shell=True, capture_output=True,
                              timeout=60).stdout

    def entry(self, *args):
        """The uninstall entry (reg query of it with args), or None when there is none."""
        return self.prefix.reg_query(self.key, *args)

    def start_window(self, exe, step):
        """Starts exe (a tandrel.exe) and returns it and its window, once shown."""
        started = self.prefix.start(step, exe)
        window = wait_until(f"a window titled {self.product} ({step})", self.shown_window, 30)
        return started, window

