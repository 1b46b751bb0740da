#!/bin/sh
# Start-up of the window against its floors, under a private Xvfb, on Linux or, under Wine, on
# Windows: time from fork/exec to the window mapped and to its first painted frame, and peak
# resident memory, all seen from outside by bench/startup/paint_watch (built in the Linux build:
# under Wine it sees the X window that Wine draws the Windows one into). The programs run in
# turn, after one unmeasured warm-up run of each; the figures come from bench/figures.py.
#   bench/startup.sh [--platform linux] [--runs N] [--build DIR] [--wm never|MILLISECONDS] [--cold]
#     the window against two floors: a bare Qt Widgets window of the same size, and that window
#     drawing the same kind of Chinese text in the window's faces. Each run has a fresh private
#     XDG_RUNTIME_DIR and log-on session (XDG_SESSION_ID, which keys the single-instance claim).
#     --wm: under a stand-in window manager that advertises frame-extent requests but answers
#     each one that late, or never (tests/support/x11/frame_request_wm.cpp); by default there is none.
#     --cold: the start after boot. Before each run, every file any of the three programs mapped
#     or opened in its warm-up run (which runs under strace), with fontconfig's caches and
#     configuration, is evicted from the page cache with vmtouch, for all three alike; pages
#     that other living processes map stay resident.
#   bench/startup.sh --platform windows [--runs N] [--build DIR] ZIP...
#     each zip's tandrel.exe in turn, in one fresh Wine prefix; medians, and paired ratios to the
#     first zip's
#   bench/startup.sh --platform windows [--runs N] [--build DIR] --floors
#     the Windows build's (the windows preset's folder) tandrel.exe against its floors, built beside it and run
#     from the same folder: cjk_window.exe (the same faces), minimal_window.exe (a bare Qt
#     window), and win32_window.exe (a GDI window without Qt, what Wine's own start costs); the
#     faces that tandrel.exe and cjk_window.exe choose are compared first, from Wine's font trace.
#     Builds the Windows program, and packs it (scripts/windows/package.sh) when the zip is
#     missing or older. Peak memory is the VmHWM of the Wine process, which is what Wine reports
#     as the PeakWorkingSetSize of GetProcessMemoryInfo.
# N is 11 on Linux and 15 on Windows by default. Rounds alternate between two orders (see the
# rounds below). Figures to read, never judged: it fails only when it cannot run, or when the
# Windows floor draws in other faces. Builds what it needs in the Linux build folder (default:
# build) and installs what it needs (as root, or with sudo), the X Damage headers the watcher
# needs among them. See bench/startup/paint_watch.cpp for how a paint is seen from outside.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh

platform=linux
runs=
build=build
wm=
cold=
floors=
usage() {
    echo "usage: $0 [--platform linux] [--runs N] [--build DIR] [--wm never|MILLISECONDS] [--cold]" >&2
    echo "       $0 --platform windows [--runs N] [--build DIR] --floors | ZIP..." >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case $1 in
    --platform) [ $# -ge 2 ] || usage; platform=$2; shift 2 ;;
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --wm) [ $# -ge 2 ] || usage; wm=$2; shift 2 ;;
    --cold) cold=1; shift ;;
    --floors) floors=1; shift ;;
    -*) usage ;;
    *) break ;;
    esac
done
case $platform in
linux)
    if [ $# -ne 0 ] || [ -n "$floors" ]; then usage; fi
    runs=${runs:-11}
    ;;
windows)
    [ -z "$wm$cold" ] || usage
    if [ -n "$floors" ]; then [ $# -eq 0 ] || usage; else [ $# -ge 1 ] || usage; fi
    runs=${runs:-15}
    ;;
*) echo "startup: --platform wants linux or windows" >&2; exit 2 ;;
esac
case $runs in '' | *[!0-9]* | 0) echo "startup: --runs wants a positive number" >&2; exit 2 ;; esac
case $wm in '' | never) ;; *[!0-9]*) echo "startup: --wm wants never or a number" >&2; exit 2 ;; esac

if [ "$platform" = windows ]; then
    # The Linux build, for the watcher, may not be there yet where only Windows was built.
    scripts/ensure-packages.sh --for build wine bench >/dev/null
else
    scripts/ensure-packages.sh --for bench
fi
if [ -n "$cold" ]; then
    for tool in vmtouch strace; do
        command -v "$tool" >/dev/null || { echo "startup: --cold needs $tool" >&2; exit 1; }
    done
fi
# A build folder configured before the Damage headers were there has no watcher target yet.
[ -f "$build/CMakeCache.txt" ] || cmake --preset release -B "$build"
[ -x "$build/bin/paint_watch" ] || cmake -S . -B "$build" >/dev/null
if [ "$platform" = linux ]; then
    programs="tandrel cjk_window minimal_window"
else
    programs=
fi
# shellcheck disable=SC2086 # one target per word
cmake --build "$build" --target $programs paint_watch ${wm:+frame_request_wm} -- -j2 >/dev/null

if [ -n "$floors" ]; then
    # The Windows build brought up to date, floors and all, and packed again only when the window
    # changed: packing anew would also clear what else lies in dist/ (the Wine checks' pictures).
    . scripts/lib/presets.sh
    windows=$(preset_dir windows)
    [ -f "$windows/bin/win32_window.exe" ] || scripts/windows/package.sh >/dev/null
    cmake --build "$windows" >/dev/null
    . scripts/lib/build-settings.sh
    zip=$windows/dist/$(build_setting "$windows" TANDREL_PRODUCT_NAME)-$(build_setting "$windows" TANDREL_RELEASE)-win64.zip
    if [ ! -f "$zip" ] || [ -n "$(find "$windows/bin/tandrel.exe" -newer "$zip")" ]; then
        scripts/windows/package.sh >/dev/null
    fi
    set -- "$zip"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-startup.XXXXXX")
cleanup() {
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
    if [ -n "${manager:-}" ]; then kill "$manager" 2>/dev/null || true; fi
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT HUP INT TERM

# -br: a flat black root, so that a window not yet drawn reads back as one colour.
start_private_xvfb "$tmp" -br || { echo "startup: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display"

# The programs, as NAME PATH lines, the one the others are compared with first.
: >"$tmp/programs"
if [ "$platform" = linux ]; then
    export QT_QPA_PLATFORM=xcb
    for p in $programs; do echo "$p $build/bin/$p" >>"$tmp/programs"; done
    if [ -n "$wm" ]; then
        "$build/bin/frame_request_wm" "$wm" >"$tmp/wm.out" &
        manager=$!
        wait_until 5 grep -q ready "$tmp/wm.out" ||
            { echo "startup: the stand-in window manager did not start" >&2; exit 1; }
        case $wm in
        never) echo "under a window manager that never answers frame-extent requests" ;;
        *) echo "under a window manager that answers frame-extent requests after $wm ms" ;;
        esac
    fi
else
    export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
    # The wineserver stays up between starts, as it does on a desktop where Wine is in use.
    mkdir "$WINEPREFIX"
    wineserver -p
    timeout 180 wineboot --init >/dev/null 2>&1
    timeout 30 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
    # A zip holds one folder, named after the product.
    n=0
    for zip in "$@"; do
        n=$((n + 1))
        unzip -q "$zip" -d "$tmp/app$n"
        echo "$n $tmp/app$n/$(ls "$tmp/app$n")/tandrel.exe" >>"$tmp/programs"
        echo "$zip" >"$tmp/zip$n"
    done
    if [ -n "$floors" ]; then
        # From the shipped folder, stripped as the shipped files are: the same DLLs, read from
        # the same place, for all of them.
        folder=$(dirname "$(cut -d' ' -f2 "$tmp/programs")")
        echo "tandrel $folder/tandrel.exe" >"$tmp/programs"
        for floor in cjk_window minimal_window win32_window; do
            x86_64-w64-mingw32-strip --strip-unneeded -o "$folder/$floor.exe" "$windows/bin/$floor.exe"
            echo "$floor $folder/$floor.exe" >>"$tmp/programs"
        done
    fi
fi
names=$(cut -d' ' -f1 "$tmp/programs")
path_of() { awk -v n="$1" '$1 == n { print $2 }' "$tmp/programs"; }

one() { # NAME [WINEDEBUG] -> "map_ms paint_ms vmhwm_kb maxrss_kb"; leaves $run, its folder
    run=$(mktemp -d "$tmp/run.XXXXXX") # mktemp makes it 0700
    if [ "$platform" = linux ]; then
        XDG_RUNTIME_DIR="$run" XDG_SESSION_ID="bench${run##*.}" \
            "$build/bin/paint_watch" -- "$(path_of "$1")"
    else
        WINEDEBUG=${2:-$WINEDEBUG} "$build/bin/paint_watch" -- wine "$(path_of "$1")" 2>"$run/err" ||
            { cat "$run/err" >&2; echo "startup: $1 did not show a painted window" >&2; return 1; }
    fi
}
# Files read and closed again (Qt reads every plugin's metadata, fontconfig its configuration)
# are not in the maps, but a start after boot reads them from the disk too.
listing_run() { # PROGRAM: a warm-up run that leaves what it opened and mapped in $tmp
    run=$(mktemp -d "$tmp/run.XXXXXX")
    XDG_RUNTIME_DIR="$run" XDG_SESSION_ID="bench${run##*.}" \
        strace -f -qq -e trace=open,openat -e status=successful -o "$tmp/strace.$1" \
        "$build/bin/paint_watch" --maps "$tmp/maps.$1" -- "$(path_of "$1")" >/dev/null
}

opened() { # STRACE_LOG -> the files opened, one a line
    # strace pads the process id to the width of the largest so far.
    sed -n 's/^[0-9][0-9]* *open[a-z0-9]*([^"]*"\([^"]*\)".*/\1/p' "$1" | sort -u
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
        echo "startup: cjk_window.exe does not draw in the faces tandrel.exe does" >&2
        exit 1
    fi
fi

# The first start of each (under Wine, the one that loads its DLLs from disk) is not counted.
for p in $names; do
    if [ -n "$cold" ]; then listing_run "$p"; else one "$p" >/dev/null; fi
done

page_kb=$(($(getconf PAGESIZE) / 1024))
# The kernel tells which pages of a file are cached only to root and to those who own the file or
# may write it; to anyone else every page reads as cached. Eviction works for everyone.
can_see=
if [ "$(id -u)" -eq 0 ]; then can_see=1; fi
resident_kb() { # [FILE...] -> kB of them in the page cache, or - where that cannot be read
    if [ -z "$can_see" ]; then echo -; return; fi
    if [ $# -eq 0 ]; then set -- -b "$tmp/evict"; fi
    vmtouch "$@" | awk -v k="$page_kb" '/Resident Pages:/ { split($3, p, "/"); print p[1] * k }'
}
if [ -n "$cold" ]; then
    on_disk() { # the kernel's files and the runs' own folders are not what a start reads
        while IFS= read -r f; do
            case $f in /proc/* | /sys/* | /dev/* | /run/* | "$tmp"/*) continue ;; esac
            if [ -f "$f" ]; then realpath "$f"; fi
        done | sort -u
    }
    for p in $names; do
        if [ -z "$(opened "$tmp/strace.$p")" ]; then
            echo "startup: no file opened by $p could be read from its strace log" >&2
            exit 1
        fi
        { cat "$tmp/maps.$p"; opened "$tmp/strace.$p"; } | on_disk >"$tmp/files.$p"
    done
    # The union for every run, so that what the programs share (libc, Qt, the fonts) is out of
    # the cache for each of them alike, whichever ran before.
    fc_cache=${XDG_CACHE_HOME:-$HOME/.cache}/fontconfig
    for d in "$fc_cache" /var/cache/fontconfig /etc/fonts; do
        if [ -d "$d" ]; then find -L "$d" -type f; fi
    done | cat - "$tmp"/files.* | on_disk >"$tmp/evict"
    # tmpfs keeps its files in the page cache only (Debian 13's /tmp is one): nothing to evict.
    in_memory=$(xargs -d '\n' stat -f -c '%T %n' <"$tmp/evict" | sed -n 's/^\(tmpfs\|ramfs\) //p')
    if [ -n "$in_memory" ]; then
        echo "startup: --cold: these files are on tmpfs or ramfs, which cannot evict them:" >&2
        echo "$in_memory" >&2
        exit 1
    fi
    # Dirty pages cannot be evicted: a program just built may not be on the disk yet.
    xargs -d '\n' sync <"$tmp/evict"
    evict() { vmtouch -q -e -b "$tmp/evict"; }
    evict
    total_kb=$(xargs -d '\n' stat -L -c %s <"$tmp/evict" |
        awk '{ s += $1 } END { print int(s / 1024) }')
    echo "cold: before each run, $(wc -l <"$tmp/evict") files of $total_kb kB evicted"
    if [ -n "$can_see" ]; then
        echo "still resident after that (mapped by a running process):"
        while IFS= read -r f; do
            kb=$(resident_kb "$f")
            if [ "$kb" -gt 0 ]; then printf '  %8s kB  %s\n' "$kb" "$f"; fi
        done <"$tmp/evict"
    else
        echo "not root: what stays in the page cache cannot be read, so those columns say -"
    fi
fi

# Every other round runs all but the first in the opposite order, so that each program follows
# each of the others equally often and never itself. A start is quicker straight after one that
# loaded the same fonts and libraries; in a fixed order that gift went to the same program every
# round.
swapped="$(echo "$names" | head -n 1) $(echo "$names" | sed 1d | tac)"
: >"$tmp/results"
round=1
while [ "$round" -le "$runs" ]; do
    order=$names
    if [ $((round % 2)) -eq 0 ]; then order=$swapped; fi
    for p in $order; do
        if [ -n "$cold" ]; then
            evict
            left=$(resident_kb)
            r=$(one "$p")
            echo "$p $r $round $left $(resident_kb)" >>"$tmp/results"
        else
            r=$(one "$p")
            echo "$p $r $round" >>"$tmp/results"
        fi
    done
    round=$((round + 1))
done

figures() { python3 bench/figures.py "$@"; }
echo "each run: program mapped_ms painted_ms VmHWM_kB maxrss_kB round${cold:+ resident_before_kB resident_after_kB}"
cat "$tmp/results"
echo
if [ "$platform" = linux ]; then
    echo "runs: $runs each, in turn, in two alternating orders; medians"
    # shellcheck disable=SC2086 # one name per word
    figures table "$tmp/results" ${cold:+--read-in} $names
    figures ratios "$tmp/results" --of-medians tandrel/cjk_window tandrel/minimal_window
else
    echo "$(wine --version), $runs rounds in two alternating orders; medians"
    # shellcheck disable=SC2086 # one name per word
    figures table "$tmp/results" $names
    if [ -n "$floors" ]; then
        figures ratios "$tmp/results" --digits 3 \
            tandrel/cjk_window tandrel/minimal_window cjk_window/win32_window
    else
        for i in $names; do
            echo "$i: $(cat "$tmp/zip$i")"
        done
        # shellcheck disable=SC2046 # one pair per word
        [ "$n" -lt 2 ] || figures ratios "$tmp/results" --digits 3 $(echo "$names" | sed '1d; s|$|/1|')
    fi
fi
if [ -n "$cold" ]; then
    # What the window maps or opens that the floor with the same faces does not, and how much
    # of each a start after boot reads in: one more run after the same eviction.
    evict
    one tandrel >/dev/null
    echo
    echo "mapped or opened by tandrel and not by cjk_window:" \
        "kB read in by one start after eviction, of the file's kB"
    comm -23 "$tmp/files.tandrel" "$tmp/files.cjk_window" | while IFS= read -r f; do
        printf '  %8s %8s  %s\n' "$(resident_kb "$f")" "$(($(stat -L -c %s "$f") / 1024))" "$f"
    done
fi
