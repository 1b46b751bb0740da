"""A top-level X window as the window manager left it: where its client area is, the frame it
says it drew, what it allows. Needs xwininfo and xprop (Debian package x11-utils)."""

import re

from .wait import run_bounded


def xwininfo(window):
    done = run_bounded("xwininfo", ["xwininfo", "-id", window], 10, capture_output=True,
                       text=True)
    return done.stdout if done.returncode == 0 else ""


def xprop(window, *names):
    return run_bounded("xprop", ["xprop", "-id", window, *names], 10, capture_output=True,
                       text=True).stdout


def client(window):
    """The client area's place and size on screen: (x, y, width, height)."""
    info = xwininfo(window)
    return tuple(int(re.search(rf"{label}:\s+(-?\d+)", info).group(1))
                 for label in ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                               "Height"))


def frame_extents(window):
    """The frame's width on each side: (left, right, top, bottom); none without a manager."""
    found = re.search(r"CARDINAL\) = (\d+), (\d+), (\d+), (\d+)",
                      xprop(window, "_NET_FRAME_EXTENTS"))
    return tuple(int(n) for n in found.groups()) if found else (0, 0, 0, 0)


def frame(window, frame_extents_told=True):
    """The frame's place and size, the client area with the frame it says it drew: (x, y,
    width, height); the client area alone where frame_extents_told is false."""
    x, y, width, height = client(window)
    left, right, top, bottom = frame_extents(window) if frame_extents_told else (0, 0, 0, 0)
    return (x - left, y - top, width + left + right, height + top + bottom)


def off_centre(window, screen, frame_extents_told=True):
    """How far the frame is from where the rule puts it on a screen of that size: half the
    screen less half the frame, each half rounded down: (x, y)."""
    x, y, width, height = frame(window, frame_extents_told)
    want = (screen[0] // 2 - width // 2, screen[1] // 2 - height // 2)
    print(f"frame {width}x{height}+{x}+{y}, centred at +{want[0]}+{want[1]}")
    return (x - want[0], y - want[1])


def allowed_actions(window):
    """The actions the window manager allows on the window (_NET_WM_ALLOWED_ACTIONS), their
    names without _NET_WM_ACTION_."""
    said = xprop(window, "_NET_WM_ALLOWED_ACTIONS")
    if "=" not in said:
        return []
    return [a.strip().removeprefix("_NET_WM_ACTION_") for a in said.split("=", 1)[1].split(",")]
