#!/bin/sh
# Start-up of the Windows window under Wine, for comparing builds: each zip's tandrel.exe is
# started in turn, ROUNDS times, in one fresh Wine prefix on a private Xvfb, and timed from the
# start to the first frame that shows more than a background colour. Prints each zip's median
# and the median of the paired ratios (each round's time over the first zip's in that round).
#   scripts/windows/bench-startup.sh [--rounds N] ZIP...     N is 15 by default
# A figure to read, never a pass or fail: Wine's own start is in every time, alike for all.
# Needs wine, Xvfb, xdotool and ImageMagick (scripts/windows/test-under-wine.sh installs them).
set -eu
cd "$(dirname "$0")/../.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh
rounds=15
if [ "${1:-}" = --rounds ]; then rounds=$2; shift 2; fi
[ $# -ge 1 ] || { echo "usage: $0 [--rounds N] ZIP..." >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-bench.XXXXXX")
cleanup() {
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT HUP INT TERM
start_private_xvfb "$tmp" || { echo "bench-startup: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display"
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
# The wineserver stays up between starts, as it does on a desktop where Wine is in use.
mkdir "$WINEPREFIX"
wineserver -p
timeout 180 wineboot --init >/dev/null 2>&1
timeout 30 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1

n=0
for zip in "$@"; do
    n=$((n + 1))
    unzip -q "$zip" -d "$tmp/app$n"
done

# A zip holds one folder, named after the product, which is the window's title too.
shown() { # TITLE
    win=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$win" ] &&
        [ "$(import -silent -window "$win" -format %k info: 2>/dev/null || echo 0)" -gt 2 ]
}
# One start: prints its milliseconds.
start_once() {
    product=$(ls "$1")
    t0=$(date +%s%N)
    wine "$1/$product/tandrel.exe" >/dev/null 2>&1 &
    pid=$!
    wait_until 60 shown "$product" || { echo "bench-startup: no window from $1 within 60 s" >&2; exit 1; }
    t1=$(date +%s%N)
    timeout 30 wine taskkill /im tandrel.exe >/dev/null 2>&1 || true
    wait "$pid" || true
    echo $(((t1 - t0) / 1000000))
}

start_once "$tmp/app1" >/dev/null # Wine's first start loads its own DLLs from disk; not counted
round=1
while [ "$round" -le "$rounds" ]; do
    i=1
    while [ "$i" -le "$n" ]; do
        echo "$round $i $(start_once "$tmp/app$i")" >>"$tmp/times"
        i=$((i + 1))
    done
    round=$((round + 1))
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
i=1
for zip in "$@"; do
    m=$(awk -v i="$i" '$2 == i { print $3 }' "$tmp/times" | median)
    if [ "$i" -eq 1 ]; then
        echo "bench-startup: $zip: median $m ms over $rounds starts"
    else
        r=$(awk -v i="$i" '$2 == 1 { first[$1] = $3 } $2 == i { t[$1] = $3 }
            END { for (k in t) printf "%.3f\n", t[k] / first[k] }' "$tmp/times" | median)
        echo "bench-startup: $zip: median $m ms over $rounds starts; paired ratio to the first $r"
    fi
    i=$((i + 1))
done
