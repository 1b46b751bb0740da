#!/usr/bin/python3
"""Starts the real window as a Wayland client of a private headless Weston, with no X server, runs
a query and writes a screenshot of the window as the compositor shows it, title bar included.

    scripts/screenshot-wayland.py [BINARY] [OUT.png] [KEY] [SCALE]

SCALE is the output's scale (1 or 2), which the window follows as it would on a desktop set to
it. With no input devices on the headless back end, the key is put into the key box and 查询
pressed over AT-SPI. Needs weston, imagemagick and the AT-SPI packages (python3-gi,
gir1.2-atspi-2.0, at-spi2-core, dbus-bin, dbus-daemon). Works from any directory: paths given are
taken from where it is run, the defaults are in the checkout (build/bin/tandrel,
build/screenshot-wayland.png).
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(ROOT, "scripts/lib"))
from atspi_session import (app_window, deadline, inside_private_session, node, poll,  # noqa: E402
                           press, read_tree, require, run_in_private_session,
                           start_accessibility_bus, start_weston, stop, text,
                           window_environment)

KEY_BOX = "输入查询内容(如:苹果):"
SOCKET = "wayland-tandrel"
# A plain background and no panel, so that trimming the background leaves the window alone.
WESTON_INI = """[shell]
background-color=0xff7f7f7f
panel-position=none
"""


def fail(why):
    print(f"screenshot-wayland: {why}", file=sys.stderr)
    sys.exit(1)


def shoot(binary, out, key, scale):
    deadline(30)
    tmp = tempfile.mkdtemp(prefix="tandrel-shot-wayland.")
    weston = app = None
    try:
        run = os.path.join(tmp, "run")
        os.mkdir(run, 0o700)
        for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"):
            os.environ.pop(name, None)
        os.environ["XDG_RUNTIME_DIR"] = run
        config = os.path.join(tmp, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(WESTON_INI)
        # Pixels need a renderer, and the screenshooter the debug protocols.
        weston = start_weston(tmp, SOCKET, "--use-pixman", "--debug", "--width=1280",
                              "--height=800", f"--scale={scale}", config=config)
        Atspi, _ = start_accessibility_bus("XDG_RUNTIME_DIR")
        env = window_environment(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=SOCKET)
        for name in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR"):
            env.pop(name, None)
        app = subprocess.Popen([binary], env=env)
        root = poll("the window on the accessibility bus", lambda: app_window(Atspi, app.pid),
                    app, 10)
        nodes = read_tree(root)
        node(nodes, "text", KEY_BOX).set_text_contents(key)
        press(node(nodes, "button", "查询"))
        results = node(nodes, "text", "查询结果")
        poll("the query's result", lambda: text(results), app, 3)
        time.sleep(0.5)  # for the frame that shows it
        subprocess.run(["weston-screenshooter"], cwd=tmp, check=True, timeout=10,
                       env=dict(os.environ, WAYLAND_DISPLAY=SOCKET))
        shots = glob.glob(os.path.join(tmp, "wayland-screenshot-*.png"))
        if len(shots) != 1:
            fail(f"weston-screenshooter left {len(shots)} pictures")
        subprocess.run(["convert", shots[0], "-trim", "+repage", out], check=True, timeout=30)
        print(f"screenshot-wayland: {out}")
        return 0
    finally:
        deadline(0)
        stop(app, weston)
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    args = sys.argv[1:]
    binary = os.path.abspath(args[0] if len(args) > 0 else os.path.join(ROOT, "build/bin/tandrel"))
    out = os.path.abspath(args[1] if len(args) > 1
                          else os.path.join(ROOT, "build/screenshot-wayland.png"))
    key = args[2] if len(args) > 2 else "苹果"
    scale = args[3] if len(args) > 3 else "1"
    if inside_private_session():
        return shoot(binary, out, key, scale)
    require({"weston": "weston", "weston-screenshooter": "weston", "convert": "imagemagick"},
            binary, missing=fail)
    return run_in_private_session(__file__, [binary, out, key, scale])


if __name__ == "__main__":
    sys.exit(main())
