"""Keys and the clipboard on the X server of the case's desktop, as a person types and copies:
real key events through the server (xdotool) and a clipboard owner that another program is
(xclip)."""

import subprocess

from .wait import run_bounded


def keys(*names, delay_ms=50):
    """Each of names (xdotool's key names: "ctrl+v", "Return") pressed and let go in turn."""
    run_bounded("xdotool key " + " ".join(names),
                ["xdotool", "key", "--delay", str(delay_ms), *names], 30, check=True)


def set_clipboard(text):
    """text on the clipboard, owned by xclip, which stays to serve the selection until another
    program takes it."""
    xclip = subprocess.Popen(["xclip", "-selection", "clipboard"], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    xclip.communicate(text.encode(), timeout=10)
