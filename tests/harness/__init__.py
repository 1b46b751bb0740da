"""The one harness of the tests that drive a window, a desktop or Wine.

Each case is a method of a harness.TestCase (Python's unittest), run alone in a process of its
own by run.py as one CTest test (cmake/Testing.cmake: tandrel_add_python_tests), with a
RunContext of its own: the build's settings, where screenshots go, and what the case watches
(its X servers, its fixtures' folders), shown when it fails. Nothing is kept in a module.

Why unittest and not pytest (Debian 12 has 7.2, with pytest-timeout): the runner needs only the
standard library, so nothing is installed for it in the package's test root or the Wine roots;
it makes each case a CTest test of its own, named Group.WhatHolds, with CTest's skip code (77)
and TANDREL_TESTS_MUST_RUN turning a skip into a failure, and bounds each case itself. pytest
would give fixtures by argument and plainer asserts, but none of that, and each of those would
be a plugin or a conftest.py to keep alike across two pytest releases (Debian 12's 7.2, 13's
8.3). The modules:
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
  runcontext  what the runner hands the case it runs
  wine        a Wine prefix of a case's own, and every call into it bounded
"""

from .atspi import (Window, app_window, applications, lines, loaded_plugins, node, press,
                    read_tree, role, text, text_selection, walk, window_environment)
from .cannot_run import (SKIPPED, CannotRun, cannot_run, must_run, require_executable,
                         require_file, require_gi, require_programs)
from .case import Desktop, TestCase, environment, temporary_folder, utf8_locale
from .dbus import SessionBus, require_accessibility
from .openbox import Openbox
from .opener import RecordingOpener
from .processes import Process, said, stop
from .runcontext import RunContext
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
    "utf8_locale",
    "SessionBus",
    "require_accessibility",
    "Openbox",
    "RecordingOpener",
    "Process",
    "said",
    "stop",
    "RunContext",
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
