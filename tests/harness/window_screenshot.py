#!/usr/bin/python3
"""Starts the real window on a private desktop of the harness, runs a query with the keyboard as a
person would, and writes a picture of the window; scripts/screenshot.sh is its front.

    window_screenshot.py PROGRAM OUT.png KEY SCALE

The desktop has no window manager, so the picture is the window's client area alone, where Qt
put it, and nothing gives the window the keyboard until it is asked to. Each step is waited for
over AT-SPI, as a person waits to see it: the window up, Tab landing in the key box, each
character of KEY in it, and the answer in the window's other boxes. The picture is taken once it
differs from the one with KEY typed and two in a row are the same: the answer drawn, in full.
Exit 0 with OUT.png written; 1, saying why, when a step does not come within 10 s or this machine
lacks a program it needs."""

import contextlib
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402

STEP = 10  # seconds for each step


class Failed(Exception):
    """A step that did not come; the message says which."""


def xdotool(*args):
    done = harness.run_bounded(f"xdotool {args[0]}", ["xdotool", *args], STEP,
                               capture_output=True, text=True)
    if done.returncode != 0:
        raise Failed(f"xdotool {args[0]} failed: {done.stderr.strip()}")
    return done.stdout


def shoot(window, path):
    """What the screen shows of the X window, its client area, into path."""
    place = dict(line.split("=", 1) for line in
                 xdotool("getwindowgeometry", "--shell", window).split())
    crop = f"{place['WIDTH']}x{place['HEIGHT']}+{place['X']}+{place['Y']}"
    done = harness.run_bounded("import", ["import", "-window", "root", "-crop", crop, "+repage",
                                          path], 20, capture_output=True, text=True)
    if done.returncode != 0:
        raise Failed(f"import failed: {done.stderr.strip()}")
    with open(path, "rb") as f:
        return f.read()


def keysym(character):
    """xdotool's name of the key that types character, whichever it is: the Unicode keysym, for
    which xdotool maps a spare key."""
    return f"U{ord(character):04X}"


def showing(Atspi, n):
    return n.get_state_set().contains(Atspi.StateType.SHOWING)


def focused_text_box(Atspi, root):
    for n in harness.walk(root):
        states = n.get_state_set()
        if (harness.role(n) == "text" and states.contains(Atspi.StateType.FOCUSED)
                and states.contains(Atspi.StateType.EDITABLE)):
            return n
    return None


def answer(Atspi, root, key_box):
    """What the window's boxes besides the key box show."""
    return [harness.text(n) for n in harness.walk(root)
            if harness.role(n) == "text" and showing(Atspi, n) and n != key_box]


def screenshot(program, out, key, scale):
    with contextlib.ExitStack() as stack:
        desktop = harness.Desktop(stack, "screenshot")
        # This program's own tools (xdotool, import) work on the desktop too.
        stack.enter_context(harness.environment(desktop.changes))
        Atspi = desktop.atspi
        try:
            window = stack.enter_context(harness.Window(
                Atspi, [program], desktop.folder,
                harness.window_environment(QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=scale),
                timeout=STEP))
        except harness.WaitTimeout:
            why = f"within {STEP} s"
        except harness.Ended as e:
            why = "before " + str(e).rsplit(": ", 1)[-1]
        else:
            why = None
        if why:
            raise Failed(f"the window did not appear on the accessibility bus {why}; it said: "
                         f"{harness.said(os.path.join(desktop.folder, 'window.log'))}")

        def wait(what, probe):
            """probe()'s answer; what the window did not do, when it does not come."""
            try:
                return harness.until(what, probe, STEP, window.process)
            except harness.WaitTimeout:
                why = f"within {STEP} s"
            except harness.Ended:
                why = f"before it ended with exit code {window.process.returncode}"
            raise Failed(f"the window did not {what} {why}; it said: {window.process.said()}")

        def x_windows():
            # xdotool fails while it finds none.
            return harness.run_bounded("xdotool search", [
                "xdotool", "search", "--onlyvisible", "--pid", str(window.pid)], STEP,
                capture_output=True, text=True).stdout.split()

        x_window = wait("appear on the X server", x_windows)[0]
        xdotool("windowfocus", "--sync", x_window)
        harness.keys("Tab")
        key_box = wait("take the focus into a text box on Tab",
                       lambda: focused_text_box(Atspi, window.root))
        # One character at a time, each seen in the box before the next: xdotool maps a
        # character onto a spare key and maps the key back afterwards, so a character read late
        # would be read as another.
        typed = ""
        for character in key:
            harness.keys(keysym(character))
            typed += character
            wait(f"take {typed} into the key box", lambda: harness.text(key_box) == typed)
        before_picture = shoot(x_window, os.path.join(desktop.folder, "typed.png"))
        before = answer(Atspi, window.root, key_box)
        harness.keys("Return")
        wait("answer the query", lambda: answer(Atspi, window.root, key_box) != before)
        taken = os.path.join(desktop.folder, "answered.png")
        last = [before_picture]

        def drawn():
            picture = shoot(x_window, taken)
            settled = picture == last[0] and picture != before_picture
            last[0] = picture
            return settled

        wait("draw its answer", drawn)
        shutil.copyfile(taken, out)


def main(argv):
    if len(argv) != 4:
        print("usage: window_screenshot.py PROGRAM OUT.png KEY SCALE", file=sys.stderr)
        return 2
    program, out, key, scale = argv
    # As a shell finds it: a bare name on PATH, a path from here.
    if os.sep not in program:
        program = shutil.which(program) or program
    program, out = os.path.abspath(program), os.path.abspath(out)
    try:
        harness.Desktop.require()
        harness.require_programs({"xdotool": "xdotool", "import": "imagemagick"})
        harness.require_executable(program)
        screenshot(program, out, key, scale)
    except harness.CannotRun as e:
        print(f"screenshot: cannot run here: {e}", file=sys.stderr)
        return 1
    except (Failed, AssertionError, harness.Ended, OSError, subprocess.CalledProcessError) as e:
        # AssertionError: a program missing where TANDREL_TESTS_MUST_RUN is set, or not built.
        print(f"screenshot: {e}", file=sys.stderr)
        return 1
    print(f"screenshot: {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
