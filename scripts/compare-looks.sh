#!/bin/sh
# Compares two sets of the window's looks made by scripts/look-gallery.sh (say on two Qt
# versions): the places of the controls exactly, and each picture within a bound. Prints a line
# per picture with the pixels that differ at all and those that differ by more than the fuzz.
#   scripts/compare-looks.sh EXPECTED ACTUAL
# Exit 0 when every geometry matches and no picture has more than MAX_PERMILLE per mille of its
# pixels off by more than FUZZ; 1 otherwise.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 EXPECTED ACTUAL" >&2; exit 2; }
a=$1 b=$2
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh imagemagick >/dev/null

# A changed colour, frame or shift moves whole runs of pixels by far more than this; a glyph's
# or a curve's antialiased edge drawn a shade differently does not.
FUZZ=25%
MAX_PERMILLE=2

status=0 count=0
for scale_dir in "$a"/*/; do
    scale=$(basename "$scale_dir")
    if ! diff -u "$a/$scale/geometry.txt" "$b/$scale/geometry.txt" >/dev/null; then
        echo "FAIL: scale $scale: the controls' places differ:"
        diff -u "$a/$scale/geometry.txt" "$b/$scale/geometry.txt" | sed 's/^/    /' || true
        status=1
    fi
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
        any=$(compare -metric AE "$picture" "$other" null: 2>&1) || true
        far=$(compare -metric AE -fuzz "$FUZZ" "$picture" "$other" null: 2>&1) || true
        pixels=$(( ${size%x*} * ${size#*x} ))
        verdict=ok
        if [ $((far * 1000)) -gt $((pixels * MAX_PERMILLE)) ]; then verdict=FAIL status=1; fi
        printf '%-4s scale %-3s %-24s %7s px differ, %6s by more than %s (of %s)\n' \
            "$verdict" "$scale" "$name" "$any" "$far" "$FUZZ" "$pixels"
    done
done
[ "$count" -gt 0 ] || { echo "FAIL: no pictures in $a"; exit 1; }
exit "$status"
