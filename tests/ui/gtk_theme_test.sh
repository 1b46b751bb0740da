#!/bin/sh
# The window tests again, as GNOME's desktop runs a Qt program: through Qt's GTK platform theme,
# which brings the desktop's keys and palette, on a private Xvfb with a window manager (openbox)
# to make the window active.
#   gtk_theme_test.sh WINDOW_TESTS
# Exit 0 on success, 1 on a failure, 77 when a tool is missing (CTest: skipped), or 1 for that too
# when TANDREL_TESTS_MUST_RUN is set, as CI sets it.
set -eu
# shellcheck source=scripts/lib/checks.sh
. "$(dirname "$0")/../../scripts/lib/checks.sh"
# shellcheck source=scripts/lib/private-xvfb.sh
. "$(dirname "$0")/../../scripts/lib/private-xvfb.sh"
tests=$1

# shellcheck source=tests/ui/gtk-theme-prerequisites.sh
. "$(dirname "$0")/gtk-theme-prerequisites.sh"
need_gtk_theme Xvfb openbox xprop dbus-run-session

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-gtk.XXXXXX")
xvfb='' wm=''
# shellcheck disable=SC2086 # the ids, none, one or two
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM
start_private_xvfb "$tmp" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY="$display"
start_openbox "$tmp/openbox.log" || { echo "FAIL: openbox did not start"; exit 1; }
mkdir -m 0700 "$tmp/run"
status=0
XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 \
    dbus-run-session -- "$tests" >"$tmp/log" 2>&1 || status=$?
# The session bus's own chatter is not the tests'.
grep -v '^dbus-daemon' "$tmp/log" || true
exit "$status"
