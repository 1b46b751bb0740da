#!/bin/sh
# Memcheck over a short session with the real window under a private Xvfb, driven from the
# keyboard and mouse as a person would: type 大卡 into the key box, Enter, go to the next page,
# then click 退出. Fails on any invalid access or use of uninitialised memory, on a block
# definitely lost, or when the program does not end with exit code 0. Findings inside system
# libraries are suppressed in tests/sanitizers/valgrind.supp, each with its reason.
#   scripts/valgrind-window.sh [BINARY]
# Installs what it needs: valgrind, and what `scripts/dev.sh packages` installs (Xvfb, xdotool,
# ImageMagick, the session bus and the AT-SPI pieces); without BINARY it builds the Release window
# first.
# Writes its log and two screenshots to build-valgrind/.
#
# The session runs inside a session bus of its own, as on any desktop (scripts/lib/
# desktop-session.sh says what goes wrong without one), and memcheck stays silent about forked
# children: a fork inside a system library is not our program, and a forked copy that exits
# without freeing what lived on threads that did not survive the fork is no leak of ours. The
# parent, which is all of our code, is still checked in full.
set -eu
# shellcheck source=scripts/lib/desktop-session.sh
. "$(dirname "$0")/lib/desktop-session.sh"
enter_desktop_session "$0" "$@"
cd "$(dirname "$0")/.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh
. scripts/lib/build-settings.sh
scripts/ensure-packages.sh --for valgrind >/dev/null
scripts/dev.sh packages >/dev/null
if [ $# -eq 0 ]; then scripts/dev.sh build >/dev/null; fi
bin=${1:-build/bin/tandrel}
# The window's title is the product's name its build was configured with.
product=$(build_setting "$(dirname "$bin")/.." TANDREL_PRODUCT_NAME)
out=build-valgrind
mkdir -p "$out"
log=$out/memcheck.log

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-valgrind.XXXXXX")
cleanup() {
    if [ -n "${app:-}" ]; then kill -KILL "$app" 2>/dev/null || true; fi
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT HUP INT TERM
fail() { echo "valgrind-window: $*" >&2; exit 1; }
# The lookup built with the window says how many lines the query must show.
lookup=$(dirname "$bin")/tandrel-lookup
[ -x "$lookup" ] || fail "no $lookup next to $bin"
lines=$("$lookup" 大卡 | wc -l)

start_private_xvfb "$tmp" || fail "Xvfb did not start"
export DISPLAY="$display"

mkdir -m 0700 "$tmp/run"
export XDG_RUNTIME_DIR="$tmp/run"
# A session of its own, so that a copy running on the desktop does not stop this one.
export XDG_SESSION_ID="valgrind$$"
# Each step's outcome, and the 退出 button, are found the way a screen reader finds them, so the
# program's accessibility bridge is on and the session's accessibility bus runs on this display.
dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null || fail "the accessibility bus did not start (Debian package at-spi2-core)"
start=$(date +%s)
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 valgrind --tool=memcheck --error-exitcode=99 \
    --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --child-silent-after-fork=yes \
    --suppressions=tests/sanitizers/valgrind.supp --gen-suppressions=all --num-callers=40 \
    --log-file="$log" "$bin" &
app=$!

# Valgrind makes start-up slow; the window shows when the program is ready for input.
win=
shown() {
    kill -0 "$app" 2>/dev/null || fail "the program ended before its window appeared; see $log"
    win=$(xdotool search --onlyvisible --name "^$product\$" 2>/dev/null | head -n 1) && [ -n "$win" ]
}
wait_until 120 shown || fail "the window did not appear within 120 s; see $log"
echo "valgrind-window: window up after $(($(date +%s) - start)) s"

# No window manager: give the window the keyboard. Each step waits, over the accessibility bus,
# for what the window shows after it; the bounds only cover valgrind's slowness.
control() { # ROLE NAME [OPTION...]: the control's middle once it shows as asked
    role=$1 name=$2
    shift 2
    /usr/bin/python3 scripts/lib/find-control.py "$app" "$role" "$name" 120 "$@"
}
key_box='输入查询内容(如:苹果):'
xdotool windowfocus --sync "$win"
xdotool key Tab
control text "$key_box" --focused >/dev/null || fail "Tab did not enter the key box; see $log"
# A character typed as a remapped keysym must be read before xdotool restores the key map, so
# each goes in while the window is idle, with a generous delay, and is seen there before the next.
typed=
for c in 大 卡; do
    xdotool type --delay 1000 "$c"
    typed=$typed$c
    control text "$key_box" --text "$typed" >/dev/null ||
        fail "the key box does not hold $typed; see $log"
done
xdotool key Return
control text 查询结果 --lines "$lines" >/dev/null ||
    fail "the results box does not list the $lines lines for 大卡; see $log"
import -window root "$out/after-query.png" 2>/dev/null || true
# From the key box back to the tab strip, and on to the next page.
xdotool key shift+Tab Right
control text 相关常识 >/dev/null || fail "the notes page does not show; see $log"
import -window root "$out/after-page-switch.png" 2>/dev/null || true
# 退出 (Button3), wherever the window shows it.
where=$(control "button" 退出) || fail "the window shows no 退出 button; see $log"
# shellcheck disable=SC2086 # "X Y"
xdotool mousemove $where click 1

ended() { ! kill -0 "$app" 2>/dev/null; }
wait_until 120 ended || fail "the program did not end within 120 s of 退出; see $log"
status=0
wait "$app" || status=$?
app=
echo "valgrind-window: $(($(date +%s) - start)) s in all, exit status $status"
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|suppressed:' "$log" || true

grep -qE 'Invalid (read|write|free)|Mismatched free|uninitialised|unaddressable' "$log" \
    && fail "memory errors; see $log"
grep -qE 'definitely lost: [1-9]' "$log" && fail "definitely lost blocks; see $log"
[ "$status" -eq 0 ] || fail "exit status $status (99: valgrind found errors); see $log"
echo "valgrind-window: clean"
