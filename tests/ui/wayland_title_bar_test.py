#!/usr/bin/python3
"""The title bar that Qt draws for the window on Wayland never leaves it maximised.

    wayland_title_bar_test.py BINARY QT_PLATFORM_PLUGINS QT_VERSION

Weston's headless back end has no input devices, so here Weston runs on its X11 back end, in a
private Xvfb that only Weston draws into; BINARY is a Wayland client of it with no DISPLAY, started
as in wayland_test.py, and Qt draws its title bar itself. The pointer is Weston's, moved and
clicked with xdotool. A double-click on the title bar, left of the title; a click on its maximise
button; and, where Qt has its GNOME-like title bar (QT_PLATFORM_PLUGINS/../wayland-decoration-
client/libadwaita.so), a double-click on that one, as on GNOME: each, in a window of its own,
must leave the program running, its client area at 465 x 325 over AT-SPI and its frame where and
as large as it was. QT_PLATFORM_PLUGINS is the directory of Qt's platform plugins, QT_VERSION
Qt's version. Exit 0 on success, 1 on a failure, 77 when a tool is missing (CTest: skipped), or 1
for that too when TANDREL_TESTS_MUST_RUN is set.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/lib"))
from atspi_session import (Ended, app_window, cannot_run, deadline,  # noqa: E402
                           inside_private_session, poll, require, run_in_private_session,
                           start_accessibility_bus, start_weston, start_xvfb, stop)
from wayland_test import (CLIENT_SIZE, SOCKET, WAYLAND_PLUGIN, platform_plugins,  # noqa: E402
                          session_environment)

DEADLINE = 40  # seconds for one run; CTest's timeout is the outer guard
OUTPUT = (800, 600)  # Weston's output, an X window at the top left of the Xvfb screen
BACKGROUND = "#7f7f7f"
# A plain background, no panel and no animations, so that the screen shows the window alone.
WESTON_INI = f"""[shell]
background-color=0xff{BACKGROUND[1:]}
panel-position=none
animation=none
close-animation=none
startup-animation=none
"""
TITLE_BAR = 30  # the height of the title bar that Qt's Wayland plugin draws, on Qt 6.4 and 6.8


def frame(display):
    """The window's frame on Weston's output, as (x, y, width, height): the rows and the columns
    that are mostly not background, so that Weston's cursor, wherever it was left, is not taken
    for part of the window. None while there is none."""
    shot = subprocess.run(["import", "-window", "root", "png:-"],
                          env=dict(os.environ, DISPLAY=display), capture_output=True, check=True,
                          timeout=10).stdout
    width, height = OUTPUT
    pixels = subprocess.run(
        ["convert", "png:-", "-crop", f"{width}x{height}+0+0", "+repage", "-depth", "8", "rgb:-"],
        input=shot, capture_output=True, check=True, timeout=10).stdout
    background = bytes.fromhex(BACKGROUND[1:])
    shown = [[pixels[i:i + 3] != background for i in range(r * width * 3, (r + 1) * width * 3, 3)]
             for r in range(height)]
    rows = [r for r in range(height) if sum(shown[r]) > CLIENT_SIZE[0] // 2]
    columns = [c for c in range(width)
               if sum(shown[r][c] for r in range(height)) > CLIENT_SIZE[1] // 2]
    if not rows or not columns:
        return None
    return columns[0], rows[0], columns[-1] + 1 - columns[0], rows[-1] + 1 - rows[0]


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=True,
                   timeout=10)


# (what, where on the frame (x, y, width, height) to click, clicks, environment, when it applies)
# The title bar is Qt's choice: its "bradient" one, and on GNOME, from Qt 6.8, its GNOME-like one.
# Qt 6.4 keeps the fixed size when Weston maximises the window at the button's request, and Weston
# ends a client for that before the window hears of it: nothing the window can undo, so that case
# is left out there.
CASES = [
    ("a double-click on the title bar", lambda x, y, w, h: (x + w // 4, y + TITLE_BAR // 2), 2,
     {}, lambda qt, plugins: True),
    ("a click on the title bar's maximise button",
     lambda x, y, w, h: (x + w - BUTTON_FROM_RIGHT, y + TITLE_BAR // 2), 1, {},
     lambda qt, plugins: qt >= (6, 8)),
    ("a double-click on GNOME's title bar", lambda x, y, w, h: (x + w // 4, y + TITLE_BAR // 2),
     2, {"XDG_CURRENT_DESKTOP": "GNOME"},
     lambda qt, plugins: os.path.exists(os.path.join(plugins, "../wayland-decoration-client/"
                                                                "libadwaita.so"))),
]
BUTTON_FROM_RIGHT = 40  # the middle of bradient's maximise button, from the frame's right edge


def outer(binary, plugins):
    require({"weston": "weston", "Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick"},
            binary)
    if not os.path.exists(os.path.join(plugins, WAYLAND_PLUGIN)):
        cannot_run(f"Qt's Wayland plugin {WAYLAND_PLUGIN} is not in {plugins} (Debian package "
                   f"qt6-wayland)")
    return run_in_private_session(__file__, sys.argv[1:])


def check_case(Atspi, binary, env, display, tmp, case):
    """Starts the window, clicks as the case says and returns the failures; ends the window."""
    what, where, clicks, extra, _ = case
    log = open(os.path.join(tmp, "tandrel.log"), "w+b")
    app = subprocess.Popen([binary], env=dict(env, **extra), stdout=log, stderr=log)
    try:
        root = poll("the window on the accessibility bus", lambda: app_window(Atspi, app.pid),
                    app, 10)
        failures = []
        plugins = platform_plugins(app.pid)
        if plugins != [WAYLAND_PLUGIN]:
            failures.append(f"Qt platform plugins loaded: {plugins}, expected [{WAYLAND_PLUGIN!r}]")

        # The pointer off the window; Weston's cursor stays drawn where it left the output.
        xdotool(display, "mousemove", str(OUTPUT[0] + 10), str(OUTPUT[1] + 10))
        seen = [None]

        def drawn():
            # Twice the same, once the desktop's background is drawn around it.
            last, seen[0] = seen[0], frame(display)
            return seen[0] if seen[0] and seen[0] == last else None

        before = poll("the window drawn on the screen", drawn, app, 5, step=0.2)
        x, y = where(*before)
        xdotool(display, "mousemove", str(x), str(y), "click", "--repeat", str(clicks), "--delay",
                "80", "1")
        xdotool(display, "mousemove", str(OUTPUT[0] + 10), str(OUTPUT[1] + 10))
        # A maximise, and the window's way back or its end, follow within a few round trips.
        time.sleep(1)
        if app.poll() is not None:
            log.seek(0)
            return failures + [f"after {what} the program ended with exit code "
                               f"{app.returncode}; it said: "
                               f"{log.read().decode(errors='replace').strip()}"]
        size = root.get_size()
        if (size.x, size.y) != CLIENT_SIZE:
            failures.append(f"after {what} the client area is {size.x} x {size.y}, expected "
                            f"{CLIENT_SIZE[0]} x {CLIENT_SIZE[1]}")
        after = frame(display)
        if after != before:
            failures.append(f"{what} took the frame from {before} to {after}")
        if not failures:
            print(f"{what} at {x}, {y} left the {before[2]} x {before[3]} frame and the program "
                  f"as they were")
        return failures
    finally:
        stop(app)
        log.close()


def inner(binary, plugins, qt):
    deadline(DEADLINE)
    tmp = tempfile.mkdtemp(prefix="tandrel-wayland-title.")
    xvfb = weston = None
    try:
        run = os.path.join(tmp, "run")
        os.mkdir(run, 0o700)
        for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"):
            os.environ.pop(name, None)
        os.environ["XDG_RUNTIME_DIR"] = run
        xvfb, display = start_xvfb(tmp)
        config = os.path.join(tmp, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(WESTON_INI)
        # Only Weston is shown the X server.
        os.environ["DISPLAY"] = display
        weston = start_weston(tmp, SOCKET, f"--width={OUTPUT[0]}", f"--height={OUTPUT[1]}",
                              config=config, backend="x11-backend.so")
        del os.environ["DISPLAY"]
        Atspi, _ = start_accessibility_bus("XDG_RUNTIME_DIR")
        env = session_environment(run, tmp)
        failures = []
        for case in CASES:
            if case[4](qt, plugins):
                failures += check_case(Atspi, binary, env, display, tmp, case)
            else:
                print(f"{case[0]}: not on this Qt ({'.'.join(map(str, qt))})")
        for f in failures:
            print(f"FAIL: {f}")
        return 1 if failures else 0
    except Ended as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        deadline(0)
        stop(weston, xvfb)
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        print("usage: wayland_title_bar_test.py BINARY QT_PLATFORM_PLUGINS QT_VERSION",
              file=sys.stderr)
        return 2
    binary, plugins = os.path.abspath(sys.argv[1]), sys.argv[2]
    qt = tuple(int(v) for v in sys.argv[3].split(".")[:2])
    if not inside_private_session():
        return outer(binary, plugins)
    return inner(binary, plugins, qt)


if __name__ == "__main__":
    sys.exit(main())
