#!/bin/sh
# Compares two sets of the window's looks made by scripts/look-gallery.sh (say on two Qt
# versions): the places of the controls exactly, and each picture within a bound, but for the
# controls the platform draws. Prints a line per picture with the pixels that differ at all and
# those that differ by more than the fuzz.
#   scripts/compare-looks.sh EXPECTED ACTUAL
# Exit 0 when every geometry matches and no picture has more than MAX_FAR_PPM parts per million
# of its pixels off by more than FUZZ; 1 otherwise.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 EXPECTED ACTUAL" >&2; exit 2; }
a=$1 b=$2
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh --for looks >/dev/null

# A changed colour, frame or shift moves whole runs of pixels by far more than this; a glyph's
# or a curve's antialiased edge drawn a shade differently does not.
# Qt 6.4 against 6.8 on Debian 12 and 13, measured: up to 82 pixels differ at scale 2, all in the
# banner's antialiasing (the two librsvg releases that render it), none by more than the fuzz.
# The bound is 30 pixels of the window at scale 1: less than one button's frame.
FUZZ=25%
MAX_FAR_PPM=200
# Controls whose pixels are the platform's own, left out of the pictures' comparison (their places
# are still compared): the message box's icon is Windows' own there and Qt's built-in picture
# elsewhere, and Qt 6.8 drew its built-in pictures anew.
PLATFORM_DRAWN="qt_msgboxex_icon_label"

# mask PICTURE PLACES SCALE OUT: PICTURE with the platform-drawn controls listed in PLACES (a
# geometry file, in device-independent pixels) painted over, as OUT.
mask() {
    rects=$(awk -v scale="$3" -v names=" $PLATFORM_DRAWN " '
        index(names, " " $2 " ") {
            split($3, at, ","); split($4, size, "x")
            x0 = int(at[1] * scale); y0 = int(at[2] * scale)
            x1 = int((at[1] + size[1]) * scale + 0.999) - 1; y1 = int((at[2] + size[2]) * scale + 0.999) - 1
            printf "rectangle %d,%d %d,%d ", x0, y0, x1, y1
        }' "$2")
    if [ -n "$rects" ]; then
        convert "$1" -fill black -draw "$rects" "$4"
    else
        cp "$1" "$4"
    fi
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-compare.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

status=0 count=0
for scale_dir in "$a"/*/; do
    scale=$(basename "$scale_dir")
    for places in "$a/$scale"/geometry*.txt; do
        name=$(basename "$places")
        if ! diff -u "$places" "$b/$scale/$name" >/dev/null 2>&1; then
            echo "FAIL: scale $scale: the controls' places differ ($name):"
            diff -u "$places" "$b/$scale/$name" 2>&1 | sed 's/^/    /' || true
            status=1
        fi
    done
    for picture in "$a/$scale"/*.png; do
        name=$(basename "$picture" .png)
        other=$b/$scale/$name.png
        count=$((count + 1))
        [ -f "$other" ] || { echo "FAIL: scale $scale: $name is missing"; status=1; continue; }
        size=$(identify -format '%wx%h' "$picture")
        other_size=$(identify -format '%wx%h' "$other")
        if [ "$size" != "$other_size" ]; then
            echo "FAIL: scale $scale: $name is $other_size, not $size"
            status=1
            continue
        fi
        places=$a/$scale/geometry-$name.txt
        [ -f "$places" ] || places=$a/$scale/geometry.txt
        mask "$picture" "$places" "$scale" "$tmp/a.png"
        mask "$other" "$places" "$scale" "$tmp/b.png"
        any=$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1) || true
        far=$(compare -metric AE -fuzz "$FUZZ" "$tmp/a.png" "$tmp/b.png" null: 2>&1) || true
        pixels=$(( ${size%x*} * ${size#*x} ))
        verdict=ok
        if [ $((far * 1000000)) -gt $((pixels * MAX_FAR_PPM)) ]; then verdict=FAIL status=1; fi
        printf '%-4s scale %-3s %-24s %7s px differ, %6s by more than %s (of %s)\n' \
            "$verdict" "$scale" "$name" "$any" "$far" "$FUZZ" "$pixels"
    done
done
[ "$count" -gt 0 ] || { echo "FAIL: no pictures in $a"; exit 1; }
exit "$status"
