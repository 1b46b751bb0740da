"""What the Wine cases start from, each made once a run in the build folder's wine/, as a CTest
fixture (tests/wine/CMakeLists.txt): a fresh prefix, the unpacked zip, and a copy of the prefix
with the installed copy in it. A case copies the prefix it starts from, so these stay as made."""

import os
import shutil
import subprocess

from harness import Xvfb, utf8_locale, wine
from wine_case import WineCase


class WineFixtures(WineCase):
    ctest_prefix = "WineFixtures"

    def setUp(self):
        """Not a copy of a prefix, as a case has: these make the prefixes the cases copy."""

    def x_server(self, name):
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        x = self.watch(self.enterContext(Xvfb(folder)))
        return {**x.environment, **utf8_locale()}

    def test_fresh_prefix(self):
        """A fresh prefix, set up as the users' Windows 10."""
        made = wine.make(os.path.join(self.work, "prefix", "prefix"), "WineFixtures.FreshPrefix",
                         self.x_server("prefix"))
        self.addCleanup(made.end)
        version = made.wine("wine --version", "--version").stdout.decode().strip()
        ver = made.wine("cmd /c ver", "cmd", "/c", "ver").stdout.decode(errors="replace").strip()
        made.idle("wine --version")
        print(f"fresh Wine prefix: {version}, {ver}")

    def test_unpacked_zip(self):
        """The zip unpacked, and the list of the files it holds: what every installed copy holds,
        Uninstall.exe aside."""
        where = os.path.join(self.work, "zip")
        shutil.rmtree(where, ignore_errors=True)
        os.makedirs(where)
        if not os.path.isfile(self.zip):
            raise AssertionError(f"no zip {self.zip}: scripts/windows/package.sh makes it")
        subprocess.run(["unzip", "-q", self.zip, "-d", where], check=True, timeout=120)
        files = sorted("./" + os.path.relpath(os.path.join(root, name), self.app)
                       for root, _, names in os.walk(self.app) for name in names)
        with open(self.zipped, "w", encoding="utf-8") as f:
            f.write("".join(f"{name}\n" for name in files))
        print(f"{self.zip}: {len(files)} files")

    def test_installed_copy(self):
        """The prefix with the copy that setup /S installs, every program in it ended."""
        installed = wine.copy(os.path.join(self.work, "prefix", "prefix"),
                              os.path.join(self.work, "installed", "prefix"),
                              "WineFixtures.InstalledCopy", self.x_server("installed"))
        self.addCleanup(installed.end)
        if installed.wine("setup /S", self.setting("setup"), "/S", bound=120).returncode:
            installed.fail("setup /S", "the installer failed")
        installed.idle("setup /S")
        exe = installed.drive_c("Program Files", self.product, "tandrel.exe")
        if not os.path.isfile(exe):
            installed.fail("setup /S", f"no {exe}")
        print(f"setup /S installed {os.path.dirname(exe)}")
