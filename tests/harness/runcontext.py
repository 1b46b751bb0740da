"""What the runner hands the one case it runs (run.py): the build's settings, where a failing
case's screenshots go, and what the case's fixtures are watched for when it fails: the X servers,
whose screens are shot, and the folders whose programs' logs are shown.

A case made outside the runner has no RunContext (its context is None): it then has no settings,
and nothing is watched. Nothing here is kept between runs or shared between cases: the runner
makes one RunContext for the case it runs."""

import glob
import os

from .processes import said
from .screenshots import screenshot

# How much of each log a failure shows: the end, where the programs said what went wrong.
_LOG_TAIL = 4000


class RunContext:
    def __init__(self, settings=None, screenshots=None):
        self.settings = dict(settings or {})
        self.screenshots = screenshots
        self.x_servers = []
        self.log_folders = []
        self.failed = False

    def setting(self, name):
        try:
            return self.settings[name]
        except KeyError:
            raise AssertionError(f"the build's settings give no {name!r} (run the case through "
                                 f"ctest, or give run.py --settings)") from None

    def watch_x(self, xvfb):
        """xvfb's screen is shot when the case fails while it runs; its folder's logs shown."""
        if xvfb not in self.x_servers:
            self.x_servers.append(xvfb)
        self.watch_folder(xvfb.folder)

    def watch_folder(self, folder):
        """The logs (*.log) in folder are shown when the case fails."""
        if folder not in self.log_folders:
            self.log_folders.append(folder)

    def report(self, name):
        """The lines that show what the watched fixtures saw the moment case name failed: the
        path of each running X server's screenshot, and what each log in the folders says."""
        lines = []
        for x in self.x_servers:
            if not x.running():
                continue
            path, why = screenshot(x, self.screenshots, f"{name}-display{x.number}")
            lines.append(f"screenshot of {x.display}: {path or why}")
        for folder in self.log_folders:
            for log in sorted(glob.glob(os.path.join(folder, "*.log"))):
                try:
                    text = said(log)
                except OSError as e:
                    text = f"(unreadable: {e})"
                lines.append(f"--- {os.path.basename(log)[:-4]} said:\n{text[-_LOG_TAIL:]}")
        return lines
