"""A screenshot of a private X server's whole screen (ImageMagick's import): the runner writes one
into the build folder when a case fails, so that a failure on CI can be seen afterwards."""

import os
import re
import shutil
import subprocess

def screenshot(xvfb, folder, name):
    """Writes xvfb's screen to folder/NAME.png; returns the path, or None with the reason why
    there is none. Never raises: it runs while a failure is being reported."""
    if folder is None:
        return None, "no folder for screenshots given"
    if shutil.which("import") is None:
        return None, "ImageMagick's import not found (Debian package imagemagick)"
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, re.sub(r"[^A-Za-z0-9_.-]", "_", name) + ".png")
    try:
        done = subprocess.run(["import", "-window", "root", path],
                              env=dict(os.environ, **xvfb.environment), capture_output=True,
                              text=True, timeout=20)
    except subprocess.TimeoutExpired:
        return None, "import still running after 20 s"
    if done.returncode != 0:
        return None, f"import failed: {done.stderr.strip()}"
    return path, None
