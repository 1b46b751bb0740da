"""Weston's headless back end: a Wayland compositor with no X server and no screen."""

import os

from .processes import Process
from .wait import Ended, until


class Weston:
    """with Weston(folder, env, socket, *options, config=None) as w: listening on the socket of
    that name in env's XDG_RUNTIME_DIR, with the weston.ini config or none; w.environment holds
    WAYLAND_DISPLAY. Its log is folder/weston.log. backend="x11-backend.so" runs it in a window
    of the X server that env names instead, for its pointer. Needs weston (Debian package
    weston)."""

    def __init__(self, folder, env, socket, *options, config=None, backend="headless-backend.so"):
        self.folder = folder
        self.backend = backend
        self.env = env
        self.socket = socket
        self.options = options
        self.config = config
        self.environment = {"WAYLAND_DISPLAY": socket}

    def __enter__(self):
        self.log = os.path.join(self.folder, "weston.log")
        self.process = Process(
            "weston-output",
            ["weston", f"--backend={self.backend}", f"--socket={self.socket}",
             f"--config={self.config}" if self.config else "--no-config", "--idle-time=0",
             f"--log={self.log}", *self.options], self.folder, env=self.env)
        path = os.path.join(self.env["XDG_RUNTIME_DIR"], self.socket)
        try:
            until("Weston's socket", lambda: os.path.exists(path), 10, self.process, step=0.02)
        except (Ended, AssertionError):
            self.process.stop()
            raise Ended(f"Weston did not start; it said: {self.said()}")
        return self

    def said(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read().strip() or "nothing"
        except FileNotFoundError:
            return "nothing"

    def __exit__(self, *_):
        self.process.stop()
