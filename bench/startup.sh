#!/bin/sh
# Start-up of the window against two floors, under a private Xvfb: a bare Qt Widgets window of the
# same size, and that window drawing the same kind of Chinese text in the window's faces. Time
# from fork/exec to the window mapped and to its first painted frame, and peak resident memory.
# The three programs run in turn, each run with a fresh private XDG_RUNTIME_DIR and log-on
# session (XDG_SESSION_ID, which keys the single-instance claim), after one unmeasured warm-up
# run of each.
#   bench/startup.sh [--runs N] [--build DIR] [--wm never|MILLISECONDS] [--cold]
#     --wm: under a stand-in window manager that advertises frame-extent requests but answers
#     each one that late, or never (tests/support/x11/frame_request_wm.cpp); by default there is none.
#     --cold: the start after boot. Before each run, every file any of the three programs mapped
#     or opened in its warm-up run (which runs under strace), with fontconfig's caches and
#     configuration, is evicted from the page cache with vmtouch, for all three alike; pages
#     that other living processes map stay resident.
# Builds what it needs in the build folder (default: build) and installs the X Damage headers
# the watcher needs when they are missing. See bench/startup/paint_watch.cpp for how a paint
# is seen from outside.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh
. scripts/lib/bench-figures.sh

runs=11
build=build
wm=
cold=
usage() {
    echo "usage: $0 [--runs N] [--build DIR] [--wm never|MILLISECONDS] [--cold]" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case $1 in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --wm) [ $# -ge 2 ] || usage; wm=$2; shift 2 ;;
    --cold) cold=1; shift ;;
    *) usage ;;
    esac
done
case $runs in '' | *[!0-9]* | 0) echo "startup: --runs wants a positive number" >&2; exit 2 ;; esac
case $wm in '' | never) ;; *[!0-9]*) echo "startup: --wm wants never or a number" >&2; exit 2 ;; esac

scripts/ensure-packages.sh --for bench
if [ -n "$cold" ]; then
    for tool in vmtouch strace; do
        command -v "$tool" >/dev/null || { echo "startup: --cold needs $tool" >&2; exit 1; }
    done
fi
# A build folder configured before the Damage headers were there has no watcher target yet.
[ -f "$build/CMakeCache.txt" ] || cmake --preset release -B "$build"
[ -x "$build/bin/paint_watch" ] || cmake -S . -B "$build" >/dev/null
programs="tandrel cjk_window minimal_window"
# Every other round runs them in this order (see the rounds below).
programs_swapped="tandrel minimal_window cjk_window"
# shellcheck disable=SC2086 # one target per word
cmake --build "$build" --target $programs paint_watch ${wm:+frame_request_wm} -- -j2 >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-startup.XXXXXX")
cleanup() {
    if [ -n "${manager:-}" ]; then kill "$manager" 2>/dev/null || true; fi
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT HUP INT TERM

# -br: a flat black root, so that a window not yet drawn reads back as one colour.
start_private_xvfb "$tmp" -br || { echo "startup: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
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

one() { # PROGRAM -> "map_ms paint_ms vmhwm_kb maxrss_kb"
    run=$(mktemp -d "$tmp/run.XXXXXX") # mktemp makes it 0700
    XDG_RUNTIME_DIR="$run" XDG_SESSION_ID="bench${run##*.}" \
        "$build/bin/paint_watch" -- "$build/bin/$1"
}
# Files read and closed again (Qt reads every plugin's metadata, fontconfig its configuration)
# are not in the maps, but a start after boot reads them from the disk too.
listing_run() { # PROGRAM: a warm-up run that leaves what it opened and mapped in $tmp
    run=$(mktemp -d "$tmp/run.XXXXXX")
    XDG_RUNTIME_DIR="$run" XDG_SESSION_ID="bench${run##*.}" \
        strace -f -qq -e trace=open,openat -e status=successful -o "$tmp/strace.$1" \
        "$build/bin/paint_watch" --maps "$tmp/maps.$1" -- "$build/bin/$1" >/dev/null
}

opened() { # STRACE_LOG -> the files opened, one a line
    # strace pads the process id to the width of the largest so far.
    sed -n 's/^[0-9][0-9]* *open[a-z0-9]*([^"]*"\([^"]*\)".*/\1/p' "$1" | sort -u
}
for p in $programs; do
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
    for p in $programs; do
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
: >"$tmp/results"
i=0
while [ "$i" -lt "$runs" ]; do
    # Rounds alternate between two orders, so that each program follows each of the others
    # equally often and never itself. A start is quicker straight after one that loaded the same
    # fonts and libraries; in a fixed order that gift went to the same program every round.
    order=$programs
    if [ $((i % 2)) -eq 1 ]; then
        order=$programs_swapped
    fi
    for p in $order; do
        if [ -n "$cold" ]; then
            evict
            left=$(resident_kb)
            r=$(one "$p")
            echo "$p $r $i $left $(resident_kb)" >>"$tmp/results"
        else
            r=$(one "$p")
            echo "$p $r $i" >>"$tmp/results"
        fi
    done
    i=$((i + 1))
done

results=$tmp/results
columns="program mapped_ms painted_ms VmHWM_kB maxrss_kB round"
echo "each run: $columns${cold:+ resident_before_kB resident_after_kB}"
cat "$tmp/results"
echo
echo "runs: $runs each, in turn, in two alternating orders; medians"
printf '%-16s %10s %12s %12s %12s' program mapped_ms painted_ms VmHWM_kB maxrss_kB
if [ -n "$cold" ]; then printf ' %12s' read_in_kB; fi
echo
for p in $programs; do
    printf '%-16s %10s %12s %12s %12s' "$p" "$(median "$p" 2)" "$(median "$p" 3)" \
        "$(median "$p" 4)" "$(median "$p" 5)"
    if [ -n "$cold" ]; then
        read_in=-
        if [ -n "$can_see" ]; then
            read_in=$(awk -v p="$p" '$1 == p { print $8 - $7 }' "$tmp/results" | middle)
        fi
        printf ' %12s' "$read_in"
    fi
    echo
done
for floor in cjk_window minimal_window; do
    awk -v f="$floor" -v a="$(median tandrel 3)" -v b="$(median "$floor" 3)" \
        -v c="$(median tandrel 4)" -v d="$(median "$floor" 4)" \
        -v e="$(pair_ratio tandrel "$floor" 3)" -v g="$(pair_ratio tandrel "$floor" 4)" 'BEGIN {
            printf "tandrel/%s, ratio of medians:        first paint %.2f, peak memory %.2f\n", f, a / b, c / d
            printf "tandrel/%s, median of paired ratios: first paint %.2f, peak memory %.2f\n", f, e, g
        }'
done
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
