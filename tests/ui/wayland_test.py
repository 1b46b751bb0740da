#!/usr/bin/python3
"""The real window as a native Wayland client, with no X server at all, read over AT-SPI.

    wayland_test.py BINARY LOOKUP MAKER_SITE PRODUCT_WORD VERSION_TEXT QT_PLATFORM_PLUGINS

Starts Weston's headless back end and a private D-Bus session, then starts BINARY as a Wayland
session starts a program (XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY, no DISPLAY, no
QT_QPA_PLATFORM), so that Qt has to choose its Wayland plugin by itself. Over the accessibility
bus it checks the window's title and client size, runs a query for 苹果 and compares its lines
with what LOOKUP (tandrel-lookup) prints, opens the notes page, presses 更新 and checks that
the opener got exactly the update page's address on MAKER_SITE, its query PRODUCT_WORD followed
by VERSION_TEXT (all three the build's settings), starts BINARY a second time, which must end at
once, silently and with exit code 0, leaving one window, and ends the first with 退出.
QT_PLATFORM_PLUGINS is the directory of Qt's platform plugins, where qt6-wayland puts its own.
Exit 0 on success, 1 on a failure, 77 when Weston, Qt's Wayland plugin or the AT-SPI packages
are missing (CTest: skipped), or 1 for that too when TANDREL_TESTS_MUST_RUN is set, as CI sets it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/lib"))
from atspi_session import (Ended, app_window, applications, deadline,  # noqa: E402
                           inside_private_session, install_recording_opener, node, poll, press,
                           read_opened, read_tree, require, run_in_private_session, cannot_run,
                           start_accessibility_bus, start_weston, stop, text,
                           window_environment)

DEADLINE = 25  # seconds for one run; CTest's timeout is the outer guard
TITLE = None  # the product's name, from the command line
CLIENT_SIZE = (465, 325)
KEY_BOX = "输入查询内容(如:苹果):"
KEY = "苹果"
NOTES_FIRST = "成人每日需要热量"
NOTES_LAST = "1 千卡：是能使出1毫升水上升摄氏1度的热量"
SOCKET = "wayland-tandrel"
WAYLAND_PLUGIN = "libqwayland-generic.so"


def session_environment(run, bin_dir):
    """What a Wayland desktop hands a program it starts, and nothing that leads to X11."""
    env = window_environment(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=SOCKET,
                             XDG_RUNTIME_DIR=run, PATH=bin_dir + os.pathsep + os.environ["PATH"])
    for name in ("DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"):
        env.pop(name, None)
    return env


def platform_plugins(pid):
    """The Qt platform plugins loaded into process pid."""
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps:
        return sorted({os.path.basename(line.split()[-1]) for line in maps
                       if "/platforms/" in line})


def check_window(Atspi, app, root):
    failures = []
    plugins = platform_plugins(app.pid)
    if plugins != [WAYLAND_PLUGIN]:
        failures.append(f"Qt platform plugins loaded: {plugins}, expected [{WAYLAND_PLUGIN!r}]")
    if root.get_name() != TITLE:
        failures.append(f"window title {root.get_name()!r}, expected {TITLE!r}")
    size = root.get_size()
    if (size.x, size.y) != CLIENT_SIZE:
        failures.append(f"client area {size.x} x {size.y}, expected {CLIENT_SIZE[0]} x "
                        f"{CLIENT_SIZE[1]}")
    return failures


def lines_of(text_node):
    return text(text_node).strip("\n").split("\n")


def check_query(Atspi, app, nodes, expected):
    node(nodes, "text", KEY_BOX).set_text_contents(KEY)
    press(node(nodes, "button", "查询"))
    results = node(nodes, "text", "查询结果")
    try:
        poll(f"the lines for {KEY}", lambda: lines_of(results) == expected, app, 3)
    except TimeoutError:
        return [f"query for {KEY} shows {lines_of(results)!r}, expected {expected!r}"]
    return []


def check_notes_page(Atspi, app, nodes):
    notes = node(nodes, "text", "相关常识")
    results = node(nodes, "text", "查询结果")
    press(node(nodes, "page tab", "相关常识"))

    def showing(n):
        return n.get_state_set().contains(Atspi.StateType.SHOWING)

    try:
        poll("the notes page", lambda: showing(notes) and not showing(results), app, 3)
    except TimeoutError:
        return [f"after its tab, the notes box is {'' if showing(notes) else 'not '}showing and "
                f"the result box {'is' if showing(results) else 'is not'}"]
    lines = lines_of(notes)
    if (lines[0], lines[-1]) != (NOTES_FIRST, NOTES_LAST):
        return [f"the notes page shows {lines[0]!r} ... {lines[-1]!r}"]
    return []


def check_update(app, nodes, opened, address):
    press(node(nodes, "button", "更新"))
    try:
        got = poll("the update page opened", lambda: read_opened(opened), app, 5)
    except TimeoutError:
        return ["更新 opened nothing"]
    return [] if got == address else [f"更新 opened {got!r}, expected {address!r}"]


def check_second_start(Atspi, binary, env, app):
    try:
        second = subprocess.run([binary], env=env, capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        return ["a second start was still running after 10 s"]
    failures = []
    if second.returncode != 0:
        failures.append(f"a second start ended with exit code {second.returncode}")
    if second.stdout or second.stderr:
        failures.append(f"a second start said {(second.stdout + second.stderr).decode()!r}")
    if app.poll() is not None:
        failures.append(f"the first window ended with exit code {app.returncode}")
    windows = [(a.get_process_id(), a.get_child_at_index(i).get_name())
               for a in applications(Atspi) if a.get_name() == TITLE
               for i in range(a.get_child_count())]
    if windows != [(app.pid, TITLE)]:
        failures.append(f"after a second start the bus holds windows {windows}, expected one of "
                        f"process {app.pid}")
    return failures


def check_exit(app, nodes):
    press(node(nodes, "button", "退出"))
    try:
        rc = app.wait(5)
    except subprocess.TimeoutExpired:
        return ["the window was still running 5 s after 退出"]
    return [] if rc == 0 else [f"退出 ended the program with exit code {rc}"]


def outer(binary, lookup, plugins):
    """Checks the tools and runs this script again inside a private D-Bus session."""
    require({"weston": "weston"}, binary)
    if not os.path.exists(os.path.join(plugins, WAYLAND_PLUGIN)):
        cannot_run(f"Qt's Wayland plugin {WAYLAND_PLUGIN} is not in {plugins} (Debian package "
                   f"qt6-wayland)")
    if not os.access(lookup, os.X_OK):
        print(f"FAIL: {lookup} is not an executable program")
        return 1
    return run_in_private_session(__file__, sys.argv[1:])


def inner(binary, lookup, update_page):
    deadline(DEADLINE)
    tmp = tempfile.mkdtemp(prefix="tandrel-wayland.")
    weston = app = None
    try:
        expected = subprocess.run([lookup, KEY], capture_output=True, check=True,
                                  text=True).stdout.rstrip("\n").split("\n")
        run = os.path.join(tmp, "run")
        os.mkdir(run, 0o700)
        # Nothing here may reach an X server, the accessibility bus included.
        for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"):
            os.environ.pop(name, None)
        os.environ["XDG_RUNTIME_DIR"] = run
        weston = start_weston(tmp, SOCKET)
        Atspi, _ = start_accessibility_bus("XDG_RUNTIME_DIR")
        bin_dir, opened = install_recording_opener(tmp)
        env = session_environment(run, bin_dir)
        started = time.monotonic()
        log = open(os.path.join(tmp, "tandrel.log"), "w+b")
        app = subprocess.Popen([binary], env=env, stdout=log, stderr=log)
        try:
            root = poll("the window on the accessibility bus", lambda: app_window(Atspi, app.pid),
                        app, 10)
        except Ended as e:
            log.seek(0)
            print(f"FAIL: {e}; it said: {log.read().decode(errors='replace').strip()}")
            with open(os.path.join(tmp, "weston.log"), errors="replace") as f:
                print("Weston said:", f.read().strip())
            return 1
        print(f"window on the bus after {time.monotonic() - started:.2f} s, as a Wayland client "
              f"of Weston with no X server")
        nodes = read_tree(root)

        failures = check_window(Atspi, app, root)
        failures += check_query(Atspi, app, nodes, expected)
        failures += check_notes_page(Atspi, app, nodes)
        failures += check_update(app, nodes, opened, update_page)
        failures += check_second_start(Atspi, binary, env, app)
        if app.poll() is None:
            failures += check_exit(app, nodes)
        log.seek(0)
        said = log.read().decode(errors="replace").strip()
        if said:
            print(f"the window said: {said}")
        for f in failures:
            print(f"FAIL: {f}")
        return 1 if failures else 0
    finally:
        deadline(0)
        stop(app, weston)
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    global TITLE
    if len(sys.argv) != 8:
        print("usage: wayland_test.py BINARY LOOKUP MAKER_SITE PRODUCT_WORD VERSION_TEXT "
              "QT_PLATFORM_PLUGINS PRODUCT_NAME", file=sys.stderr)
        return 2
    binary, lookup = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    site, product_word, version_text, plugins, TITLE = sys.argv[3:]
    if not inside_private_session():
        return outer(binary, lookup, plugins)
    return inner(binary, lookup, f"{site}/?qq={product_word}{version_text}")


if __name__ == "__main__":
    sys.exit(main())
