#!/bin/sh
# Renders the banner with the maker's host name in it.
#   render-banner.sh SVG_IN HOST PNG_OUT [SCALE]
# SCALE 2 draws the same banner at twice the pixels, for screens that scale the window by 2.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick (imagemagick); the build names the ones it
# found in RSVG_CONVERT and IMAGEMAGICK (magick or convert). The window wants an opaque
# 8-bit RGBA picture, so the result is flattened onto white and written as PNG32; it carries
# no time stamps, so the same name gives the same bytes.
set -eu

if [ "$#" -ne 3 ] && [ "$#" -ne 4 ]; then
    echo "usage: $0 SVG_IN HOST PNG_OUT [SCALE]" >&2
    exit 2
fi
svg_in=$1
host=$2
png_out=$3
scale=${4:-1}
case $scale in 1 | 2) ;; *) echo "render-banner: SCALE is 1 or 2" >&2; exit 2 ;; esac

case $host in
    *'
'*) echo "render-banner: the host name must be one line" >&2; exit 2 ;;
    '') echo "render-banner: the host name is empty" >&2; exit 2 ;;
esac

rsvg=${RSVG_CONVERT:-rsvg-convert}
magick=${IMAGEMAGICK:-}
[ -n "$magick" ] || magick=$(command -v magick || command -v convert || echo convert)
for tool in "$rsvg" "$magick"; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "render-banner: $tool not found (apt-get install librsvg2-bin imagemagick)" >&2
        exit 1
    }
done

grep -q 'id="host"[^>]*>quillmoor\.example<' "$svg_in" || {
    echo "render-banner: $svg_in has no id=\"host\" text holding quillmoor.example" >&2
    exit 1
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-banner.XXXXXX")
trap 'rm -rf "$tmp"' EXIT HUP INT TERM

# The name lands inside XML and then inside a sed replacement: escape for both, in that order.
xml_host=$(printf '%s' "$host" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g')
sed_host=$(printf '%s' "$xml_host" | sed -e 's/[\\|&]/\\&/g')

# A long host name would run under the "Ver:" label and version field the window puts at
# x 200..344, y 55..72. Step the type down until it clears them, and refuse a name that
# still does not fit rather than ship a banner the label half covers.
for size in 11 10.5 10 9.5 9 8.5 8; do
    sed -e "/id=\"host\"/s|font-size=\"[0-9.]*\"|font-size=\"$size\"|" \
        -e "s|\(id=\"host\"[^>]*>\)quillmoor\.example<|\1$sed_host<|" \
        "$svg_in" >"$tmp/banner.svg"
    "$rsvg" -w $((466 * scale)) -h $((73 * scale)) "$tmp/banner.svg" -o "$tmp/raw.png"
    "$magick" "$tmp/raw.png" -background white -alpha remove -alpha off \
        -strip -define png:exclude-chunk=date,time PNG32:"$tmp/banner.png"
    stray=$("$magick" "$tmp/banner.png" -crop $((145 * scale))x$((18 * scale))+$((200 * scale))+$((55 * scale)) +repage txt:- | grep -vc '^#\|#FFFFFFFF' || true)
    [ "$stray" -eq 0 ] && break
done
if [ "$stray" -ne 0 ]; then
    echo "render-banner: host name \"$host\" is too long, it reaches the version field" >&2
    exit 1
fi

mv "$tmp/banner.png" "$png_out"
