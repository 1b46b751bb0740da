"""tests/harness/xvfb_run.py, the harness's X server for the checks that are no harness case of
their own (OpenInShell's hand-over to xdg-open, the look gallery): the command meets a private X
server that answers it, never the caller's display; its exit status comes back as it was, so that
a failing check fails; a whole desktop leaves the caller's desktop variables out; and a machine
without Xvfb reports the check as one that cannot run, a failure where it must run."""

import json
import os
import sys

import harness

RUNNER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "harness",
                      "xvfb_run.py")
# The command's view: whether the X server it was given answers, and its environment.
REPORT = ("import json, os, subprocess, sys; "
          "answered = subprocess.run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], "
          "capture_output=True).returncode == 0; "
          "print(json.dumps({'answered': answered, 'env': dict(os.environ)})); "
          "sys.exit(int(sys.argv[1]))")


def xvfb_run(*arguments, env=None):
    return harness.run_bounded("xvfb_run.py", [sys.executable, RUNNER, *arguments], 30,
                               capture_output=True, text=True, env=env)


class XvfbRun(harness.TestCase):
    def test_command_meets_its_own_server_and_gives_back_its_exit_status(self):
        harness.require_programs({"Xvfb": "xvfb", "xprop": "x11-utils"})
        # A display the caller names, which the command must never be sent to.
        caller = dict(os.environ, DISPLAY=":9999", XAUTHORITY="/nonexistent")
        for status in (0, 1, 3):
            with self.subTest(status=status):
                done = xvfb_run("--", sys.executable, "-c", REPORT, str(status), env=caller)
                self.assertEqual(done.returncode, status, done.stderr)
                seen = json.loads(done.stdout)
                self.assertTrue(seen["answered"], "the X server did not answer the command")
                self.assertNotEqual(seen["env"]["DISPLAY"], ":9999")
                self.assertNotEqual(seen["env"]["XAUTHORITY"], "/nonexistent")
        with self.subTest("ended by a signal"):
            done = xvfb_run("--", "sh", "-c", "kill -KILL $$", env=caller)
            self.assertEqual(done.returncode, 128 + 9, done.stderr)

    def test_desktop_leaves_the_callers_desktop_out(self):
        harness.Desktop.require(accessibility=False)
        harness.require_programs({"xprop": "x11-utils"})
        caller = dict(os.environ, DISPLAY=":9999", QT_QPA_PLATFORMTHEME="gtk3",
                      GTK_THEME="Adwaita:dark", DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        done = xvfb_run("--desktop", "--unset", "GTK_THEME", "--set", "QT_SCALE_FACTOR=2", "--",
                        sys.executable, "-c", REPORT, "0", env=caller)
        self.assertEqual(done.returncode, 0, done.stderr)
        seen = json.loads(done.stdout)
        env = seen["env"]
        self.assertTrue(seen["answered"], "the desktop's X server did not answer the command")
        self.assertNotEqual(env["DISPLAY"], ":9999")
        self.assertNotIn("QT_QPA_PLATFORMTHEME", env)
        self.assertNotIn("GTK_THEME", env)
        self.assertEqual(env.get("QT_SCALE_FACTOR"), "2")
        self.assertNotEqual(env.get("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"),
                            "unix:path=/nonexistent")
        self.assertTrue(os.path.isabs(env.get("XDG_RUNTIME_DIR", "")))

    def test_without_xvfb_the_check_cannot_run(self):
        folder = self.enterContext(harness.temporary_folder("no-xvfb"))
        # No Xvfb on PATH, and the command named by its path.
        for must_run, status in (("", harness.SKIPPED), ("0", harness.SKIPPED), ("1", 1)):
            for desktop in ([], ["--desktop"]):
                with self.subTest(must_run=must_run, options=desktop):
                    done = xvfb_run(*desktop, "--", "/bin/true",
                                    env=dict(os.environ, PATH=folder,
                                             TANDREL_TESTS_MUST_RUN=must_run))
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertIn("Xvfb not found", done.stderr)

    def test_wrong_command_line_is_refused(self):
        for arguments in ([], ["--"], ["--set", "NOEQUALS", "--", "true"], ["--bad", "--", "true"],
                          ["true"]):
            with self.subTest(arguments=arguments):
                done = xvfb_run(*arguments)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("usage:", done.stderr)
