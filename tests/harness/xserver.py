"""A private X server (Xvfb) that never resets, on a display number the server itself picks, with
a cookie of its own in a private XAUTHORITY.

-displayfd lets Xvfb take the lowest number it can hold and tell it back, so parallel runs never
guess the same one. -noreset: by default a server resets when its last client leaves and refuses
one that connects meanwhile, so a program started after a quick tool would fail now and then. The
cookie means no client of this run is ever served by another run's server, nor the other way round
(roots of other Debian releases share the abstract socket names but not /tmp)."""

import os
import select
import socket
import struct

from .processes import Process
from .wait import Ended, until

_COOKIE_NAME = b"MIT-MAGIC-COOKIE-1"
_FAMILY_WILD = 65535


def _write_authority(path, cookie):
    """An Xauthority file whose one entry fits any host and any display number."""
    def counted(data):
        return struct.pack(">H", len(data)) + data

    with open(path, "wb") as f:
        os.fchmod(f.fileno(), 0o600)
        f.write(struct.pack(">H", _FAMILY_WILD) + counted(b"") + counted(b"")
                + counted(_COOKIE_NAME) + counted(cookie))


def _answers(number, cookie):
    """Whether the server on the display's socket accepts a client holding cookie."""
    def padded(data):
        return data + b"\0" * (-len(data) % 4)

    request = (struct.pack("<BxHHHHxx", ord("l"), 11, 0, len(_COOKIE_NAME), len(cookie))
               + padded(_COOKIE_NAME) + padded(cookie))
    # The abstract name first, as libxcb tries it.
    for address in (f"\0/tmp/.X11-unix/X{number}", f"/tmp/.X11-unix/X{number}"):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            try:
                s.connect(address)
                s.sendall(request)
                return s.recv(1) == b"\1"
            except OSError:
                continue
    return False


class Xvfb:
    """with Xvfb(folder) as x: x.display (":N"), x.environment (DISPLAY, XAUTHORITY). Its log is
    folder/xvfb.log. Needs Xvfb (Debian package xvfb)."""

    def __init__(self, folder, screen="1280x800x24", *options):
        self.folder = folder
        self.screen = screen
        self.options = options
        self.process = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *_):
        self.stop()

    def start(self):
        cookie = os.urandom(16)
        self.authority = os.path.join(self.folder, "Xauthority")
        _write_authority(self.authority, cookie)
        r, w = os.pipe()
        try:
            self.process = Process(
                "xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen, "-nolisten",
                         "tcp", "-noreset", "-auth", self.authority, *self.options],
                self.folder, pass_fds=(w,))
        finally:
            os.close(w)
        number = b""
        with os.fdopen(r, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                if not select.select([pipe], [], [], 10)[0]:
                    self.stop()
                    raise Ended("Xvfb gave no display number within 10 s")
                chunk = pipe.read(16)
                if not chunk:
                    self.stop()
                    raise Ended(f"Xvfb ended before giving a display number; it said: "
                                f"{self.process.said()}")
                number += chunk
        self.number = int(number)
        self.display = f":{self.number}"
        self.environment = {"DISPLAY": self.display, "XAUTHORITY": self.authority}
        try:
            until(f"Xvfb on {self.display} to accept this run's cookie",
                  lambda: _answers(self.number, cookie), 5, self.process)
        except Exception:
            self.stop()
            raise
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.process is not None:
            # Waited for, so that the next server never races this one for its number.
            self.process.stop()
            self.process = None
