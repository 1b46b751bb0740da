"""The one harness of the tests that drive a window, a desktop or Wine.

Each case is a method of a harness.TestCase (Python's unittest), run alone in a process of its
own by run.py as one CTest test (cmake/Testing.cmake: tandrel_add_python_tests). The modules:
  cannot_run  skip (exit 77), or fail where TANDREL_TESTS_MUST_RUN is set
  wait        bounded waits that say what they waited for
  processes   started programs, each with its log, ended afterwards
  xserver     a private Xvfb that never resets, with its own display number and cookie
  openbox     a window manager on it
  desktops    the window managers of GNOME, KDE and Xfce on it; mutter and KWin on Wayland
  x11window   a window's place, frame and allowed actions as the window manager left them
  dbus        a private session bus and the accessibility bus
  weston      Weston's headless Wayland compositor
  atspi       reading and driving the window over AT-SPI
  x11input    keys and the clipboard on the desktop's X server
  opener      the recording xdg-open
  screenshots the screen of a failing case, into the build folder
  case        the TestCase base and the private Desktop of a class of cases
"""

from .atspi import (Window, app_window, applications, lines, loaded_plugins, node, press,
                    read_tree, role, text, text_selection, walk, window_environment)
from .cannot_run import (SKIPPED, CannotRun, cannot_run, must_run, require_executable,
                         require_file, require_gi, require_programs)
from .case import Desktop, TestCase, environment, temporary_folder
from .dbus import SessionBus, require_accessibility
from .openbox import Openbox
from .opener import RecordingOpener
from .processes import Process, stop
from .screenshots import screenshot
from .wait import Ended, WaitTimeout, run_bounded, until
from .weston import Weston
from .x11input import keys, set_clipboard
from .xserver import Xvfb

__all__ = [
    "Window",
    "app_window",
    "applications",
    "lines",
    "loaded_plugins",
    "node",
    "press",
    "read_tree",
    "role",
    "text",
    "text_selection",
    "walk",
    "window_environment",
    "SKIPPED",
    "CannotRun",
    "cannot_run",
    "must_run",
    "require_executable",
    "require_file",
    "require_gi",
    "require_programs",
    "Desktop",
    "TestCase",
    "environment",
    "temporary_folder",
    "SessionBus",
    "require_accessibility",
    "Openbox",
    "RecordingOpener",
    "Process",
    "stop",
    "screenshot",
    "Ended",
    "WaitTimeout",
    "run_bounded",
    "until",
    "Weston",
    "Xvfb",
    "keys",
    "set_clipboard",
]
