#!/bin/sh
# Starts the real window under a private Xvfb, runs a query with the keyboard as a person
# would, and writes a screenshot of the window.
#   scripts/screenshot.sh [BINARY] [OUT.png] [KEY] [SCALE]
# Needs xvfb, xdotool, imagemagick and dbus-run-session. Works from any directory: paths given
# are taken from where it is run, the defaults are in the checkout (build/bin/tandrel,
# docs/screenshot.png).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/desktop-session.sh
. "$root/scripts/lib/desktop-session.sh"
enter_desktop_session "$0" "$@"
# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"
# shellcheck source=scripts/lib/private-xvfb.sh
. "$root/scripts/lib/private-xvfb.sh"
bin=${1:-$root/build/bin/tandrel}
out=${2:-$root/docs/screenshot.png}
key=${3:-苹果}
scale=${4:-1}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-shot.XXXXXX")
cleanup() {
    if [ -n "${app:-}" ]; then kill "$app" 2>/dev/null || true; fi
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT HUP INT TERM

start_private_xvfb "$tmp" || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display"

mkdir -m 0700 "$tmp/run"
# A session of its own, so that a copy running on the desktop does not stop this one.
XDG_SESSION_ID="shot$$" XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
    "$bin" &
app=$!
win=
shown() { win=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n 1) && [ -n "$win" ]; }
wait_until 10 shown || { echo "screenshot: the window did not appear" >&2; exit 1; }
# No window manager here, so nothing gives the new window the keyboard until asked.
xdotool windowfocus --sync "$win"
xdotool key Tab
xdotool type --delay 20 "$key"
screenshot_window "$win" "$tmp/typed.png"
xdotool key Return
# The query has run once the window shows something else than the key typed in it.
answered() { screenshot_window "$win" "$out" && ! cmp -s "$tmp/typed.png" "$out"; }
wait_until 10 answered || { echo "screenshot: the window did not answer the query" >&2; exit 1; }
echo "screenshot: $out"
