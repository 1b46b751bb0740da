"""A Wine prefix of a test's own and the processes in it.

Every call into Wine is bounded: a call still running at its bound waits for what will not come
(most often a box asking what nobody here answers), so it is ended and the test fails, naming the
case and the step. A prefix's processes are told from another prefix's by their WINEPREFIX, which
Wine passes on to every program a program starts; `wineserver -k` under that WINEPREFIX ends
them all and no other's.
"""

import os
import re
import shutil
import signal
import subprocess

# No prompts for Wine's Mono or Gecko add-ons, and quiet.
QUIET = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree=;mshtml="}
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"


class Prefix:
    """The Wine prefix at path, used by the case named case (for the messages) on the X server
    that x_environment (DISPLAY, XAUTHORITY) names."""

    def __init__(self, path, case, x_environment, extra_env=None):
        self.path = os.path.abspath(path)
        self.case = case
        self.env = dict(os.environ, WINEPREFIX=self.path, **x_environment, **QUIET,
                        **(extra_env or {}))
        self._started = []

    def fail(self, step, why):
        raise AssertionError(f"{self.case}, step '{step}': {why}")

    # --- running programs -------------------------------------------------------------------
    def call(self, step, command, bound, env=None, **kwargs):
        """Runs command (a list: wine, wineserver or another tool that runs in the prefix) and
        returns its CompletedProcess, output captured unless told otherwise."""
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
        try:
            return subprocess.run(command, env={**self.env, **(env or {})}, timeout=bound,
                                  **kwargs)
        except subprocess.TimeoutExpired:
            self.fail(step, f"no end within {bound} s")

    def wine(self, step, *args, bound=30, **kwargs):
        return self.call(step, ["wine", *args], bound, **kwargs)

    def start(self, step, *args, env=None, **kwargs):
        """Starts wine with args in the background and returns a Started for it."""
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(["wine", *args], env={**self.env, **(env or {})}, **kwargs)
        started = Started(self, step, process)
        self._started.append(started)
        return started

    def idle(self, after, bound=120):
        """Waits until every program in the prefix has ended, the wineserver with them."""
        if self.call(f"wineserver -w after {after}", ["wineserver", "-w"], bound).returncode:
            self.fail(f"wineserver -w after {after}", "wineserver -w failed")

    def end(self):
        """Ends every program of this prefix, its wineserver last, and what was started here."""
        try:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass
        for started in self._started:
            started.kill()

    def pids(self, pattern):
        """The ids of this prefix's processes whose command line matches pattern."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
                with open(f"/proc/{entry}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if f"WINEPREFIX={self.path}".encode() in environ and re.search(pattern, cmdline):
                found.append(int(entry))
        return found

    # --- the registry and the Windows it presents itself as ---------------------------------
    def reg_add(self, key, name, value, kind="REG_SZ"):
        step = f"reg add {name} {value}"
        if self.wine(step, "reg", "add", key, "/v", name, "/t", kind, "/d", str(value),
                     "/f").returncode:
            self.fail(step, f"could not set {key}\\{name} to {value}")

    def reg_query(self, key, *args):
        """reg query key args; the output without CR, or None when there is no such key or
        value."""
        done = self.wine(f"reg query {key} {' '.join(args)}".rstrip(), "reg", "query", key, *args)
        if done.returncode:
            return None
        return done.stdout.decode(errors="replace").replace("\r", "")

    def windows_version(self, version):
        """win7, win10, win11...: the Windows that Wine presents itself as."""
        self.reg_add("HKCU\\Software\\Wine", "Version", version)

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)


def make(path, case, x_environment):
    """A fresh prefix at path, set up as the users' Windows 10, its wineserver ended again."""
    if os.path.exists(path):
        shutil.rmtree(path)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    prefix = Prefix(path, case, x_environment)
    done = prefix.call("wineboot --init", ["wineboot", "--init"], 180)
    if done.returncode:
        prefix.fail("wineboot --init", done.stderr.decode(errors="replace")[-2000:])
    # Debian 12's Wine 8 presents itself as Windows 7 by default, which setup refuses.
    prefix.windows_version("win10")
    # No window manager here: Wine then takes the X focus that xdotool gives a window as that
    # window's activation, so the keys pressed next reach it.
    prefix.reg_add("HKCU\\Software\\Wine\\X11 Driver", "UseTakeFocus", "N")
    prefix.idle("setting up the prefix")
    return prefix


def copy(template, path, case, x_environment, extra_env=None):
    """A prefix at path that starts as a copy of template (which no program may be using)."""
    if os.path.exists(path):
        shutil.rmtree(path)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    # Wine writes the registry files and installed files in place, so nothing is shared with the
    # template; cp keeps Wine's symbolic links (dosdevices) as they are.
    subprocess.run(["cp", "-a", "--reflink=auto", template, path], check=True, timeout=300)
    return Prefix(path, case, x_environment, extra_env)


def windows_path(path):
    """The Windows name of a Linux path: drive Z: is the Linux root in every Wine prefix."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Started:
    """A program started in a prefix in the background."""

    def __init__(self, prefix, step, process):
        self.prefix = prefix
        self.step = step
        self.process = process

    def wait(self, bound, step=None):
        """Its exit code once it has ended; fails when it has not within bound seconds."""
        try:
            return self.process.wait(bound)
        except subprocess.TimeoutExpired:
            self.prefix.fail(step or self.step, f"{self.step} did not end within {bound} s")

    def communicate(self, data, bound, step):
        """Writes data to its standard input, closes that, and returns what it wrote to its
        standard output once it has ended."""
        try:
            return self.process.communicate(data, bound)[0]
        except subprocess.TimeoutExpired:
            self.prefix.fail(step, f"{self.step} did not end within {bound} s")

    def running(self):
        return self.process.poll() is None

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
