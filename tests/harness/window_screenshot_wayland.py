#!/usr/bin/python3
"""Starts the real window as a Wayland client of a private headless Weston, with no X server, runs
a query and writes a screenshot of the window as the compositor shows it, title bar included;
scripts/screenshot-wayland.py is its front.

    window_screenshot_wayland.py PROGRAM OUT.png KEY SCALE

SCALE is the output's scale (1 or 2), which the window follows as it would on a desktop set to
it. With no input devices on the headless back end, the key is put into the key box and 查询
pressed over AT-SPI. Needs weston, imagemagick and the AT-SPI packages (python3-gi,
gir1.2-atspi-2.0, at-spi2-core, dbus-bin, dbus-daemon).
"""

import contextlib
import glob
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

KEY_BOX = "输入查询内容(如:苹果):"
SOCKET = "wayland-tandrel"
# A plain background and no panel, so that trimming the background leaves the window alone; no
# fading in of the screen or the window, which a picture taken as it ends shows a shade darker.
WESTON_INI = """[shell]
background-color=0xff7f7f7f
panel-position=none
startup-animation=none
animation=none
"""


def fail(why):
    print(f"screenshot-wayland: {why}", file=sys.stderr)
    sys.exit(1)


def screen(folder):
    """The pixels of the window, as weston-screenshooter shows the screen in folder."""
    for old in glob.glob(os.path.join(folder, "wayland-screenshot-*.png")):
        os.remove(old)
    harness.run_bounded("weston-screenshooter", ["weston-screenshooter"], 10, cwd=folder,
                        check=True)
    shots = glob.glob(os.path.join(folder, "wayland-screenshot-*.png"))
    if len(shots) != 1:
        fail(f"weston-screenshooter left {len(shots)} pictures")
    # The pixels alone: the PNG also carries the file's times.
    return harness.run_bounded("convert", ["convert", shots[0], "-trim", "+repage", "rgb:-"], 30,
                               capture_output=True, check=True).stdout


def shoot(binary, out, key, scale):
    with contextlib.ExitStack() as stack:
        session = harness.Desktop(stack, "shot-wayland", x=False, accessibility=False)
        # Weston, the buses and this program's own tools work on the desktop too.
        stack.enter_context(harness.environment(session.changes))
        config = os.path.join(session.folder, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(WESTON_INI)
        # Pixels need a renderer, and the screenshooter the debug protocols.
        weston = stack.enter_context(harness.Weston(
            session.folder, os.environ, SOCKET, "--use-pixman", "--debug", "--width=1280",
            "--height=800", f"--scale={scale}", config=config))
        os.environ.update(weston.environment)
        atspi = session.bus.start_accessibility_bus()
        env = harness.window_environment(XDG_SESSION_TYPE="wayland")
        window = stack.enter_context(harness.Window(atspi, [binary], session.folder, env))
        window.node("text", KEY_BOX).set_text_contents(key)
        harness.press(window.node("button", "查询"))
        results = window.node("text", "查询结果")
        harness.until("the query's result", lambda: harness.text(results), 3, window.process)
        # The frame that shows it comes after: the picture is taken once two in a row agree.
        last = [None]

        def settled():
            picture = screen(session.folder)
            same = picture == last[0]
            last[0] = picture
            return same

        harness.until("the window's picture to settle", settled, 10, window.process)
        shots = glob.glob(os.path.join(session.folder, "wayland-screenshot-*.png"))
        subprocess.run(["convert", shots[0], "-trim", "+repage", out], check=True, timeout=30)
        print(f"screenshot-wayland: {out}")
        return 0


def main():
    if len(sys.argv) != 5:
        print("usage: window_screenshot_wayland.py PROGRAM OUT.png KEY SCALE", file=sys.stderr)
        return 2
    binary, out = (os.path.abspath(path) for path in sys.argv[1:3])
    key, scale = sys.argv[3:5]
    try:
        harness.Desktop.require(x=False)
        harness.require_programs({"weston": "weston", "weston-screenshooter": "weston",
                                  "convert": "imagemagick"})
        harness.require_executable(binary)
    except (harness.CannotRun, AssertionError) as e:
        fail(str(e))
    try:
        return shoot(binary, out, key, scale)
    except (harness.Ended, AssertionError, subprocess.CalledProcessError) as e:
        fail(str(e))


if __name__ == "__main__":
    sys.exit(main())
