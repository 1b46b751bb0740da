#!/bin/sh
# Re-renders the icon PNGs from their SVGs.
#   render-icons.sh [OUT_DIR]      (OUT_DIR defaults to this folder)
# Needs rsvg-convert (librsvg2-bin). 16 px comes from its own drawing, which is laid on that
# pixel grid; the full drawing would blur there.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}

command -v rsvg-convert >/dev/null 2>&1 || {
    echo "render-icons: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
    exit 1
}
mkdir -p "$out"

rsvg-convert -w 16 -h 16 "$here/tandrel-16.svg" -o "$out/tandrel-16.png"
for size in 32 48 256; do
    rsvg-convert -w "$size" -h "$size" "$here/tandrel.svg" -o "$out/tandrel-$size.png"
done
