#!/usr/bin/python3
"""Starts the real window as a Wayland client of a private headless Weston, runs a query and writes
a screenshot of the window as the compositor shows it, title bar included
(tests/harness/window_screenshot_wayland.py does it all).

    scripts/screenshot-wayland.py [BINARY] [OUT.png] [KEY] [SCALE]

SCALE is the output's scale, 1 or 2. Needs weston, imagemagick and the AT-SPI packages. Works from
any directory: paths given are taken from where it is run, the defaults are in the checkout
(build/bin/tandrel, build/screenshot-wayland.png).
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
defaults = [os.path.join(ROOT, "build", "bin", "tandrel"),
            os.path.join(ROOT, "build", "screenshot-wayland.png"), "苹果", "1"]
given = sys.argv[1:5]
program = os.path.join(ROOT, "tests", "harness", "window_screenshot_wayland.py")
os.execv(sys.executable, [sys.executable, program, *given, *defaults[len(given):]])
