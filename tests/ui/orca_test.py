#!/usr/bin/python3
"""The real window heard through Orca, the screen reader of Linux desktops, driven by real keys.

    orca_test.py BINARY QT_VERSION

Starts Orca, then BINARY, on a private Xvfb with a window manager (openbox), in a private D-Bus
session with its own accessibility bus, speech going through speech-dispatcher to a silent ALSA
device. Orca's debug log holds every string it speaks; the test presses keys as a blind user
would and checks what was spoken after each: the window's title when it becomes active, the key
box's label, 查询 as a button, and, on reaching the results box, how many lines a query found or
that it found none. From Qt 6.8 on, the window also announces the outcome the moment the query
ends, and the test hears that too; QT_VERSION is the version the window was built with.
Exit 0 on success, 1 on a failure, 77 when a tool is missing (CTest: skipped), or 1 for that too
when TANDREL_TESTS_MUST_RUN is set, as CI sets it.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/lib"))
from atspi_session import (AGAIN, Ended, app_window, cannot_run, deadline,  # noqa: E402
                           inside_private_session, poll, require, run_in_private_session,
                           start_accessibility_bus, start_openbox, start_xvfb, stop,
                           window_environment)

DEADLINE = 90  # seconds for one run; CTest's timeout is the outer guard
KEY_BOX = "输入查询内容(如:苹果):"
NO_MATCH = "对不起,没有查到您要的信息."


def outer(binary, qt_version, title):
    require({"Xvfb": "xvfb", "xdotool": "xdotool", "xclip": "xclip", "openbox": "openbox",
             "xprop": "x11-utils", "orca": "orca", "speech-dispatcher": "speech-dispatcher"},
            binary)
    # Orca refuses to start beside another Orca of the same user, wherever that one runs.
    if subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                      stdout=subprocess.DEVNULL).returncode == 0:
        cannot_run("another Orca runs for this user, and Orca allows one")
    # Xvfb hands out the lowest free display, so on a machine where other X servers come and go
    # a start can lose its display; up to three runs, each with everything started afresh.
    return run_in_private_session(__file__, [binary, qt_version, title], attempts=3)


class Orca:
    """Orca with a home of its own, and what it has said so far. Its speech goes through
    speech-dispatcher to an output module that writes each phrase to a file instead of a sound
    card: Orca's own debug log is written in blocks, so it shows what was said only later."""

    def __init__(self, tmp, home):
        self.said = os.path.join(tmp, "spoken.txt")
        config = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "record.conf"), "w", encoding="utf-8") as f:
            f.write(f"GenericExecuteSynth \"echo \\'$DATA\\' >> {self.said}\"\n"
                    'AddVoice "en" "MALE1" "en"\n'
                    # The module recodes each phrase to its language's character set, and
                    # turns what does not fit into "?": every language Orca may ask for (that
                    # of LANG=C.UTF-8 is "c" on Orca 48) is UTF-8 here.
                    + "".join(f'GenericLanguage "{lang}" "{lang}" "utf-8"\n'
                              for lang in ("en", "zh", "c", "C")))
        # The module still opens a sound device: ALSA's null one, so no sound card is needed.
        with open(os.path.join(config, "speechd.conf"), "w", encoding="utf-8") as f:
            f.write(f'AddModule "record" "sd_generic" "{config}/record.conf"\n'
                    'DefaultModule record\n'
                    'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        self.output = os.path.join(tmp, "orca.out")
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen(["orca", "--disable", "braille"], stdout=out,
                                            stderr=subprocess.STDOUT)
        self.heard = 0

    def spoken(self):
        try:
            with open(self.said, encoding="utf-8", errors="replace") as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def hear(self, what, wanted, timeout=15):
        """Waits until Orca speaks a string for which wanted(string) is true, after what it was
        last heard saying; returns the strings spoken meanwhile."""
        def said():
            new = self.spoken()[self.heard:]
            for i, s in enumerate(new):
                if wanted(s):
                    self.heard += i + 1
                    return new[:i + 1]
            return None
        try:
            return poll(what, said, self.process, timeout)
        except (TimeoutError, Ended) as e:
            with open(self.output, errors="replace") as f:
                printed = f.read().strip()
            raise AssertionError(f"{e}; Orca said, after the step before: "
                                 f"{self.spoken()[self.heard:]}"
                                 + (f"; it printed: {printed}" if printed else ""))


def stop_speech_dispatcher(run):
    """Orca's client starts speech-dispatcher, which would outlive the test by its idle time."""
    try:
        with open(os.path.join(run, "speech-dispatcher", "pid", "speech-dispatcher.pid")) as f:
            os.kill(int(f.read().split()[0]), signal.SIGTERM)
    except (OSError, ValueError, IndexError):
        pass


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True, timeout=30)


def clipboard(text):
    # xclip stays to serve the selection until another program takes it.
    subprocess.Popen(["xclip", "-selection", "clipboard"], stdin=subprocess.PIPE,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).communicate(
        text.encode(), timeout=10)


def plain(spoken):
    """What Orca said without the full stop it ends a phrase with."""
    return spoken.rstrip(".").strip()


def inner(binary, qt_version, title):
    announces = tuple(int(n) for n in qt_version.split(".")[:2]) >= (6, 8)
    deadline(DEADLINE)
    tmp = tempfile.mkdtemp(prefix="tandrel-orca.")
    xvfb = wm = app = orca = None
    try:
        home = os.path.join(tmp, "home")
        run = os.path.join(tmp, "run")
        os.makedirs(home)
        os.mkdir(run, 0o700)
        try:
            xvfb, display = start_xvfb(tmp)
        except Ended as e:
            print(e)
            return AGAIN
        os.environ.update(DISPLAY=display, XDG_RUNTIME_DIR=run, HOME=home,
                          XDG_CONFIG_HOME=os.path.join(home, ".config"),
                          XDG_DATA_HOME=os.path.join(home, ".local", "share"), LANG="C.UTF-8")
        os.environ.pop("XDG_CONFIG_DIRS", None)
        wm = start_openbox(tmp)
        Atspi, _ = start_accessibility_bus("DISPLAY", "XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME",
                                "XDG_DATA_HOME", "LANG")

        orca = Orca(tmp, home)
        orca.hear("Orca to start", lambda s: s.startswith("Screen reader on"), timeout=30)
        app = subprocess.Popen([binary], env=window_environment(QT_QPA_PLATFORM="xcb"))
        poll("the window on the accessibility bus", lambda: app_window(Atspi, app.pid), app, 15)

        failures = []

        def step(what, wanted, *pressed, check=None):
            if pressed:
                keys(*pressed)
            try:
                said = orca.hear(what, wanted)
            except AssertionError as e:
                failures.append(str(e))
                return
            print(f"{what}: {said}")
            if check and (problem := check(said)):
                failures.append(f"{what}: {problem}; Orca said {said}")

        step("the window's title on activation", lambda s: plain(s) == title)
        step("the key box's label", lambda s: s.startswith(KEY_BOX), "Tab")
        clipboard("苹果")
        # Enter runs the query in the key box; Tab on to 查询, Tab again to the results box.
        keys("ctrl+v", "Return")
        if announces:
            step("the announcement when the query for 苹果 ends", lambda s: plain(s) == "17 条结果")
        step("查询 as a button", lambda s: re.fullmatch(r"查询 (push )?button", plain(s)), "Tab")
        step("the results box after 苹果", lambda s: plain(s) == "17 条结果", "Tab",
             check=lambda said: None if any(s.startswith("查询结果") for s in said)
             else "the box's name was not read")
        first_read = time.monotonic()
        clipboard("没有这种食物")
        step("the key box again", lambda s: s.startswith(KEY_BOX), "shift+Tab", "shift+Tab")
        keys("ctrl+a", "ctrl+v", "Return")
        if announces:
            step("the announcement when a query without match ends",
                 lambda s: plain(s) == plain(NO_MATCH))
        # Orca 48 keeps what it generated for an object for up to 2 s, a changed description
        # included: a box read twice within that time is read as it was. Nobody queries and
        # tabs back that fast; the test waits it out rather than hear Orca's leftover.
        time.sleep(max(0.0, first_read + 2.5 - time.monotonic()))
        step("the results box after a key without match", lambda s: plain(s) == plain(NO_MATCH),
             "Tab", "Tab")
        for f in failures:
            print(f"FAIL: {f}")
        return 1 if failures else 0
    except (AssertionError, TimeoutError, Ended) as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        deadline(0)
        stop(app, orca.process if orca else None, wm, xvfb)
        stop_speech_dispatcher(run)
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        print("usage: orca_test.py BINARY QT_VERSION PRODUCT_NAME", file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    if not inside_private_session():
        return outer(binary, *sys.argv[2:])
    return inner(binary, *sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
