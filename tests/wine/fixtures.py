"""The CTest fixtures the Wine scenarios start from, each made once a run in the build folder's
wine/: the prefix (Wine.prefix), the unpacked zip (Wine.unpacked_zip) and the installed copy
(Wine.installed_copy). A scenario copies the prefix it starts from, so these stay as made."""

import os
import shutil
import subprocess

from harness import Xvfb, wine
from wine.scenario import config, require_tools


def x_server(build, name):
    folder = os.path.join(build["work"], name)
    os.makedirs(folder, exist_ok=True)
    return Xvfb(folder).start()


def prefix(build):
    """A fresh prefix, set up as the users' Windows 10."""
    x = x_server(build, "prefix")
    try:
        made = wine.make(os.path.join(build["work"], "prefix", "prefix"), "Wine.prefix",
                         x.environment)
        version = made.wine("wine --version", "--version").stdout.decode().strip()
        ver = made.wine("cmd /c ver", "cmd", "/c", "ver").stdout.decode(errors="replace").strip()
        made.idle("wine --version")
        print(f"Wine.prefix: fresh Wine prefix: {version}, {ver}")
    finally:
        x.stop()


def unpacked_zip(build):
    """The zip unpacked, and the list of the files it holds: what every installed copy holds,
    Uninstall.exe aside."""
    where = os.path.join(build["work"], "zip")
    shutil.rmtree(where, ignore_errors=True)
    os.makedirs(where)
    if not os.path.isfile(build["zip"]):
        raise AssertionError(f"no zip {build['zip']}: scripts/windows/package.sh makes it")
    subprocess.run(["unzip", "-q", build["zip"], "-d", where], check=True, timeout=120)
    app = os.path.join(where, build["product"])
    files = sorted("./" + os.path.relpath(os.path.join(root, name), app)
                   for root, _, names in os.walk(app) for name in names)
    with open(os.path.join(where, "files.txt"), "w", encoding="utf-8") as f:
        f.write("".join(f"{name}\n" for name in files))
    print(f"Wine.unpacked_zip: {build['zip']}: {len(files)} files")


def installed_copy(build):
    """The prefix with the copy that setup /S installs, every program in it ended."""
    x = x_server(build, "installed")
    installed = None
    try:
        installed = wine.copy(os.path.join(build["work"], "prefix", "prefix"),
                              os.path.join(build["work"], "installed", "prefix"),
                              "Wine.installed_copy", x.environment)
        if installed.wine("setup /S", build["setup"], "/S", bound=120).returncode:
            installed.fail("setup /S", "the installer failed")
        installed.idle("setup /S")
        exe = installed.drive_c("Program Files", build["product"], "tandrel.exe")
        if not os.path.isfile(exe):
            installed.fail("setup /S", f"no {exe}")
        print(f"Wine.installed_copy: setup /S installed {os.path.dirname(exe)}")
    finally:
        if installed:
            installed.end()
        x.stop()


FIXTURES = {"prefix": prefix, "unpacked_zip": unpacked_zip, "installed_copy": installed_copy}


def run(name):
    require_tools()
    FIXTURES[name](config())
