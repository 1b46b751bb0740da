#!/bin/sh
# Draws every look of the window (tests/ui/look_gallery.cpp) at the scale factors 1, 1.5 and 2
# on a private Xvfb, with no desktop theme, so that two builds (two Qt versions, two Debian
# releases) can be compared picture for picture; scripts/compare-looks.sh compares two such sets.
#   scripts/look-gallery.sh GALLERY OUTDIR
# Writes OUTDIR/1/, OUTDIR/1.5/ and OUTDIR/2/, each with a PNG per look and geometry.txt (every
# control's place), and OUTDIR/qt-version.txt. Installs Xvfb and the session bus when missing.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 GALLERY OUTDIR" >&2; exit 2; }
gallery=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh --for looks >/dev/null

for scale in 1 1.5 2; do
    rm -rf "${out:?}/$scale"
    # The harness's private desktop, as the tests' gallery runs on: none of the caller's theme,
    # input method or display reaches it; nor does a GTK theme, which Qt's GTK theme would read.
    said=$(/usr/bin/python3 tests/harness/xvfb_run.py --desktop --unset GTK_THEME \
        --set QT_QPA_PLATFORM=xcb --set QT_SCALE_FACTOR=$scale -- "$gallery" "$out/$scale" 2>&1) ||
        { echo "look-gallery: the gallery failed at scale $scale:" >&2; echo "$said" >&2; exit 1; }
done
# The Qt the gallery ran on, as its loader resolved it.
ldd "$gallery" | sed -n 's/.*libQt6Core\.so\.6 => \([^ ]*\).*/\1/p' | xargs readlink -f |
    sed 's/.*libQt6Core\.so\.//' >"$out/qt-version.txt"
set -- "$out/1"/*.png
echo "look-gallery: $# looks at 3 scales, Qt $(cat "$out/qt-version.txt"), in $out"
