#!/bin/sh
# Where the real window first appears: its outer rectangle, the window manager's frame included,
# centred on the desktop (one 1280 x 800 screen), under openbox and with no window manager at
# all, and it does not move once it is shown.
#   placement_test.sh BINARY
# Exit 0 on success, 1 on a failure, 77 when a tool is missing (CTest: skipped), or 1 for that too
# when TANDREL_TESTS_MUST_RUN is set, as CI sets it.
set -eu
# shellcheck source=scripts/lib/checks.sh
. "$(dirname "$0")/../../scripts/lib/checks.sh"
# shellcheck source=scripts/lib/private-xvfb.sh
. "$(dirname "$0")/../../scripts/lib/private-xvfb.sh"
bin=$1

for tool in Xvfb openbox xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null 2>&1 || cannot_run "$tool not found"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-placement.XXXXXX")
app='' wm='' xvfb=''
stop() {
    for p in $app $wm $xvfb; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    app='' wm='' xvfb=''
}
cleanup() {
    stop
    rm -rf "$tmp"
    # The runs' lock files too, from whichever of the program's two places they went to.
    rm -f "/run/user/$(id -u)/Tandrel-session-placement${$}n"* \
        "/tmp/tandrel-$(id -u)/Tandrel-session-placement${$}n"*
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

window_found() {
    win=$(xdotool search --all --pid "$app" --classname '^tandrel$' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}
viewable() { xwininfo -id "$win" 2>/dev/null | grep -q 'IsViewable'; }
# The client area's place and size on screen: "X Y WIDTH HEIGHT".
client() {
    xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# The frame's width on each side: "LEFT RIGHT TOP BOTTOM"; none without a window manager.
extents() {
    xprop -id "$win" _NET_FRAME_EXTENTS | awk -F' = ' '/CARDINAL/ {gsub(",", "", $2); print $2; f=1}
        END {if (!f) print "0 0 0 0"}'
}

failures=0
runs=0
fail() {
    echo "FAIL: $case: $1"
    failures=$((failures + 1))
}

# check MANAGER SCALE
check() {
    case="$1, scale $2"
    # A directory each, so no run reads the display number of the one before.
    dir="$tmp/$1-$2"
    mkdir -m 0700 "$dir" "$dir/run"
    start_private_xvfb "$dir" || { fail "Xvfb did not start"; return; }
    export DISPLAY="${display:?}"
    if [ "$1" = openbox ]; then
        start_openbox "$dir/openbox.log" || { fail "openbox did not start"; stop; return; }
    fi
    # A log-on session each, so that no run meets a copy still ending from the one before.
    runs=$((runs + 1))
    XDG_SESSION_ID="placement${$}n$runs" XDG_RUNTIME_DIR="$dir/run" QT_QPA_PLATFORM=xcb \
        QT_SCALE_FACTOR="$2" "$bin" >"$dir/app.log" 2>&1 &
    app=$!
    if ! wait_until 10 window_found || ! wait_until 10 viewable; then
        fail "the window was not shown; it said: $(cat "$dir/app.log")"
        stop
        return
    fi
    first=$(client)
    # Not a wait for something: the time in which a late move would show.
    sleep 0.5
    last=$(client)
    [ "$first" = "$last" ] || fail "the window moved from $first to $last after it was shown"
    # shellcheck disable=SC2046,SC2086 # word splitting is wanted
    set -- $last $(extents)
    frame_x=$(($1 - $5)) frame_y=$(($2 - $7))
    frame_w=$(($3 + $5 + $6)) frame_h=$(($4 + $7 + $8))
    want_x=$((640 - frame_w / 2)) want_y=$((400 - frame_h / 2))
    # A frame whose width is odd in screen pixels cannot be centred to the pixel on a screen
    # scaled by 2, where the window moves in steps of two.
    slack=$((${case##*scale } - 1))
    off_x=$((frame_x - want_x)) off_y=$((frame_y - want_y))
    echo "$case: frame ${frame_w}x${frame_h}+${frame_x}+${frame_y}, centred at +${want_x}+${want_y}"
    if [ "${off_x#-}" -gt "$slack" ] || [ "${off_y#-}" -gt "$slack" ]; then
        fail "the frame is off the centre by $off_x, $off_y"
    fi
    stop
}

check openbox 1
check openbox 2
check none 1
[ "$failures" -eq 0 ]
