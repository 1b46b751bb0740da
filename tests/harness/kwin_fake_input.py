"""Keys typed through KWin's own input path, its org_kde_kwin_fake_input Wayland protocol, as
KDE Connect and test tools type them. A few requests of the Wayland wire protocol spoken here
directly on the compositor's socket, so that no Wayland binding or protocol package is needed.
KWin grants the protocol to every client only with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 in its
environment (desktops.WaylandCompositor sets it)."""

import os
import socket
import struct

from .wait import WaitTimeout

# Linux input key codes (linux/input-event-codes.h)
KEY_BACKSPACE, KEY_ENTER, KEY_A = 14, 28, 30

_DISPLAY, _REGISTRY = 1, 2
_PRESSED, _RELEASED = 1, 0


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class _Connection:
    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(5)
        self.socket.connect(path)
        self.next_id = _REGISTRY + 1
        self.buffer = b""

    def send(self, object_id, opcode, arguments=b""):
        self.socket.sendall(struct.pack("<II", object_id, (8 + len(arguments)) << 16 | opcode)
                            + arguments)

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def events(self):
        """The events the compositor sends, as (object, opcode, arguments), as they come."""
        while True:
            while len(self.buffer) >= 8:
                object_id, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) < size:
                    break
                event, self.buffer = self.buffer[:size], self.buffer[size:]
                if object_id == _DISPLAY and word & 0xFFFF == 0:
                    _, code = struct.unpack_from("<II", event, 8)
                    raise AssertionError(f"KWin refused a fake input request (error {code})")
                yield object_id, word & 0xFFFF, event[8:]
            try:
                chunk = self.socket.recv(4096)
            except socket.timeout:
                raise WaitTimeout("KWin did not answer on its Wayland socket within 5 s") from None
            if not chunk:
                raise AssertionError("KWin closed the Wayland connection")
            self.buffer += chunk

    def round_trip(self):
        """Everything the compositor sent until it has handled every request sent before."""
        callback = self.new_id()
        self.send(_DISPLAY, 0, struct.pack("<I", callback))
        seen = []
        for event in self.events():
            if event[0] == callback:
                return seen
            seen.append(event)

    def close(self):
        self.socket.close()


class Keyboard:
    """with Keyboard(env) as k: k.press(KEY...). A fake input device of the KWin whose socket
    env's XDG_RUNTIME_DIR and WAYLAND_DISPLAY name; one for all the keys of a case, since the keys
    that a new device types at once may be lost."""

    def __init__(self, env):
        self.connection = _Connection(os.path.join(env["XDG_RUNTIME_DIR"],
                                                   env["WAYLAND_DISPLAY"]))

    def __enter__(self):
        c = self.connection
        try:
            c.send(_DISPLAY, 1, struct.pack("<I", _REGISTRY))
            interface = "org_kde_kwin_fake_input"
            offered = None
            for object_id, opcode, arguments in c.round_trip():
                if object_id == _REGISTRY and opcode == 0:
                    name, length = struct.unpack_from("<II", arguments)
                    if arguments[8:8 + length - 1].decode() == interface:
                        version = struct.unpack_from("<I", arguments,
                                                     8 + length + (-length % 4))[0]
                        offered = (name, version)
            if offered is None or offered[1] < 4:
                raise AssertionError(f"KWin offers no {interface} with keys (version 4): "
                                     f"{offered}")
            self.fake = c.new_id()
            c.send(_REGISTRY, 0, struct.pack("<I", offered[0]) + _string(interface)
                   + struct.pack("<II", 4, self.fake))
            c.send(self.fake, 0, _string("tandrel tests") + _string("typing into the window"))
            c.round_trip()
        except BaseException:
            c.close()
            raise
        return self

    def press(self, *keys):
        """Each key (a Linux key code) pressed and let go, the ones before the last held down
        meanwhile; returns once KWin has handled them."""
        for key in keys:
            self.connection.send(self.fake, 10, struct.pack("<II", key, _PRESSED))
        for key in reversed(keys):
            self.connection.send(self.fake, 10, struct.pack("<II", key, _RELEASED))
        self.connection.round_trip()

    def __exit__(self, *_):
        self.connection.close()
