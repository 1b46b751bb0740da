#!/bin/sh
# Starts the real window on a private desktop of the tests' harness, runs a query with the
# keyboard as a person would, and writes a screenshot of the window
# (tests/harness/window_screenshot.py does it all).
#   scripts/screenshot.sh [BINARY] [OUT.png] [KEY] [SCALE]
# Installs what it needs when missing. Works from any directory: paths given are taken from where
# it is run, the defaults are in the checkout (build/bin/tandrel, docs/screenshot.png).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/ensure-packages.sh" --for screenshot >/dev/null
exec /usr/bin/python3 "$root/tests/harness/window_screenshot.py" "${1:-$root/build/bin/tandrel}" \
    "${2:-$root/docs/screenshot.png}" "${3:-苹果}" "${4:-1}"
