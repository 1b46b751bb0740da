"""One window per log-on session, seen on a real display: while a first window runs in the private
desktop's log-on session (XDG_SESSION_ID), a start in the same session ends at once with exit
code 0 and says nothing, whatever XDG_RUNTIME_DIR says; a start in another session of the same
user shows a window of its own. Afterwards the accessibility bus holds exactly the first window
and that of the other session, each of its own process."""

import os

import harness

# (case, session: "same" or a suffix naming another session, XDG_RUNTIME_DIR: "own", "other" or
# None for unset, whether it gets a window)
STARTS = [
    ("same_session_without_a_runtime_directory_ends_quietly", "same", None, False),
    ("same_session_with_another_runtime_directory_ends_quietly", "same", "other", False),
    ("another_session_shows_its_own_window", "b", "own", True),
    ("another_session_without_a_runtime_directory_shows_its_own_window", "c", None, True),
]


class SessionWindows(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.Desktop.require()
        harness.require_executable(cls.setting("tandrel"))
        cls.session = cls.desktop("session-windows")
        cls.dirs = {"own": os.environ["XDG_RUNTIME_DIR"],
                    "other": os.path.join(cls.session.folder, "run2")}
        os.mkdir(cls.dirs["other"], 0o700)

    def environment(self, session, runtime_dir):
        env = harness.window_environment(QT_QPA_PLATFORM="xcb", XDG_SESSION_ID=session)
        if runtime_dir is None:
            del env["XDG_RUNTIME_DIR"]
        else:
            env["XDG_RUNTIME_DIR"] = self.dirs[runtime_dir]
        return env

    def windows(self):
        """The processes whose windows are on the bus."""
        return sorted(a.get_process_id() for a in harness.applications(self.session.atspi)
                      if a.get_name() == self.setting("product_name") and a.get_child_count() > 0)

    def start_while_the_first_runs(self, which, runtime_dir, gets_window):
        tandrel = self.setting("tandrel")
        atspi = self.session.atspi
        first = self.enterContext(harness.Window(
            atspi, [tandrel], self.session.folder,
            self.environment(self.session.session_id, "own"), name="first"))
        session = self.session.session_id + ("" if which == "same" else which)
        env = self.environment(session, runtime_dir)
        expected = [first.pid]
        if gets_window:
            later = self.enterContext(harness.Window(atspi, [tandrel], self.session.folder, env,
                                                     name="later"))
            expected.append(later.pid)
        else:
            done = harness.run_bounded("a start in the same session", [tandrel], 10, env=env,
                                       capture_output=True)
            self.assertEqual(done.returncode, 0, "its exit code")
            self.assertEqual((done.stdout + done.stderr).decode(), "", "what it said")
        self.assertIsNone(first.process.poll(), "the first window ended")
        self.assertEqual(self.windows(), sorted(expected), "the processes with windows on the bus")


def _case(which, runtime_dir, gets_window):
    return lambda self: self.start_while_the_first_runs(which, runtime_dir, gets_window)


for _name, *_start in STARTS:
    setattr(SessionWindows, f"test_{_name}", _case(*_start))
