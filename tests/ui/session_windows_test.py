#!/usr/bin/python3
"""One window per log-on session, seen on a real display.

    session_windows_test.py BINARY

Starts BINARY under a private Xvfb and a private D-Bus session, in a log-on session of its own
(XDG_SESSION_ID), and waits for its window on the accessibility bus. Then it starts BINARY again
in each way of STARTS: in the same session, whatever XDG_RUNTIME_DIR says, a start must end at
once with exit code 0 and say nothing; in another session of the same user it must show a window
of its own. At the end the bus must hold exactly the first window and those of the other
sessions, each of its own process.
Exit 0 on success, 1 on a failure, 77 when the AT-SPI packages are missing (CTest: skipped), or
1 for that too when TANDREL_TESTS_MUST_RUN is set, as CI sets it.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/lib"))
from atspi_session import (AGAIN, Ended, app_window, applications, deadline,  # noqa: E402
                           inside_private_session, poll, require, run_in_private_session,
                           start_accessibility_bus, start_xvfb, stop, window_environment)

DEADLINE = 25  # seconds for one run; CTest's timeout is the outer guard
TITLE = "Tandrel"

# (what, session: "same" or a suffix naming another session, XDG_RUNTIME_DIR: "own", "other" or
# None for unset, whether it gets a window)
STARTS = [
    ("the same session without a runtime directory", "same", None, False),
    ("the same session with another runtime directory", "same", "other", False),
    ("another session", "b", "own", True),
    ("another session without a runtime directory", "c", None, True),
]


def outer(binary):
    """Checks the tools and runs this script again inside a private D-Bus session."""
    require({"Xvfb": "xvfb", "xdotool": "xdotool"}, binary)
    # Xvfb hands out the lowest free display, so on a machine where other X servers come and go
    # a start can lose its display; up to three runs, each with everything started afresh.
    return run_in_private_session(__file__, [binary], attempts=3)


def environment(session, runtime_dir):
    env = window_environment(QT_QPA_PLATFORM="xcb", XDG_SESSION_ID=session)
    if runtime_dir is None:
        del env["XDG_RUNTIME_DIR"]
    else:
        env["XDG_RUNTIME_DIR"] = runtime_dir
    return env


def later_starts(Atspi, binary, session, dirs, first):
    """Starts each of STARTS while first runs; returns (failures, the copies that run)."""
    failures, running = [], []
    for what, which, runtime_dir, gets_window in STARTS:
        env = environment(session if which == "same" else session + which,
                          dirs[runtime_dir] if runtime_dir else None)
        if not gets_window:
            try:
                p = subprocess.run([binary], env=env, capture_output=True, timeout=10)
            except subprocess.TimeoutExpired:
                failures.append(f"{what}: still running after 10 s")
                continue
            if p.returncode != 0:
                failures.append(f"{what}: ended with exit code {p.returncode}")
            if p.stdout or p.stderr:
                failures.append(f"{what}: said {(p.stdout + p.stderr).decode()!r}")
            continue
        p = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        running.append(p)
        try:
            poll(f"{what}: its window on the accessibility bus",
                 lambda: app_window(Atspi, p.pid), p, 8)
        except (Ended, TimeoutError) as e:
            failures.append(str(e))
    if first.poll() is not None:
        failures.append(f"the first window ended with exit code {first.returncode}")
    return failures, running


def inner(binary):
    deadline(DEADLINE)
    tmp = tempfile.mkdtemp(prefix="tandrel-session-windows.")
    xvfb = first = None
    running = []
    try:
        dirs = {"own": os.path.join(tmp, "run"), "other": os.path.join(tmp, "run2")}
        for d in dirs.values():
            os.mkdir(d, 0o700)
        try:
            xvfb, display = start_xvfb(tmp)
        except Ended as e:
            print(e)
            return AGAIN
        os.environ.update(DISPLAY=display, XDG_RUNTIME_DIR=dirs["own"])
        # The accessibility bus is started by the session bus and must see the same display.
        Atspi, _ = start_accessibility_bus("DISPLAY", "XDG_RUNTIME_DIR")
        session = os.environ["XDG_SESSION_ID"]
        first = subprocess.Popen([binary], env=environment(session, dirs["own"]))
        try:
            poll("the first window on the accessibility bus", lambda: app_window(Atspi, first.pid),
                 first, 8)
        except Ended as e:
            print(e)
            return AGAIN

        failures, running = later_starts(Atspi, binary, session, dirs, first)
        windows = sorted(a.get_process_id() for a in applications(Atspi)
                         if a.get_name() == TITLE and a.get_child_count() > 0)
        expected = sorted([first.pid] + [p.pid for p in running])
        print(f"windows on the bus, by process: {windows}")
        if windows != expected:
            failures.append(f"the bus holds windows of processes {windows}, expected {expected}")
        for f in failures:
            print(f"FAIL: {f}")
        return 1 if failures else 0
    finally:
        deadline(0)
        stop(*running, first, xvfb)
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print("usage: session_windows_test.py BINARY", file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    if not inside_private_session():
        return outer(binary)
    return inner(binary)


if __name__ == "__main__":
    sys.exit(main())
