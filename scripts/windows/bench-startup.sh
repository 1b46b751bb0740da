#!/bin/sh
# Start-up of the Windows window under Wine, in one fresh Wine prefix on a private Xvfb, timed
# from outside by bench/startup/paint_watch (built in the Linux build): from the start of `wine`
# to the first frame that shows more than one colour, and peak memory (VmHWM of the Wine process,
# which is what Wine reports as the PeakWorkingSetSize of GetProcessMemoryInfo).
#   scripts/windows/bench-startup.sh [--rounds N] ZIP...
#     each zip's tandrel.exe in turn; medians, and paired ratios to the first zip's
#   scripts/windows/bench-startup.sh --floors [--rounds N]
#     the Windows build's tandrel.exe against its floors, built beside it and run from the same
#     folder: cjk_window.exe (the same faces), minimal_window.exe (a bare Qt window), and
#     win32_window.exe (a GDI window without Qt, what Wine's own start costs); the faces that
#     tandrel.exe and cjk_window.exe choose are compared first, from Wine's font trace
# N is 15 by default. Rounds alternate between two orders (see the rounds below). Figures to
# read, never judged: it fails only when it cannot run, or when the floor draws in other faces.
# Installs what it needs (as root, or with sudo); --floors builds the Windows program, and packs
# it (scripts/windows/package.sh) when the zip is missing or older.
set -eu
cd "$(dirname "$0")/../.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh
. scripts/lib/bench-figures.sh
rounds=15
floors=
usage() { echo "usage: $0 [--rounds N] ZIP... | $0 --floors [--rounds N]" >&2; exit 2; }
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
    --floors) floors=1; shift ;;
    -*) usage ;;
    *) break ;;
    esac
done
case $rounds in '' | *[!0-9]* | 0) echo "bench-startup: --rounds wants a positive number" >&2; exit 2 ;; esac
if [ -n "$floors" ]; then [ $# -eq 0 ] || usage; else [ $# -ge 1 ] || usage; fi

scripts/ensure-packages.sh --for wine bench >/dev/null
if [ -n "$floors" ]; then
    # The Windows build brought up to date, floors and all, and packed again only when the window
    # changed: packing anew would also clear what else lies in dist/ (the Wine checks' pictures).
    [ -f build-win64/bin/win32_window.exe ] || scripts/windows/package.sh >/dev/null
    cmake --build build-win64 >/dev/null
    . scripts/lib/build-settings.sh
    zip=build-win64/dist/$(build_setting build-win64 TANDREL_PRODUCT_NAME)-$(build_setting build-win64 TANDREL_RELEASE)-win64.zip
    if [ ! -f "$zip" ] || [ -n "$(find build-win64/bin/tandrel.exe -newer "$zip")" ]; then
        scripts/windows/package.sh >/dev/null
    fi
    set -- "$zip"
fi
# The watcher is a Linux program: it sees the X window that Wine draws the Windows one into.
linux=build
[ -f "$linux/CMakeCache.txt" ] || scripts/dev.sh configure >/dev/null
[ -x "$linux/bin/paint_watch" ] || cmake -S . -B "$linux" >/dev/null
cmake --build "$linux" --target paint_watch >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-bench.XXXXXX")
cleanup() {
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT HUP INT TERM
# -br: a flat black root, so that a window not yet drawn reads back as one colour.
start_private_xvfb "$tmp" -br || { echo "bench-startup: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display"
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
# The wineserver stays up between starts, as it does on a desktop where Wine is in use.
mkdir "$WINEPREFIX"
wineserver -p
timeout 180 wineboot --init >/dev/null 2>&1
timeout 30 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1

# The programs, as NAME PATH lines; a zip holds one folder, named after the product.
n=0
for zip in "$@"; do
    n=$((n + 1))
    unzip -q "$zip" -d "$tmp/app$n"
    echo "$n $tmp/app$n/$(ls "$tmp/app$n")/tandrel.exe" >>"$tmp/programs"
    echo "$zip" >"$tmp/zip$n"
done
if [ -n "$floors" ]; then
    # From the shipped folder, stripped as the shipped files are: the same DLLs, read from the
    # same place, for all of them.
    folder=$(dirname "$(cut -d' ' -f2 "$tmp/programs")")
    : >"$tmp/programs"
    echo "tandrel $folder/tandrel.exe" >>"$tmp/programs"
    for floor in cjk_window minimal_window win32_window; do
        x86_64-w64-mingw32-strip --strip-unneeded -o "$folder/$floor.exe" "build-win64/bin/$floor.exe"
        echo "$floor $folder/$floor.exe" >>"$tmp/programs"
    done
fi
names=$(cut -d' ' -f1 "$tmp/programs")
path_of() { awk -v n="$1" '$1 == n { print $2 }' "$tmp/programs"; }

one() { # NAME [WINEDEBUG] -> "map_ms paint_ms vmhwm_kb maxrss_kb"
    run=$(mktemp -d "$tmp/run.XXXXXX")
    WINEDEBUG=${2:-$WINEDEBUG} "$linux/bin/paint_watch" -- wine "$(path_of "$1")" 2>"$run/err" ||
        { cat "$run/err" >&2; echo "bench-startup: $1 did not show a painted window" >&2; return 1; }
}

# The faces a program's text is drawn in, from Wine's font trace: each request for a font of a
# given pixel height (the font database's own look at every face asks for other heights) and the
# face Wine chose for it, once each.
drawn_faces() { # TRACE
    awk '/font_SelectFont L"/ {
            match($0, /font_SelectFont L"[^"]*", h=[-0-9]+/)
            request = substr($0, RSTART + 16, RLENGTH - 16)
        }
        /select_font Chosen: L"/ { match($0, /Chosen: L"[^"]*"/); chosen = substr($0, RSTART + 8, RLENGTH - 8) }
        /select_font caching: gdiFont=/ {
            sub(/.*gdiFont=/, ""); face[$0] = chosen
            if (request ~ /h=-/) print request " -> " chosen
        }
        /select_font returning cached gdiFont[(]/ {
            sub(/.*gdiFont[(]/, ""); sub(/[)].*/, "")
            if (request ~ /h=-/) print request " -> " face[$0]
        }' "$1" | sort -u
}
if [ -n "$floors" ]; then
    # The floor is only the floor if it draws in the faces the window draws in.
    for p in tandrel cjk_window; do
        one "$p" -all,+font >/dev/null
        drawn_faces "$run/err" >"$tmp/faces.$p"
    done
    echo "faces drawn in (requested face, pixel height -> the face Wine chose), from Wine's font trace:"
    sed 's/^/  tandrel:    /' "$tmp/faces.tandrel"
    sed 's/^/  cjk_window: /' "$tmp/faces.cjk_window"
    if [ ! -s "$tmp/faces.tandrel" ] || ! cmp -s "$tmp/faces.tandrel" "$tmp/faces.cjk_window"; then
        echo "bench-startup: cjk_window.exe does not draw in the faces tandrel.exe does" >&2
        exit 1
    fi
fi

# Wine's first start of each loads its DLLs from disk; not counted.
for p in $names; do one "$p" >/dev/null; done
: >"$tmp/results"
# Every other round runs all but the first in the opposite order, so that no program always
# follows the same one: a start straight after one that loaded the same libraries is quicker.
reversed=$(echo "$names" | sed 1d | tac)
swapped="$(echo "$names" | head -n 1) $reversed"
round=1
while [ "$round" -le "$rounds" ]; do
    order=$names
    if [ $((round % 2)) -eq 0 ]; then order=$swapped; fi
    for p in $order; do
        r=$(one "$p")
        echo "$p $r $round" >>"$tmp/results"
    done
    round=$((round + 1))
done

results=$tmp/results
echo "each run: program mapped_ms painted_ms VmHWM_kB maxrss_kB round"
cat "$tmp/results"
echo
echo "$(wine --version), $rounds rounds in two alternating orders; medians"
printf '%-16s %10s %12s %12s %12s\n' program mapped_ms painted_ms VmHWM_kB maxrss_kB
for p in $names; do
    printf '%-16s %10s %12s %12s %12s\n' "$p" "$(median "$p" 2)" "$(median "$p" 3)" \
        "$(median "$p" 4)" "$(median "$p" 5)"
done
if [ -n "$floors" ]; then
    for floor in cjk_window minimal_window; do
        printf 'tandrel/%s, median of paired ratios: first paint %.3f, peak memory %.3f\n' \
            "$floor" "$(pair_ratio tandrel "$floor" 3)" "$(pair_ratio tandrel "$floor" 4)"
    done
    printf 'cjk_window/win32_window, median of paired ratios: first paint %.3f, peak memory %.3f\n' \
        "$(pair_ratio cjk_window win32_window 3)" "$(pair_ratio cjk_window win32_window 4)"
else
    for i in $names; do
        echo "$i: $(cat "$tmp/zip$i")"
    done
    for i in $(echo "$names" | sed 1d); do
        printf '%s/1, median of paired ratios: first paint %.3f, peak memory %.3f\n' \
            "$i" "$(pair_ratio "$i" 1 3)" "$(pair_ratio "$i" 1 4)"
    done
fi
