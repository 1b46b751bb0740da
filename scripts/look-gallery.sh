#!/bin/sh
# Draws every look of the window (tests/ui/look_gallery.cpp) at the scale factors 1, 1.5 and 2
# on a private Xvfb, with no desktop theme, so that two builds (two Qt versions, two Debian
# releases) can be compared picture for picture; scripts/compare-looks.sh compares two such sets.
#   scripts/look-gallery.sh GALLERY OUTDIR
# Writes OUTDIR/1/, OUTDIR/1.5/ and OUTDIR/2/, each with a PNG per look and geometry.txt (every
# control's place), and OUTDIR/qt-version.txt. Installs Xvfb and the session bus when missing.
set -eu
# shellcheck source=scripts/lib/desktop-session.sh
. "$(dirname "$0")/lib/desktop-session.sh"
enter_desktop_session "$0" "$@"
[ $# -eq 2 ] || { echo "usage: $0 GALLERY OUTDIR" >&2; exit 2; }
gallery=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
cd "$(dirname "$0")/.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh
scripts/ensure-packages.sh --for looks >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-gallery.XXXXXX")
xvfb=''
trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi; rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM
start_private_xvfb "$tmp" || { echo "look-gallery: Xvfb did not start" >&2; exit 1; }
mkdir -m 0700 "$tmp/run"

for scale in 1 1.5 2; do
    rm -rf "${out:?}/$scale"
    env -u QT_QPA_PLATFORMTHEME -u GTK_THEME -u XDG_CURRENT_DESKTOP DISPLAY="$display" \
        XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
        "$gallery" "$out/$scale" >"$tmp/gallery.log" 2>&1 ||
        { echo "look-gallery: the gallery failed at scale $scale:" >&2; cat "$tmp/gallery.log" >&2; exit 1; }
done
# The Qt the gallery ran on, as its loader resolved it.
ldd "$gallery" | sed -n 's/.*libQt6Core\.so\.6 => \([^ ]*\).*/\1/p' | xargs readlink -f |
    sed 's/.*libQt6Core\.so\.//' >"$out/qt-version.txt"
set -- "$out/1"/*.png
echo "look-gallery: $# looks at 3 scales, Qt $(cat "$out/qt-version.txt"), in $out"
