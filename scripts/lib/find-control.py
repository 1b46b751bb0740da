#!/usr/bin/python3
"""Where a control of a running program is on the screen, asked over AT-SPI.

    find-control.py PID ROLE NAME [SECONDS] [--focused] [--text TEXT] [--lines N]

Prints "X Y", the middle of the one control with that role and name that is showing in the
window of process PID, in screen pixels: the place to click it. With --focused, waits until the
control has the keyboard focus; with --text, until its text is TEXT; with --lines, until it holds
N lines. Asks again every fifth of a second for up to SECONDS (default 60) in all, and exits 1
with what it saw last when no such control turns up in time or the program ends first. The
program must have its accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and share
this script's session bus. Needs python3-gi and gir1.2-atspi-2.0.
"""

import argparse
import os
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.dont_write_bytecode = True  # nothing written into the checkout
# The tests' harness has the AT-SPI reading and the bounded wait this needs.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests"))
from harness import Ended, applications, role, text, until, walk  # noqa: E402


def find(pid, wanted_role, name):
    for app in applications(Atspi, pid):
        found = [n for n in walk(app) if role(n) == wanted_role and n.get_name() == name
                 and n.get_state_set().contains(Atspi.StateType.SHOWING)]
        if len(found) == 1:
            return found[0]
    return None


def running(pid):
    # An ended child that its parent has not reaped yet is still listed, as a zombie.
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def describe(text):
    lines = text.splitlines()
    shown = repr(text) if len(text) <= 60 else f"{repr(text[:60])}..."
    return f"{len(lines)} lines, {shown}"


def main():
    parser = argparse.ArgumentParser(description="Where a control is, once it is as asked.")
    parser.add_argument("pid", type=int)
    parser.add_argument("role")
    parser.add_argument("name")
    parser.add_argument("seconds", type=float, nargs="?", default=60)
    parser.add_argument("--focused", action="store_true", help="wait until the control has the "
                        "keyboard focus")
    parser.add_argument("--text", help="wait until the control's text is this")
    parser.add_argument("--lines", type=int, help="wait until the control's text has this many "
                        "lines")
    args = parser.parse_args()

    def wanted(focused, says):
        return ((focused or not args.focused) and (args.text is None or says == args.text)
                and (args.lines is None or len(says.splitlines()) == args.lines))

    Atspi.init()
    what = f"{args.role} {args.name!r}"
    seen = f"no showing {what}"

    def where():
        nonlocal seen
        try:
            node = find(args.pid, args.role, args.name)
            if node is not None:
                focused = node.get_state_set().contains(Atspi.StateType.FOCUSED)
                says = text(node) if args.text is not None or args.lines is not None else ""
                if wanted(focused, says):
                    box = node.get_extents(Atspi.CoordType.SCREEN)
                    return box.x + box.width // 2, box.y + box.height // 2
                focus = "has" if focused else "lacks"
                seen = f"{what} {focus} the focus, holds {describe(says)}"
        except GLib.Error as e:
            # The window may be changing under the question; ask again.
            seen = f"{what}: {e.message}"
        if not running(args.pid):
            raise Ended(f"process {args.pid} ended; {seen}")
        return None

    try:
        x, y = until(what, where, args.seconds, step=0.2)
    except Ended as e:
        print(f"find-control: {e}", file=sys.stderr)
        return 1
    except TimeoutError:
        print(f"find-control: not within {args.seconds:g} s; {seen}", file=sys.stderr)
        return 1
    print(x, y)
    return 0

if __name__ == "__main__":
    sys.exit(main())
