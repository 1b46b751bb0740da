#!/usr/bin/python3
"""Runs a command on a private X server of the harness (xserver.Xvfb), as xvfb-run does, for the
checks and scripts that are no harness case themselves:

    xvfb_run.py [--desktop] [--set NAME=VALUE]... [--unset NAME]... -- COMMAND [ARG...]

COMMAND gets DISPLAY and XAUTHORITY of a fresh Xvfb, which ends after it, and the rest of this
environment as it is. --desktop gives it a whole private desktop instead (case.Desktop, with no
window manager and no accessibility bus): besides the X server a runtime folder, a log-on session
and a session bus of its own, a UTF-8 locale, and none of the caller's desktop variables. --set
and --unset change COMMAND's environment after that.

Exit status: COMMAND's, 128 + N when signal N ended it; 77 when no X server can be had here (Xvfb
missing), a failure (1) where TANDREL_TESTS_MUST_RUN is set, as in a harness case; 1 when the
server or the bus did not start, 2 on a wrong command line.
"""

import contextlib
import os
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import (SKIPPED, CannotRun, Desktop, Ended, WaitTimeout, Xvfb,  # noqa: E402
                     require_programs, stop, temporary_folder)

USAGE = ("usage: xvfb_run.py [--desktop] [--set NAME=VALUE]... [--unset NAME]... -- "
         "COMMAND [ARG...]")


def wrong(why):
    print(f"xvfb_run.py: {why}\n{USAGE}", file=sys.stderr)
    sys.exit(2)


def parse(argv):
    """(desktop, {name: value or None}, command) from the command line."""
    if "--" not in argv or argv.index("--") == len(argv) - 1:
        wrong("no command after --")
    split = argv.index("--")
    options, command = argv[:split], argv[split + 1:]
    desktop = False
    changes = {}
    while options:
        option = options.pop(0)
        if option == "--desktop":
            desktop = True
        elif option == "--set" and options and "=" in options[0]:
            name, value = options.pop(0).split("=", 1)
            changes[name] = value
        elif option == "--unset" and options:
            changes[options.pop(0)] = None
        else:
            wrong(f"unknown or incomplete option {option!r}")
    return desktop, changes, command


def display_environment(stack, desktop):
    """The environment of a private X server, or of a whole private desktop, ended by stack."""
    if desktop:
        Desktop.require(accessibility=False)
        return Desktop(stack, "display", accessibility=False).env
    require_programs({"Xvfb": "xvfb"})
    folder = stack.enter_context(temporary_folder("display"))
    return dict(os.environ, **stack.enter_context(Xvfb(folder)).environment)


def run(command, env):
    """COMMAND's exit status; it is ended, and the server after it, when this process is told to
    end (CTest's timeout, a closed terminal)."""
    def end(number, _):
        raise SystemExit(128 + number)

    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, end)
    try:
        child = subprocess.Popen(command, env=env)
    except OSError as e:
        print(f"xvfb_run.py: cannot start {command[0]}: {e.strerror}", file=sys.stderr)
        return 127 if isinstance(e, FileNotFoundError) else 126
    try:
        status = child.wait()
    finally:
        stop(child)
    return 128 - status if status < 0 else status


def main(argv):
    desktop, changes, command = parse(argv)
    with contextlib.ExitStack() as stack:
        try:
            env = display_environment(stack, desktop)
        except CannotRun as e:
            print(f"xvfb_run.py: SKIP: {e}", file=sys.stderr)
            return SKIPPED
        except AssertionError as e:  # cannot run where it must
            print(f"xvfb_run.py: {e}", file=sys.stderr)
            return 1
        except (Ended, WaitTimeout, OSError, subprocess.CalledProcessError) as e:
            print(f"xvfb_run.py: no private {'desktop' if desktop else 'X server'}: {e}",
                  file=sys.stderr)
            return 1
        for name, value in changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return run(command, env)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
