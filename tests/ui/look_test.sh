#!/bin/sh
# The window draws every colour it shows itself: under a light and a dark desktop palette (GTK's
# Adwaita and Adwaita:dark, through Qt's GTK platform theme, on a private Xvfb) each of its
# looks is the same, pixel for pixel.
#   look_test.sh LOOK_GALLERY
# Exit 0 on success, 1 on a failure, 77 when a tool is missing (CTest: skipped), or 1 for that too
# when TANDREL_TESTS_MUST_RUN is set, as CI sets it.
set -eu
# shellcheck source=scripts/lib/checks.sh
. "$(dirname "$0")/../../scripts/lib/checks.sh"
# shellcheck source=scripts/lib/private-xvfb.sh
. "$(dirname "$0")/../../scripts/lib/private-xvfb.sh"
gallery=$1

# shellcheck source=tests/ui/gtk-theme-prerequisites.sh
. "$(dirname "$0")/gtk-theme-prerequisites.sh"
need_gtk_theme Xvfb compare dbus-run-session

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-look.XXXXXX")
xvfb=''
trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi; rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM
start_private_xvfb "$tmp" || { echo "FAIL: Xvfb did not start"; exit 1; }
mkdir -m 0700 "$tmp/run"

for gtk in Adwaita Adwaita:dark; do
    DISPLAY=$display XDG_RUNTIME_DIR=$tmp/run QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 \
        GTK_THEME=$gtk dbus-run-session -- "$gallery" "$tmp/$gtk" >"$tmp/$gtk.log" 2>&1 \
        || { echo "FAIL: the gallery failed under $gtk:"; cat "$tmp/$gtk.log"; exit 1; }
done

# Without this the test would pass on a machine where the dark theme never reached Qt.
if cmp -s "$tmp/Adwaita/desktop-palette.txt" "$tmp/Adwaita:dark/desktop-palette.txt"; then
    echo "FAIL: the dark desktop palette did not reach the program:"
    cat "$tmp/Adwaita/desktop-palette.txt"
    exit 1
fi

status=0 count=0
for light in "$tmp"/Adwaita/*.png; do
    name=$(basename "$light")
    count=$((count + 1))
    differ=$(compare -metric AE "$light" "$tmp/Adwaita:dark/$name" null: 2>&1) || true
    if [ "$differ" != 0 ]; then
        echo "FAIL: $name: $differ pixels differ under the dark desktop palette"
        status=1
    fi
done
[ "$count" -gt 0 ] || { echo "FAIL: the gallery wrote no pictures"; exit 1; }
[ "$status" -ne 0 ] || echo "PASS: $count looks the same under a light and a dark desktop palette"
exit $status
