#!/usr/bin/python3
"""Where a control of a running program is on the screen, asked over AT-SPI.

    find-control.py PID ROLE NAME [SECONDS]

Prints "X Y", the middle of the one control with that role and name that is showing in the
window of process PID, in screen pixels: the place to click it. Waits up to SECONDS (default 60)
for the program to reach the accessibility bus; exits 1 when no such control turns up. The
program must have its accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and share
this script's session bus. Needs python3-gi and gir1.2-atspi-2.0.
"""

import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import applications, walk  # noqa: E402


def find(pid, role, name):
    for app in applications(Atspi, pid):
        found = [n for n in walk(app) if n.get_role_name() == role and n.get_name() == name
                 and n.get_state_set().contains(Atspi.StateType.SHOWING)]
        if len(found) == 1:
            return found[0]
    return None


def main():
    pid, role, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 60
    Atspi.init()
    end = time.monotonic() + seconds
    node = None
    while node is None and time.monotonic() < end:
        node = find(pid, role, name)
        if node is None:
            time.sleep(0.5)
    if node is None:
        print(f"find-control: no showing {role} {name!r} in process {pid}", file=sys.stderr)
        return 1
    box = node.get_extents(Atspi.CoordType.SCREEN)
    print(box.x + box.width // 2, box.y + box.height // 2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
