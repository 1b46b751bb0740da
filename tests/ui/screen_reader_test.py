#!/usr/bin/python3
"""The real window as a screen reader sees it over AT-SPI: roles and names of its controls.

    screen_reader_test.py BINARY PRODUCT_WORD VERSION_TEXT

Starts BINARY under a private Xvfb and a private D-Bus session (so its accessibility bus and
registry are this run's alone), reads the accessibility tree the way Orca does, and checks the
role and name of every control that takes the focus, the two link labels and the page tabs.
Then it tries, as a client may, to change what the user cannot: the read-only version field and
the hidden calorie table must stay as they are, and the key box must stay editable.
VERSION_TEXT, what the version field shows, and PRODUCT_WORD, which goes before it in the update
page's query, are the build's settings.
Exit 0 on success, 1 on a failure, 77 when the AT-SPI packages are missing (CTest: skipped), or
1 for that too when TANDREL_TESTS_MUST_RUN is set, as CI sets it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/lib"))
from atspi_session import (AGAIN, Ended, app_window, deadline, inside_private_session,  # noqa: E402
                           install_recording_opener, node, poll, press, read_opened, read_tree,
                           require, role, run_in_private_session, start_accessibility_bus,
                           start_xvfb, stop, text, text_selection, window_environment)

DEADLINE = 12  # seconds for one run; CTest's timeout is the outer guard

# (role, name, states it must have, states it must not have, actions it must offer)
# The key box takes its name from its buddy label, so it is read exactly as the label shows it,
# colon included; an AT reads the label's text and then the box's, as a sighted user does.
KEY_BOX = "输入查询内容(如:苹果):"
VC_LINE = "572/100 (大卡/克) VC饼干"
FIRST_ENTRY = "油炸土豆片"  # only the hidden calorie table holds it before a query
EXPECTED = [
    ("page tab", "查询", {"focusable"}, set(), {"Press"}),
    ("page tab", "相关常识", {"focusable"}, set(), {"Press"}),
    ("page tab", "关于", {"focusable"}, set(), {"Press"}),
    ("text", KEY_BOX, {"focusable", "editable"}, {"multi-line"}, set()),
    ("button", "查询", {"focusable"}, set(), {"Press"}),
    ("text", "查询结果", {"focusable", "multi-line"}, set(), set()),
    ("text", "相关常识", {"focusable", "multi-line"}, set(), set()),
    ("button", "更新", {"focusable"}, set(), {"Press"}),
    ("button", "退出", {"focusable"}, set(), {"Press"}),
    ("text", "版本", {"focusable", "read-only"}, {"multi-line"}, set()),
    ("button", "正品行货", {"focusable"}, set(), {"Press"}),
    # Links are followed with the mouse or a screen reader's activate, never with Tab.
    ("link", "更多免费小工具", set(), {"focusable"}, {"Press"}),
    # and the partner's link, named by the build (added in main)
]


def outer(binary, product_word, version_text, partner_name):
    """Checks the tools and runs this script again inside a private D-Bus session."""
    require({"Xvfb": "xvfb", "xdotool": "xdotool"}, binary)
    # Xvfb hands out the lowest free display, so on a machine where other X servers come and go
    # a start can lose its display; up to three runs, each with everything started afresh.
    return run_in_private_session(__file__, [binary, product_word, version_text, partner_name],
                                  attempts=3)


def check(Atspi, nodes):
    failures = []
    for kind, name, must, must_not, actions in EXPECTED:
        matches = [n for n in nodes if n[0] == kind and n[1] == name]
        if len(matches) != 1:
            failures.append(f"{kind} {name!r}: found {len(matches)} times, expected once")
            continue
        _, _, states, offered, _ = matches[0]
        if not must <= states:
            failures.append(f"{kind} {name!r}: lacks states {sorted(must - states)}")
        if must_not & states:
            failures.append(f"{kind} {name!r}: has states {sorted(must_not & states)}")
        if not actions <= offered:
            failures.append(f"{kind} {name!r}: lacks actions {sorted(actions - offered)}")

    # The key box's name comes from the label in front of it, and a screen reader that follows
    # the relation back finds that label.
    for _, name, _, _, box in (n for n in nodes if n[0] == "text" and n[1] == KEY_BOX):
        targets = [r.get_target(i) for r in box.get_relation_set()
                   if r.get_relation_type() == Atspi.RelationType.LABELLED_BY
                   for i in range(r.get_n_targets())]
        if [(role(t), t.get_name()) for t in targets] != [("label", name)]:
            failures.append(f"text {name!r}: not labelled by the label {name!r}")

    # The link captions appear once, as links: not also as plain labels.
    for name in (e[1] for e in EXPECTED if e[0] == "link"):
        roles = sorted(n[0] for n in nodes if n[1] == name)
        if roles != ["link"]:
            failures.append(f"{name!r} is exposed as {roles}")

    # Whatever else can take the focus must have a name too. The page control is not offered as
    # focusable: it hands its focus to its tab strip, which is read by the current tab's name.
    for kind, name, states, _, n in nodes:
        if "focusable" in states and not name.strip():
            parent = n.get_parent()
            failures.append(f"focusable {kind} without a name, in {role(parent)} "
                            f"{parent.get_name()!r}")

    # The banner is read by the words it shows large, the tool's name; the results box's scroll
    # bar, the one shown, by its direction.
    images = [(name, states) for kind, name, states, _, _ in nodes if kind == "image"]
    if len(images) != 1 or not images[0][0].endswith("工具") or "focusable" in images[0][1]:
        failures.append(f"the banner is not one unfocusable image named for its words: {images}")
    bars = sorted(name for kind, name, states, _, _ in nodes
                  if kind == "scroll bar" and "showing" in states)
    if bars != ["垂直"]:
        failures.append(f"the shown scroll bars are named {bars}, not ['垂直']")
    return failures


def check_hidden_table(nodes):
    """The hidden calorie table is on no branch of the tree, under any role."""
    failures = []
    expected = {e[1] for e in EXPECTED if e[0] == "text"}
    for kind, name, _, _, n in nodes:
        if kind == "text" and name not in expected:
            failures.append(f"text {name!r} is on the tree")
        if "Text" in n.get_interfaces() and FIRST_ENTRY in text(n):
            failures.append(f"{kind} {name!r} shows the calorie table")
    return failures


def check_read_only(GLib, nodes, app, opened, product_word, version_text):
    """Editing calls on the version field change nothing, while its text can still be selected
    and copied; the key box takes them, and a query and a link see the untouched data."""
    failures = []
    version = node(nodes, "text", "版本")
    key = node(nodes, "text", KEY_BOX)
    attempts = [
        ("SetTextContents", lambda: version.set_text_contents("9.9.9")),
        ("InsertText", lambda: version.insert_text(0, "9.9.9", 5)),
        ("DeleteText", lambda: version.delete_text(0, 4)),
        ("CutText", lambda: version.cut_text(0, 4)),
        ("PasteText", lambda: version.paste_text(0)),
    ]
    for what, attempt in attempts:
        try:
            attempt()
        except GLib.Error:
            pass  # a refusal may come back as an error; only the text counts
        now = text(version)
        if now != version_text:
            failures.append(f"version field: {what} changed it to {now!r}")
            return failures

    version.add_selection(2, 5)
    chosen = text_selection(version)
    if chosen != (2, 5):
        failures.append(f"version field: selection is {chosen[0]}..{chosen[1]}")
    key.set_text_contents("")
    version.copy_text(0, len(version_text))
    key.paste_text(0)
    try:
        poll("the version pasted into the key box", lambda: text(key) == version_text,
             app, 3)
    except TimeoutError:
        failures.append(f"version field: copied and pasted, the key box holds "
                        f"{text(key)!r}")

    key.set_text_contents("vc")
    press(node(nodes, "button", "查询"))
    results = node(nodes, "text", "查询结果")
    try:
        poll("the query's result", lambda: text(results).strip("\n") == VC_LINE, app, 3)
    except TimeoutError:
        failures.append(f"query for 'vc' shows {text(results)!r}")

    press(node(nodes, "button", "更新"))
    try:
        address = poll("the update page opened", lambda: read_opened(opened), app, 5)
        if not address.endswith("/?qq=" + product_word + version_text):
            failures.append(f"update opened {address!r}")
    except TimeoutError:
        failures.append("update opened nothing")
    return failures


def inner(binary, product_word, version_text):
    deadline(DEADLINE)
    tmp = tempfile.mkdtemp(prefix="tandrel-screen-reader.")
    xvfb = app = None
    try:
        run = os.path.join(tmp, "run")
        os.mkdir(run, 0o700)
        try:
            xvfb, display = start_xvfb(tmp)
        except Ended as e:
            print(e)
            return AGAIN
        os.environ.update(DISPLAY=display, XDG_RUNTIME_DIR=run)
        # The accessibility bus is started by the session bus and must see the same display.
        Atspi, GLib = start_accessibility_bus("DISPLAY", "XDG_RUNTIME_DIR")
        bin_dir, opened = install_recording_opener(tmp)
        started = time.monotonic()
        app = subprocess.Popen([binary], env=window_environment(
            QT_QPA_PLATFORM="xcb", PATH=bin_dir + os.pathsep + os.environ["PATH"]))

        try:
            root = poll("the window on the accessibility bus", lambda: app_window(Atspi, app.pid),
                        app, 8)
        except Ended as e:
            print(e)
            with open(os.path.join(tmp, "xvfb.log"), errors="replace") as log:
                print("Xvfb said:", log.read().strip() or "nothing")
            return AGAIN
        nodes = read_tree(root)
        print(f"window on the bus after {time.monotonic() - started:.2f} s; {len(nodes)} nodes")
        for kind, name, states, actions, _ in nodes:
            if name or "focusable" in states:
                focus = "focusable" if "focusable" in states else ""
                print(f"  {kind} | {name} | {focus} | {' '.join(sorted(actions))}")

        failures = check(Atspi, nodes) + check_hidden_table(nodes)
        if not failures:
            failures = check_read_only(GLib, nodes, app, opened, product_word, version_text)
        for f in failures:
            print(f"FAIL: {f}")
        return 1 if failures else 0
    finally:
        deadline(0)
        stop(app, xvfb)
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    if len(sys.argv) != 5:
        print("usage: screen_reader_test.py BINARY PRODUCT_WORD VERSION_TEXT PARTNER_NAME",
              file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    product_word, version_text, partner_name = sys.argv[2:]
    EXPECTED.append(("link", partner_name, set(), {"focusable"}, {"Press"}))
    if not inside_private_session():
        return outer(binary, product_word, version_text, partner_name)
    return inner(binary, product_word, version_text)


if __name__ == "__main__":
    sys.exit(main())
