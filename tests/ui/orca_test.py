"""The real window heard through Orca, the screen reader of Linux desktops, driven by real keys.

Each case starts Orca, then the window, on a private Xvfb with openbox and private buses, speech
going through speech-dispatcher to a module that writes each phrase to a file. The case presses
keys as a blind user would and checks what was spoken after each: the window's title when it
becomes active, the key box's label, 查询 as a button, and, on reaching the results box, how many
lines a query found or that it found none. From Qt 6.8 on, the window also announces the outcome
the moment the query ends, and the case hears that too (the build's Qt version is a setting)."""

import os
import re
import signal

import harness

KEY_BOX = "输入查询内容(如:苹果):"
NO_MATCH = "对不起,没有查到您要的信息."

# Orca refuses to start while another Orca of the same user runs, wherever that one runs, and
# finds them with pgrep. This pgrep, first on Orca's PATH, answers with those of this session only.
SESSION_PGREP = """#!/bin/sh
for pid in $(/usr/bin/pgrep "$@"); do
    tr '\\0' '\\n' <"/proc/$pid/environ" 2>/dev/null |
        grep -qxF "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" && echo "$pid"
done
exit 0
"""


class OrcaRun:
    """Orca with the desktop's home, and what it has said so far. Its speech goes through
    speech-dispatcher to an output module that writes each phrase to a file instead of a sound
    card: Orca's own debug log is written in blocks, so it shows what was said only later."""

    def __init__(self, folder, home):
        self.said = os.path.join(folder, "spoken.txt")
        config = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(config, exist_ok=True)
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
        bin_dir = os.path.join(folder, "orca-bin")
        os.makedirs(bin_dir, exist_ok=True)
        with open(os.path.join(bin_dir, "pgrep"), "w", encoding="utf-8") as f:
            f.write(SESSION_PGREP)
        os.chmod(os.path.join(bin_dir, "pgrep"), 0o700)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        self.process = harness.Process("orca", ["orca", "--disable", "braille"], folder, env=env)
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
            return harness.until(what, said, timeout, self.process)
        except (harness.WaitTimeout, harness.Ended) as e:
            raise AssertionError(f"{e}; Orca said, after the step before: "
                                 f"{self.spoken()[self.heard:]}") from None


def stop_speech_dispatcher(run):
    """Orca's client starts speech-dispatcher, which would outlive the case by its idle time."""
    try:
        with open(os.path.join(run, "speech-dispatcher", "pid", "speech-dispatcher.pid")) as f:
            os.kill(int(f.read().split()[0]), signal.SIGTERM)
    except (OSError, ValueError, IndexError):
        pass


def plain(spoken):
    """What Orca said without the full stop it ends a phrase with."""
    return spoken.rstrip(".").strip()


class Orca(harness.TestCase):
    ctest_prefix = "ScreenReader.Orca"

    @classmethod
    def setUpClass(cls):
        harness.Desktop.require(window_manager=True)
        harness.require_programs({"xdotool": "xdotool", "xclip": "xclip", "orca": "orca",
                                  "speech-dispatcher": "speech-dispatcher"})
        harness.require_executable(cls.setting("tandrel"))
        cls.session = cls.desktop("orca", window_manager=True, home=True, LANG="C.UTF-8")
        cls.addClassCleanup(stop_speech_dispatcher, os.environ["XDG_RUNTIME_DIR"])
        cls.announces = tuple(int(n) for n in cls.setting("qt_version").split(".")[:2]) >= (6, 8)

    def setUp(self):
        self.orca = OrcaRun(self.session.folder, self.session.home)
        self.addCleanup(self.orca.process.stop)
        self.orca.hear("Orca to start", lambda s: s.startswith("Screen reader on"), timeout=30)
        self.window = self.enterContext(harness.Window(
            self.session.atspi, [self.setting("tandrel")], self.session.folder,
            harness.window_environment(QT_QPA_PLATFORM="xcb"), timeout=15))
        self.step("the window's title on activation",
                  lambda s: plain(s) == self.setting("product_name"))

    def step(self, what, wanted, *pressed, check=None):
        if pressed:
            harness.keys(*pressed, delay_ms=100)
        said = self.orca.hear(what, wanted)
        print(f"{what}: {said}")
        if check:
            problem = check(said)
            self.assertIsNone(problem, f"{what}; Orca said {said}")

    def query(self, key):
        """Tab to the key box, paste key into it and run the query with Enter."""
        self.step("the key box's label", lambda s: s.startswith(KEY_BOX), "Tab")
        harness.set_clipboard(key)
        harness.keys("ctrl+a", "ctrl+v", "Return", delay_ms=100)

    def test_speaks_the_title_then_the_key_box_label(self):
        self.step("the key box's label", lambda s: s.startswith(KEY_BOX), "Tab")

    def test_speaks_how_many_lines_a_query_found(self):
        self.query("苹果")
        if self.announces:
            self.step("the announcement when the query for 苹果 ends",
                      lambda s: plain(s) == "17 条结果")
        # Enter ran the query in the key box; Tab on to 查询, Tab again to the results box.
        self.step("查询 as a button", lambda s: re.fullmatch(r"查询 (push )?button", plain(s)),
                  "Tab")
        self.step("the results box after 苹果", lambda s: plain(s) == "17 条结果", "Tab",
                  check=lambda said: None if any(s.startswith("查询结果") for s in said)
                  else "the box's name was not read")
        self.step("the key box again", lambda s: s.startswith(KEY_BOX), "shift+Tab", "shift+Tab")

    def test_speaks_that_a_query_found_nothing(self):
        self.query("没有这种食物")
        if self.announces:
            self.step("the announcement when a query without match ends",
                      lambda s: plain(s) == plain(NO_MATCH))
        self.step("the results box after a key without match",
                  lambda s: plain(s) == plain(NO_MATCH), "Tab", "Tab")
