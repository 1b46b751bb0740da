#!/bin/sh
# Builds and packs the Windows program (scripts/windows/package.sh), then uses it under Wine on
# a private X server as a person would, from a fresh Wine prefix, in named scenarios: the
# scenario_* functions below, each saying what it checks, run in the order of all_scenarios.
# They share the one prefix, and some share a window or an installed copy; also_runs says which
# others each one needs.
#   scripts/windows/test-under-wine.sh               every scenario
#   scripts/windows/test-under-wine.sh NAME...       those, and the ones they need
#   e.g. scripts/windows/test-under-wine.sh second_start refused_on_windows7
# Installs what it needs (as root, or with sudo). Writes screenshots to build-win64/dist/.
# TANDREL_WINE_ZIP=ZIP: the zip's scenarios use ZIP instead of this build's (see below).
set -eu
# shellcheck source=scripts/lib/desktop-session.sh
. "$(dirname "$0")/../lib/desktop-session.sh"
enter_desktop_session "$0" "$@"
cd "$(dirname "$0")/../.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh
. scripts/lib/build-settings.sh
build="build-win64"
linux_build=build
# The run's own standard error, where fail writes even from a command whose output goes to a file.
exec 9>&2

say() { echo "wine-test: $*"; }
# The scenario running now and, once one hangs, the step that did, for fail to name.
current_scenario=
hung_step=
scenario() { # NAME
    current_scenario=$1
    say "scenario $1"
}
fail() {
    _where=${current_scenario:+scenario $current_scenario}
    _where=${_where:-before the scenarios}
    [ -z "$hung_step" ] || _where="$_where, step '$hung_step'"
    echo "wine-test: FAILED: $_where: $*" >&9
    # What the screen showed then, for whoever reads the log.
    if [ -n "${DISPLAY:-}" ] && [ -d "${dist:-}" ]; then
        import -window root "$dist/wine-failure.png" 2>/dev/null &&
            echo "wine-test: the screen at that moment: $dist/wine-failure.png" >&9
    fi
    exit 1
}

# bounded STEP SECONDS COMMAND [ARG...]
#   Runs COMMAND and returns its exit status. Still running after SECONDS, it waits for what
#   will not come (most often a box asking what nobody here answers): it is ended and the run
#   fails, naming the scenario and STEP. --foreground keeps COMMAND in this process group, as
#   without the bound, and ends COMMAND alone; what it started goes with the prefix at the end.
bounded() {
    _step=$1 _bound=$2
    shift 2
    _status=0
    timeout --foreground --kill-after=10 "$_bound" "$@" || _status=$?
    # 124: ended by timeout's TERM; 137: by the KILL that follows when TERM did not end it.
    case $_status in
    124 | 137)
        hung_step=$_step
        fail "no end within $_bound s"
        ;;
    esac
    return "$_status"
}
# run_wine STEP SECONDS PROGRAM [ARG...]: wine PROGRAM ARG..., bounded.
run_wine() {
    _wine_step=$1 _wine_bound=$2
    shift 2
    bounded "$_wine_step" "$_wine_bound" wine "$@"
}
# prefix_idle AFTER: waits until every program in the prefix has ended (the wineserver with them),
# as the checks after setup and the uninstaller need.
prefix_idle() {
    bounded "wineserver -w after $1" 120 wineserver -w || fail "wineserver -w after $1 failed"
}
# prefix_pids PATTERN: the ids of the processes whose command line matches PATTERN (as pgrep -f
# reads it) and which run in this run's prefix. Another run on this machine has processes of the
# same names; Wine passes WINEPREFIX on to every program a program starts.
prefix_pids() {
    for _pid in $(pgrep -f "$1"); do
        if tr '\0' '\n' <"/proc/$_pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"
        then
            echo "$_pid"
        fi
    done
}

# The window's helpers. Setup's windows are captioned with the product's name, a blank and more.
shown_window() { # sets win to the shown top-level titled $product, when there is one
    win=$(xdotool search --onlyvisible --name "^$product\$" 2>/dev/null | head -n 1) && [ -n "$win" ]
}
setup_box() { # [OTHER THAN]: sets box to a shown window of setup's other than OTHER THAN
    box=$(xdotool search --onlyvisible --name "^$product ." 2>/dev/null | grep -vx "${1:-}" |
        head -n 1) && [ -n "$box" ]
}
count_windows() { xdotool search --onlyvisible --name "^$product\$" 2>/dev/null | wc -l; }
one_window() { [ "$(count_windows)" -eq 1 ]; }
absent() { [ ! -e "$1" ]; }
painted() { # WINDOW: more than a background colour shows where WINDOW is
    [ "$(import -silent -window "$1" -format %k info: 2>/dev/null || echo 0)" -gt 2 ]
}
# The window is driven by keys alone, along its tab order (tests/ui/window_test.cpp): it opens
# with the focus on the tab strip, then come the key box, 查询, the results box, 更新, 退出, the
# version field, 正品行货 and the tab strip again. Wine windows are not on the accessibility bus.
keys() { # WINDOW KEY...: gives WINDOW the keyboard, then presses the keys in turn
    _keys_window=$1
    shift
    xdotool windowfocus --sync "$_keys_window" 2>/dev/null || true
    xdotool key "$@"
}
# wait_exit runs in this shell, not a subshell: only the parent can reap the process, and an
# unreaped one still answers kill -0, so ended takes a zombie for ended.
ended() { ! kill -0 "$1" 2>/dev/null || ! ps -o stat= -p "$1" | grep -qv Z; }
wait_exit() { # PID SECONDS -> sets exit_status, or returns 1 when it still runs
    wait_until "$2" ended "$1" || return 1
    exit_status=0
    wait "$1" || exit_status=$?
}

# --- tandrel-lookup.exe --------------------------------------------------------------------------
expect_lookup() { # WHAT WANT_STATUS KEY...
    what=$1 want=$2
    shift 2
    status=0
    run_wine "tandrel-lookup.exe $what" 30 "$app/tandrel-lookup.exe" "$@" \
        >"$tmp/win.out" 2>"$tmp/win.err" || status=$?
    [ "$status" -eq "$want" ] || fail "tandrel-lookup.exe $what: exit $status, not $want"
    if [ "$want" -eq 2 ]; then
        [ ! -s "$tmp/win.out" ] || fail "tandrel-lookup.exe $what printed on standard output"
    else
        "$lookup" "$@" >"$tmp/linux.out" || true
        cmp -s "$tmp/win.out" "$tmp/linux.out" || {
            diff "$tmp/linux.out" "$tmp/win.out" >&2 || true
            fail "tandrel-lookup.exe $what printed other bytes than the Linux build"
        }
    fi
    say "tandrel-lookup.exe $what: exit $status, $(wc -l <"$tmp/win.out") lines"
}
# tandrel-lookup.exe prints what the Linux build prints, byte for byte, and its exit codes. It
# carries its own C++ run-time and imports Windows' DLLs only, so it also answers copied alone
# into an empty folder, and there loads no other program's libstdc++-6.dll first on PATH.
scenario_lookup_tool() {
    expect_lookup 苹果 0 苹果
    [ "$(wc -l <"$tmp/win.out")" -eq 17 ] || fail "苹果 gave $(wc -l <"$tmp/win.out") lines, not 17"
    expect_lookup "a key in another case (vc)" 0 vc
    expect_lookup "a key without match" 1 没有这种食物
    expect_lookup "without a key" 2
    lookup_imports_only_windows
    lookup_alone
}
# What tandrel-lookup.exe imports, as objdump lists it, is part of Windows: the C run-time
# (msvcrt, or the UCRT and its api-ms-win sets) and system DLLs.
lookup_imports_only_windows() {
    x86_64-w64-mingw32-objdump -p "$app/tandrel-lookup.exe" | sed -n 's/^\tDLL Name: //p' |
        tr '[:upper:]' '[:lower:]' >"$tmp/imports"
    [ -s "$tmp/imports" ] || fail "objdump lists no DLL that tandrel-lookup.exe imports"
    windows='(kernel32|user32|advapi32|shell32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll'
    others=$(grep -vxE "$windows" "$tmp/imports" || true)
    [ -z "$others" ] || fail "tandrel-lookup.exe imports DLLs that are not Windows': $others"
    say "tandrel-lookup.exe imports $(tr '\n' ' ' <"$tmp/imports")and nothing else"
}
# Copied alone into an empty folder and started there, with nothing on PATH and then with a
# folder of junk under the run-times' names first on PATH, as another program's would be (a
# program that imports them stops at the junk: Wine reports the bad image and ends it).
lookup_alone() {
    mkdir "$tmp/alone" "$tmp/foreign"
    cp "$app/tandrel-lookup.exe" "$tmp/alone/"
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        printf 'not a DLL\r\n' >"$tmp/foreign/$dll"
    done
    # Drive Z: is the Linux root in every Wine prefix.
    foreign="Z:$(printf '%s' "$tmp/foreign" | sed 's|/|\\|g')"
    # WINEPATH goes before the rest of the Windows PATH: the junk is met first.
    bounded "PATH with WINEPATH" 30 env -C "$tmp/alone" WINEPATH="$foreign" \
        wine cmd /c 'echo %PATH%' >"$tmp/path" 2>/dev/null || true
    case $(tr -d '\r' <"$tmp/path") in
    "$foreign;"*) ;;
    *) fail "WINEPATH does not put $foreign first on the Windows PATH: $(cat "$tmp/path")" ;;
    esac
    "$lookup" 苹果 >"$tmp/linux.out"
    for first in "" "$foreign"; do
        what="alone in an empty folder${first:+, junk run-times first on PATH}"
        status=0
        bounded "tandrel-lookup.exe $what" 30 env -C "$tmp/alone" WINEPATH="$first" \
            wine tandrel-lookup.exe 苹果 >"$tmp/win.out" 2>"$tmp/win.err" || status=$?
        [ "$status" -eq 0 ] || fail "tandrel-lookup.exe $what: exit $status, not 0"
        cmp -s "$tmp/win.out" "$tmp/linux.out" ||
            fail "tandrel-lookup.exe $what printed other bytes than the Linux build"
        say "tandrel-lookup.exe $what: exit 0, $(wc -l <"$tmp/win.out") lines"
    done
}

# --- the window from the zip -----------------------------------------------------------------------
# The zip's window comes up; 苹果 pasted into the key box and run with Enter lists its 17 lines.
# Leaves the window running, the focus in the results box, for the three after it.
scenario_window_query_and_clipboard() {
    t0=$(date +%s.%N)
    wine "$app/tandrel.exe" >"$tmp/window.log" 2>&1 &
    win_pid=$!
    wait_until 30 shown_window || fail "no window titled $product appeared within 30 s"
    say "window $win titled $product is up after $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s: $(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')"

    # The key goes in through the clipboard: xdotool's typing of Chinese does not reach a Wine
    # window intact. Tab enters the key box; Enter there runs the query. Two more Tabs reach the
    # results box, whose lines are read back by selecting all and copying; Wine puts CR LF line
    # ends on the clipboard.
    "$lookup" 苹果 >"$tmp/linux.out"
    printf '苹果' | xclip -selection clipboard
    keys "$win" Tab ctrl+v Return Tab Tab ctrl+a ctrl+c
    wait_until 30 copied_results || {
        diff "$tmp/linux.out" "$tmp/shown" >&2 || true
        fail "the results box does not list the 17 lines for 苹果 (copied within 30 s)"
    }
    screenshot_window "$win" "$dist/wine-window.png"
    say "query 苹果 pasted and run with Enter: the results box lists the 17 lines; $dist/wine-window.png"
}
copied_results() {
    timeout 10 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' | sed '/^$/d' >"$tmp/shown"
    cmp -s "$tmp/shown" "$tmp/linux.out"
}

# A second start ends at once, quietly, and leaves one window (the named mutex).
# Needs the window of window_query_and_clipboard.
scenario_second_start() {
    status=0
    run_wine "a second tandrel.exe" 30 "$app/tandrel.exe" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "a second tandrel.exe exited with $status"
    wait_until 10 one_window || fail "$(count_windows) windows 10 s after a second start ended"
    say "a second tandrel.exe exited 0 with one window left"
}

# 更新 and 正品行货 hand their exact addresses to the system's opener; a click on 更多免费小工具
# hands over its page once, and so does a double-click.
# Needs the window of window_query_and_clipboard, the focus in its results box; leaves the focus
# on 正品行货.
scenario_links_open_addresses() {
    # From the results box.
    expect_opened 更新 "$maker/?qq=$product_word$version_text" Tab space
    # From 更新, past 退出 and the version field.
    expect_opened 正品行货 "$shop" Tab Tab Tab space
    # The label takes no focus, so the mouse goes to its middle, in the window's fixed layout at
    # 96 dpi (15, 277, 84 x 12); the focus stays where it is.
    for clicks in 1 2; do
        what="a click on 更多免费小工具"
        [ "$clicks" -eq 1 ] || what="a double-click on 更多免费小工具"
        : >"$tmp/opened"
        xdotool mousemove --window "$win" $((15 + 84 / 2)) $((277 + 12 / 2)) \
            click --repeat "$clicks" --delay 80 1
        wait_until 10 opened || fail "$what handed nothing to the opener within 10 s"
        # Both presses are handled within 80 ms of each other: an open for the second would be
        # in well before this, and the pause parts this double-click from the next click.
        sleep 2
        got=$(cat "$tmp/opened")
        [ "$got" = "$maker/XiaZai/?cls=12&qq=$product_word$version_text" ] ||
            fail "$what opened '$got'"
        say "$what hands over $got, once"
    done
}
# Each is pressed with Space once the keys before have moved the focus onto it.
opened() { [ -s "$tmp/opened" ]; }
expect_opened() { # WHAT ADDRESS KEY...
    what=$1 want=$2
    shift 2
    : >"$tmp/opened"
    keys "$win" "$@"
    wait_until 10 opened || fail "$what handed nothing to the opener within 10 s"
    got=$(cat "$tmp/opened")
    [ "$got" = "$want" ] || fail "$what opened '$got', not '$want'"
    say "$what hands over $got"
}

# 退出 ends the window with exit code 0.
# Needs the window of window_query_and_clipboard with the focus on 正品行货, as
# links_open_addresses leaves it.
scenario_quit_button() {
    # Back past the version field.
    keys "$win" shift+Tab shift+Tab space
    wait_exit "$win_pid" 30 || fail "tandrel.exe did not end within 30 s of 退出"
    [ "$exit_status" -eq 0 ] || fail "tandrel.exe ended with $exit_status after 退出"
    say "退出 ends it with exit code 0"
}

# --- the window as a screen reader reads it, through UI Automation ------------------------------
# uia_probe.exe (tests/ui/windows/uia_probe.cpp), a UIA client of ours, reads the zip's window as
# Narrator would, through Qt's UIA provider, and the tables here say what it must find: on each
# page, every element (control type, name, automation id, whether it takes the focus, whether it
# is disabled), nothing hidden among them; the focus changes over a whole Tab cycle, in the
# order of the tab-order test (tests/ui/window_test.cpp); the accessibility rules over every
# element; and the results box's description before any query and after a match, a match in
# another case and a miss. Then 退出, clicked where UIA says it is, ends the window.
# The announcement Qt raises at the end of a query cannot be checked in a client: Wine's
# UiaRaiseNotificationEvent is a stub that delivers nothing. It only writes its arguments to the
# program's own +uiautomation trace, which is read here instead, its \XXXX escapes decoded.
scenario_ui_automation() {
    uia_mismatches=
    # The maker's host, as the status bar and the About page end with it.
    host=${maker#*://}
    host=${host%%[:/]*}
    WINEDEBUG=-all,+uiautomation wine "$app/tandrel.exe" >/dev/null 2>"$tmp/uia-trace" &
    uia_pid=$!
    wait_until 30 shown_window || fail "no window titled Tandrel appeared within 30 s"
    uia_expect_description "before any query" ""

    uia_expect_tree "the query page" <<EOF
Image "${product}工具" Image1
Text "Ver:" Label2
Hyperlink "更多免费小工具" Label5
StatusBar "" StatusBar1
  Text "Quillmoor 值得关注 $host" StatusPanel
Group "" PageControl1
  Custom "" qt_tabwidget_stackedwidget
    Group "" TabSheet1
      Group "" GroupBox1
        Text "输入查询内容(如:苹果):" Label1
        Edit "输入查询内容(如:苹果):" Edit_SearchKey focusable
        Button "查询" Button1 focusable
        Edit "查询结果" Memo_show focusable
          Group "" qt_scrollarea_viewport
          Group "" qt_scrollarea_vcontainer
            ScrollBar "垂直" QScrollBar
  Tab "查询" qt_tabwidget_tabbar focusable
    TabItem "查询" qt_tabwidget_tabbar focusable
    TabItem "相关常识" qt_tabwidget_tabbar focusable
    TabItem "关于" qt_tabwidget_tabbar focusable
Button "更新" Button2 focusable
Button "退出" Button3 focusable
Edit "版本" Edit_Softver focusable
Button "正品行货" Button4 focusable
EOF
    uia_rules "the query page"
    uia_expect_focus "the query page" <<EOF
Edit "输入查询内容(如:苹果):" Edit_SearchKey
Button "查询" Button1
Edit "查询结果" Memo_show
Button "更新" Button2
Button "退出" Button3
Edit "版本" Edit_Softver
Button "正品行货" Button4
TabItem "查询" qt_tabwidget_tabbar
EOF
    keys "$win" Right
    uia_expect_tree "the reference page" <<EOF
Image "${product}工具" Image1
Text "Ver:" Label2
Hyperlink "更多免费小工具" Label5
StatusBar "" StatusBar1
  Text "Quillmoor 值得关注 $host" StatusPanel
Group "" PageControl1
  Custom "" qt_tabwidget_stackedwidget
    Group "" TabSheet3
      Group "" GroupBox3
        Edit "相关常识" Memo1 focusable
          Group "" qt_scrollarea_viewport
          Group "" qt_scrollarea_vcontainer
            ScrollBar "垂直" QScrollBar
  Tab "相关常识" qt_tabwidget_tabbar focusable
    TabItem "查询" qt_tabwidget_tabbar focusable
    TabItem "相关常识" qt_tabwidget_tabbar focusable
    TabItem "关于" qt_tabwidget_tabbar focusable
Button "更新" Button2 focusable
Button "退出" Button3 focusable
Edit "版本" Edit_Softver focusable
Button "正品行货" Button4 focusable
EOF
    uia_rules "the reference page"
    uia_expect_focus "the reference page" <<EOF
Edit "相关常识" Memo1
Button "更新" Button2
Button "退出" Button3
Edit "版本" Edit_Softver
Button "正品行货" Button4
TabItem "相关常识" qt_tabwidget_tabbar
EOF
    keys "$win" Right
    uia_expect_tree "the about page" <<EOF
Image "${product}工具" Image1
Text "Ver:" Label2
Hyperlink "更多免费小工具" Label5
StatusBar "" StatusBar1
  Text "Quillmoor 值得关注 $host" StatusPanel
Group "" PageControl1
  Custom "" qt_tabwidget_stackedwidget
    Group "" TabSheet2
      Group "" GroupBox2
        Text "Tandrel Quillmoor $host" Label3
        Text "我们时刻在关心您的需求" Label4
        Hyperlink "Brenvask" Label6
  Tab "关于" qt_tabwidget_tabbar focusable
    TabItem "查询" qt_tabwidget_tabbar focusable
    TabItem "相关常识" qt_tabwidget_tabbar focusable
    TabItem "关于" qt_tabwidget_tabbar focusable
Button "更新" Button2 focusable
Button "退出" Button3 focusable
Edit "版本" Edit_Softver focusable
Button "正品行货" Button4 focusable
EOF
    uia_rules "the about page"
    uia_expect_focus "the about page" <<EOF
Button "更新" Button2
Button "退出" Button3
Edit "版本" Edit_Softver
Button "正品行货" Button4
TabItem "关于" qt_tabwidget_tabbar
EOF

    # Back on the query page, into the key box; each key goes in through the clipboard, as in
    # the query scenario, in place of the one before.
    keys "$win" Left Left Tab
    notice='对不起,没有查到您要的信息.'
    for query in "苹果|17 条结果" "vc|1 条结果" "没有这种食物|$notice"; do
        printf '%s' "${query%%|*}" | xclip -selection clipboard
        keys "$win" ctrl+a ctrl+v Return
        uia_expect_description "after ${query%%|*}" "${query#*|}"
    done
    uia_expect_announcements "17 条结果" "1 条结果" "$notice"

    uia_click 退出
    wait_exit "$uia_pid" 30 || fail "tandrel.exe did not end within 30 s of the click on 退出"
    [ "$exit_status" -eq 0 ] || fail "tandrel.exe ended with $exit_status after 退出"
    [ -z "$uia_mismatches" ] || fail "UIA does not give what the tables say:$uia_mismatches"
    say "each page's tree and focus order are as the tables say, the rules hold, the results box describes each outcome, and the trace names each announcement; 退出, clicked where UIA puts it, ends the window"
}
uia_probe() { # ARG...: uia_probe.exe's lines, without Wine's CRs, and its exit status
    _probe_status=0
    run_wine "uia_probe.exe $*" 60 "$uia_probe" "$@" >"$tmp/uia-probe" 2>"$tmp/uia-probe.err" ||
        _probe_status=$?
    tr -d '\r' <"$tmp/uia-probe"
    return "$_probe_status"
}
# A mismatch is shown and remembered; the scenario goes on, so that one run shows them all.
uia_mismatch() { # WHAT
    echo "wine-test: UIA: $1" >&2
    uia_mismatches="$uia_mismatches
    $1"
}
uia_expect_tree() { # WHAT, the table on standard input
    cat >"$tmp/uia-want"
    # A page picked a moment ago may still be coming in.
    wait_until 10 uia_same_tree || true
    if ! cmp -s "$tmp/uia-want" "$tmp/uia-got"; then
        diff "$tmp/uia-want" "$tmp/uia-got" >&2 || true
        uia_mismatch "the tree of $1 differs from its table"
    fi
    say "UIA tree of $1: $(wc -l <"$tmp/uia-got") elements"
}
uia_same_tree() { uia_probe tree >"$tmp/uia-got"; cmp -s "$tmp/uia-want" "$tmp/uia-got"; }
uia_rules() { # WHAT
    uia_probe rules >"$tmp/uia-rules" || {
        grep '^FAIL' "$tmp/uia-rules" >&2
        uia_mismatch "the rules fail on $1"
    }
    say "rules on $1: $(tail -n 1 "$tmp/uia-rules")"
}
# From the tab strip round to it again, one Tab at a time, each waiting for its event, so that a
# missing one shows where it is missing.
uia_expect_focus() { # WHAT, the focus changes on standard input
    cat >"$tmp/uia-want"
    _count=$(wc -l <"$tmp/uia-want")
    : >"$tmp/uia-focus"
    run_wine "uia_probe.exe focus" 120 "$uia_probe" focus "$_count" 60 >"$tmp/uia-focus" 2>/dev/null &
    _focus_pid=$!
    wait_until 30 grep -q '^listening' "$tmp/uia-focus" ||
        fail "uia_probe.exe did not listen to focus events within 30 s"
    _lines=1
    while [ "$_lines" -le "$_count" ]; do
        keys "$win" Tab
        _lines=$((_lines + 1))
        wait_until 10 uia_focus_lines "$_lines" || break
    done
    wait_exit "$_focus_pid" 70 || fail "uia_probe.exe focus did not end"
    tr -d '\r' <"$tmp/uia-focus" | sed '1d' >"$tmp/uia-got"
    if ! cmp -s "$tmp/uia-want" "$tmp/uia-got"; then
        diff "$tmp/uia-want" "$tmp/uia-got" >&2 || true
        uia_mismatch "the focus order on $1 differs from its table"
    fi
    say "UIA focus on $1: $(wc -l <"$tmp/uia-got") changes over a Tab cycle"
}
uia_focus_lines() { [ "$(wc -l <"$tmp/uia-focus")" -ge "$1" ]; }
uia_expect_description() { # WHEN WANT: the results box's full description
    want_description=$2
    wait_until 10 uia_description_is || true
    [ "$description" = "$2" ] ||
        uia_mismatch "the results box is described as '$description' $1, not '$2'"
    say "the results box is described as '$description' $1"
}
uia_description_is() {
    description=$(uia_probe description Memo_show)
    [ "$description" = "$want_description" ]
}
# The texts of UiaRaiseNotificationEvent in the program's trace, which Wine writes as
# L"17 \6761\7ed3\679c": each escape is a UTF-16 unit.
uia_expect_announcements() { # TEXT...
    printf '%s\n' "$@" >"$tmp/uia-want"
    python3 -c '
import re, sys
call = re.compile(r"UiaRaiseNotificationEvent \([^,]*, [0-9]+, [0-9]+, L\"((?:[^\"\\]|\\.)*)\"")
for line in open(sys.argv[1], encoding="latin-1"):
    found = call.search(line)
    if found:
        units = re.sub(r"\\([0-9a-fA-F]{4})", lambda u: chr(int(u.group(1), 16)), found.group(1))
        print(units.encode("utf-16", "surrogatepass").decode("utf-16"))
' "$tmp/uia-trace" >"$tmp/uia-got"
    if ! cmp -s "$tmp/uia-want" "$tmp/uia-got"; then
        diff "$tmp/uia-want" "$tmp/uia-got" >&2 || true
        uia_mismatch "the announcements in the program's +uiautomation trace differ"
    fi
    say "the program announced: $(tr '\n' ';' <"$tmp/uia-got")"
}
# uia_click NAME: a click at the middle of the one element named NAME, where UIA puts it on the
# screen (Wine's screen is the X server's, point for point).
uia_click() {
    _point=$(uia_probe centre "$1") || fail "UIA finds no one element named $1: $_point"
    # shellcheck disable=SC2086 # the two coordinates
    xdotool mousemove $_point click 1
}

# --- the window's looks at three scales ----------------------------------------------------------
# The zip's window at 96, 120 and 144 dpi (Windows' 100, 125 and 150 %), each after a query for
# 苹果, shot to dist/wine-window-DPI.png: to be looked at, and compared from one Qt release to
# the next. Each size follows the scale within 2 %. Then once more at 96 dpi with Wine presenting
# itself as Windows 11, where Qt 6.8 picks its Windows 11 style: the skin keeps its look there,
# pixel for pixel (dist/wine-window-96-win11.png). Leaves 96 dpi, Windows 10 and no window.
scenario_window_looks() {
    for dpi in 96 120 144; do
        shoot_window "$dpi" "$dist/wine-window-$dpi.png"
        [ "$dpi" -ne 96 ] || size96=$size
        awk -v a="$size96" -v b="$size" -v f="$dpi" 'BEGIN {
            split(a, x, "x"); split(b, y, "x"); f /= 96
            exit !(y[1] >= x[1] * f * 0.98 && y[1] <= x[1] * f * 1.02 &&
                   y[2] >= x[2] * f * 0.98 && y[2] <= x[2] * f * 1.02) }' ||
            fail "the window is $size at $dpi dpi, against $size96 at 96 dpi"
        say "$dpi dpi: the window is $size; $dist/wine-window-$dpi.png"
    done
    windows_version win11
    shoot_window 96 "$dist/wine-window-96-win11.png"
    windows_version win10
    differing=$(compare -metric AE "$dist/wine-window-96.png" "$dist/wine-window-96-win11.png" \
        null: 2>&1) || true
    [ "$differing" = 0 ] ||
        fail "as Windows 11 the window differs from Windows 10's in $differing pixels (wine-window-96-win11.png)"
    say "as Windows 11 the window is the same, pixel for pixel"
}
shot_again() { # WINDOW: shoots it again 200 ms on; true when the shot before is the same
    sleep 0.2
    screenshot_window "$1" "$tmp/shot-after.png"
    [ "$(compare -metric AE "$tmp/shot-before.png" "$tmp/shot-after.png" null: 2>&1)" = 0 ] && return 0
    mv "$tmp/shot-after.png" "$tmp/shot-before.png"
    return 1
}
shoot_window() { # DPI OUT.png: the window at DPI after a query for 苹果, the focus on 查询; sets size
    run_wine "reg add LogPixels $1" 30 reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
        /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || fail "could not set $1 dpi"
    # Wine 10 takes the dpi when its server starts (Wine 8 when each program does), so the next
    # program starts a new one.
    prefix_idle "setting $1 dpi"
    wine "$app/tandrel.exe" >"$tmp/looks.log" 2>&1 &
    looks_pid=$!
    wait_until 30 shown_window || fail "no window at $1 dpi within 30 s"
    "$lookup" 苹果 >"$tmp/linux.out"
    printf '苹果' | xclip -selection clipboard
    # As in the query scenario, then Ctrl+Home (nothing selected) and back to 查询, where no
    # caret blinks to make two shots differ.
    keys "$win" Tab ctrl+v Return Tab Tab ctrl+a ctrl+c
    wait_until 30 copied_results || fail "no results for 苹果 at $1 dpi within 30 s"
    keys "$win" ctrl+Home shift+Tab
    size=$(xdotool getwindowgeometry --shell "$win" | awk -F= '/WIDTH/ {w=$2} /HEIGHT/ {h=$2}
        END {print w "x" h}')
    # The shot once the window has stopped changing: two shots 200 ms apart agree.
    screenshot_window "$win" "$tmp/shot-before.png"
    wait_until 10 shot_again "$win" || fail "the window at $1 dpi kept changing for 10 s"
    mv "$tmp/shot-after.png" "$2"
    run_wine "taskkill at $1 dpi" 30 taskkill /im tandrel.exe >/dev/null 2>&1 ||
        fail "taskkill did not reach the window at $1 dpi"
    wait_exit "$looks_pid" 30 || fail "tandrel.exe did not end within 30 s of its close at $1 dpi"
}

# --- the installer -----------------------------------------------------------------------------
# Setup /S installs the zip's files, the Start-menu shortcut and the uninstall entry.
# Leaves the installed copy for the four after it; uninstaller_removes_all removes it.
scenario_silent_install() {
    run_wine "setup /S" 120 "$setup" /S || fail "the installer failed"
    prefix_idle "setup /S"
    for f in tandrel.exe platforms/qwindows.dll Uninstall.exe; do
        [ -f "$dir/$f" ] || fail "the installer did not put $f under Program Files"
    done
    (cd "$dir" && find . -type f ! -name Uninstall.exe | sort) >"$tmp/installed"
    cmp -s "$tmp/zipped" "$tmp/installed" || fail "the installed files differ from the zip's"
    [ -f "$link" ] || fail "no Start-menu shortcut $link"
    run_wine "reg query the uninstall entry" 30 reg query "$key" /v UninstallString \
        >"$tmp/reg" 2>&1 || fail "no uninstall entry $key"
    say "installed silently: $(wc -l <"$tmp/installed") files, the shortcut and the uninstall entry"
}

# While the installed tandrel.exe runs, setup /S and Uninstall.exe /S change nothing; in place
# they exit 2.
# Needs the installed copy (silent_install); leaves its window running for setup_asks_in_chinese.
scenario_setup_and_uninstall_while_running() {
    # The uninstaller's usual form (the one Add/Remove Programs starts) hands over to a copy of
    # itself in the temporary folder and exits 0 at once, so its result is the files and the
    # entry afterwards. The in-place form (_?=) gives the exit code.
    wine "C:\\Program Files\\$product\\tandrel.exe" >/dev/null 2>&1 &
    win_pid=$!
    wait_until 30 shown_window || fail "the installed tandrel.exe showed no window within 30 s"
    sums "$dir" >"$tmp/sums-before"
    status=0
    run_wine "setup /S" 120 "$setup" /S || status=$?
    [ "$status" -eq 2 ] || fail "setup /S while $product runs exited with $status, not 2"
    unchanged "setup /S while $product runs"
    status=0
    # NSIS reads _?= only unquoted, so the folder goes as two words that Wine joins with a space.
    run_wine "Uninstall.exe /S _?=" 120 "C:\\Program Files\\$product\\Uninstall.exe" /S \
        '_?=C:\Program' "Files\\$product" || status=$?
    [ "$status" -eq 2 ] || fail "Uninstall.exe /S _?= while $product runs exited with $status, not 2"
    unchanged "Uninstall.exe /S _?= while $product runs"
    copies_before=$(copy_folders)
    run_wine "Uninstall.exe /S" 120 "C:\\Program Files\\$product\\Uninstall.exe" /S || true
    wait_until 30 copy_started || fail "Uninstall.exe /S started no copy of itself within 30 s"
    wait_until 30 copy_ended || fail "the uninstaller's copy did not end within 30 s"
    unchanged "Uninstall.exe /S while $product runs"
    say "while $product runs, setup /S and Uninstall.exe /S exit 2 (in place) and change nothing"
}
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
unchanged() { # WHAT: the installed files and the entry are as they were
    sums "$dir" | cmp -s - "$tmp/sums-before" || fail "$1 changed the installed files"
    run_wine "reg query the uninstall entry after $1" 30 reg query "$key" /v UninstallString \
        >/dev/null 2>&1 || fail "$1 removed the uninstall entry"
}
# The copy runs from a folder ~nsuN.tmp of its own in the temporary folder, which stays there
# after it ends: one more such folder says that a copy was started.
copy_folders() { find "$WINEPREFIX/drive_c/users" -type d -name '~nsu*.tmp' 2>/dev/null | wc -l; }
copy_started() { [ "$(copy_folders)" -gt "$copies_before" ]; }
copy_ended() { [ -z "$(prefix_pids 'nsu[0-9A-F]*\.tmp.Un\.exe')" ]; }

# On a Chinese system, setup asks in Chinese to close the program: Cancel exits 1; Retry once it
# has ended goes on to its first page; cancelling there changes nothing.
# Needs the installed window that setup_and_uninstall_while_running leaves running; ends it.
scenario_setup_asks_in_chinese() {
    # Wine's message box gives its text to no tool here (Ctrl+C copies nothing), so the caption
    # shows the language it speaks and a screenshot shows the question.
    ask_setup "the first time"
    caption=$(xdotool getwindowname "$question")
    [ "$caption" = "$product 安装" ] || fail "setup's question is captioned '$caption', not '$product 安装'"
    wait_until 10 painted "$question" || fail "setup's question was not drawn within 10 s"
    import -window root "$dist/wine-setup-while-running.png"
    keys "$question" Escape
    wait_exit "$setup_pid" 30 || fail "setup did not end on Cancel"
    [ "$exit_status" -eq 1 ] || fail "setup ended with $exit_status on Cancel, not 1"
    unchanged "setup cancelled while $product runs"
    say "setup on a Chinese system asks in a box captioned $caption ($dist/wine-setup-while-running.png); Cancel exits 1, nothing changed"

    # Asked again, the user ends it and chooses Retry (the default button): setup goes on to
    # its first page, a window of its own; cancelling that (Esc, then Yes) ends it with nothing
    # changed.
    ask_setup "the second time"
    # A click on 退出, where UIA puts it: with setup's box in front, Wine 10 keeps the keyboard
    # on the box, whatever window is given the focus.
    uia_click 退出
    wait_exit "$win_pid" 30 || fail "the installed tandrel.exe did not end on 退出"
    [ "$exit_status" -eq 0 ] || fail "the installed tandrel.exe ended with $exit_status"
    say "the installed tandrel.exe starts and ends on 退出"
    keys "$question" Return
    wait_until 30 setup_box "$question" ||
        fail "Retry with $product ended did not go on to setup's first page within 30 s"
    page=$box
    wait_until 10 painted "$page" || fail "setup's first page was not drawn within 10 s"
    import -window root "$dist/wine-setup-after-retry.png"
    # Esc asks whether to quit setup, in a box of its own; Enter there is Yes.
    keys "$page" Escape
    wait_until 30 setup_box "$page" || fail "Esc on setup's first page asked nothing within 30 s"
    sure=$box
    sure_caption=$(xdotool getwindowname "$sure")
    keys "$sure" Return
    wait_exit "$setup_pid" 30 || fail "setup did not end when cancelled on its first page"
    unchanged "setup cancelled on its first page"
    say "Retry once $product has ended goes on to setup's first page ($dist/wine-setup-after-retry.png)"
    say "Esc there asks in a box captioned $sure_caption; Enter (Yes) ends setup, nothing changed"
}
# Starts setup on a Chinese system while the program runs and waits for its question: sets setup_pid
# and question (the box's window).
ask_setup() { # WHEN
    LC_ALL=zh_CN.UTF-8 wine "$setup" >/dev/null 2>&1 &
    setup_pid=$!
    wait_until 30 setup_box || fail "setup while $product runs asked nothing within 30 s $1"
    question=$box
}

# With the program ended, setup /S over the installed copy, which goes first, leaves the zip's
# files.
# Needs the installed copy (silent_install).
scenario_setup_over_installed_copy() {
    run_wine "setup /S" 120 "$setup" /S || fail "setup /S over the installed copy, $product ended, failed"
    prefix_idle "setup /S"
    (cd "$dir" && find . -type f ! -name Uninstall.exe | sort) | cmp -s - "$tmp/zipped" ||
        fail "after setup over the installed copy the files differ from the zip's"
    say "with $product ended, setup /S over the installed copy succeeds"
}

# The uninstaller removes the files, the shortcut and the uninstall entry.
# Needs the installed copy (silent_install).
scenario_uninstaller_removes_all() {
    uninstall "C:\\Program Files\\$product" "$dir"
    say "the uninstaller removed the files, the shortcut and the entry"
}
uninstall() { # FOLDER (Windows) FOLDER (Linux)
    run_wine "Uninstall.exe /S in $1" 120 "$1\Uninstall.exe" /S || fail "the uninstaller in $1 failed"
    # The uninstaller runs on from a copy of itself; wait for it. The checks below say what it
    # left.
    wait_until 30 absent "$2" || true
    prefix_idle "Uninstall.exe /S"
    [ ! -e "$2" ] || fail "left behind in $1: $(cd "$2" && find . | head -n 5)"
    [ ! -e "$link" ] || fail "the shortcut is left behind"
    ! run_wine "reg query the uninstall entry" 30 reg query "$key" >/dev/null 2>&1 ||
        fail "the uninstall entry is left behind"
}

# Setup /D= installs into a folder outside Program Files, which it gives the rights of Program
# Files before it writes a file there, as it does the folder above that it created for it. The
# next setup without /D= goes there too, and Add/Remove Programs still lists one entry; but not
# while the folder holds a file of the user's: then it exits 2 and changes nothing.
scenario_install_into_user_folder() {
    other_win="C:\\Apps\\$product"
    other="$WINEPREFIX/drive_c/Apps/$product"
    traced_setup "setup /S /D=" /S "/D=$other_win" || fail "setup /S /D=$other_win failed"
    prefix_idle "setup /S /D="
    [ -f "$other/tandrel.exe" ] || fail "setup /D= did not install into $other_win"
    rights_set_first 'C:\Apps'
    rights_set_first "$other_win"
    printf 'mine\r\n' >"$other/licenses/notes.txt"
    sums "$other" >"$tmp/sums-before"
    status=0
    run_wine "setup /S over a copy holding a file of the user's" 120 "$setup" /S || status=$?
    [ "$status" -eq 2 ] || fail "setup /S over a copy holding a file of the user's exited with $status, not 2"
    sums "$other" | cmp -s - "$tmp/sums-before" || fail "setup /S refused, yet changed $other_win"
    rm "$other/licenses/notes.txt"
    run_wine "the second setup /S" 120 "$setup" /S || fail "the second setup failed"
    prefix_idle "the second setup /S"
    [ ! -e "$dir" ] || fail "the second setup went to Program Files, not to $other_win"
    (cd "$other" && find . -type f ! -name Uninstall.exe | sort) |
        cmp -s - "$tmp/zipped" || fail "the second setup left other files than the zip's"
    run_wine "reg query InstallLocation" 30 reg query "$key" /v InstallLocation >"$tmp/reg" || true
    tr -d '\r' <"$tmp/reg" | grep -qF "$other_win" || fail "the uninstall entry does not name $other_win"
    run_wine "reg query the uninstall entries" 30 \
        reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s >"$tmp/reg" || true
    entries=$(tr -d '\r' <"$tmp/reg" | grep -c "DisplayName *REG_SZ *$product\$" || true)
    [ "$entries" -eq 1 ] || fail "$entries uninstall entries named $product, not 1"
    uninstall "$other_win" "$other"
    say "setup /D=$other_win set its rights and those of C:\\Apps it created before writing a file"
    say "a file of the user's there made the next setup exit 2, nothing changed; without it the next setup went there, one entry; uninstalled"
}

# Setup over an older release that shipped a file this one does not removes that file too, and
# the entry names the new version.
scenario_upgrade_over_older_release() {
    old_stage=$tmp/old/$product
    mkdir -p "$tmp/old"
    cp -r "$dist/stage/$product" "$old_stage"
    printf 'dropped\r\n' >"$old_stage/licenses/dropped.txt"
    { cat "$dist/installed-files.nsh"; echo '    !insertmacro INSTALLED_FILE "licenses\dropped.txt"'; } \
        >"$tmp/old/files.nsh"
    makensis -V1 -INPUTCHARSET UTF8 -DPRODUCT="$product" -DPUBLISHER="$publisher" \
        -DVERSION=0.9.0 -DSTAGE="$old_stage" \
        -DICON="$(pwd)/res/windows/tandrel.ico" -DOUTFILE="$tmp/old/setup.exe" \
        -DFILES="$tmp/old/files.nsh" -DDIRS="$(pwd)/$dist/installed-dirs.nsh" -DSIZE_KB=1 \
        res/windows/installer.nsi >/dev/null || fail "could not build the older release's setup"
    run_wine "the older release's setup /S" 120 "$tmp/old/setup.exe" /S ||
        fail "the older release's setup failed"
    prefix_idle "the older release's setup /S"
    [ -f "$dir/licenses/dropped.txt" ] || fail "the older release did not install its extra file"
    run_wine "setup /S" 120 "$setup" /S || fail "setup over the older release failed"
    prefix_idle "setup /S"
    [ ! -e "$dir/licenses/dropped.txt" ] || fail "the older release's dropped file stayed behind"
    (cd "$dir" && find . -type f ! -name Uninstall.exe | sort) | cmp -s - "$tmp/zipped" ||
        fail "after setup over the older release the files differ from the zip's"
    run_wine "reg query DisplayVersion" 30 reg query "$key" /v DisplayVersion >"$tmp/reg" || true
    tr -d '\r' <"$tmp/reg" | grep -q "REG_SZ *$version\$" ||
        fail "the uninstall entry does not name $version after the upgrade"
    uninstall "C:\\Program Files\\$product" "$dir"
    say "setup over an older release removed the file it had dropped; the entry names $version"
}

# On a Windows older than 10 version 1809 setup /S exits 2 and installs nothing.
scenario_refused_on_windows7() {
    windows_version win7
    status=0
    run_wine "setup /S on Windows 7" 120 "$setup" /S || status=$?
    windows_version win10
    prefix_idle "setup /S on Windows 7"
    [ "$status" -eq 2 ] || fail "setup /S on Windows 7 exited with $status, not 2"
    [ ! -e "$dir" ] || fail "setup /S on Windows 7 installed files"
    ! run_wine "reg query the uninstall entry" 30 reg query "$key" >/dev/null 2>&1 ||
        fail "setup /S on Windows 7 wrote the uninstall entry"
    say "setup /S with Wine set to Windows 7 exits 2 and installs nothing"
}
windows_version() { # win7, win10...: the Windows that Wine presents itself as
    run_wine "reg add Version $1" 30 reg add 'HKCU\Software\Wine' /v Version /d "$1" /f \
        >/dev/null 2>&1 || fail "could not set Wine's Windows version to $1"
}

# The tests built as Windows programs pass under Wine: those that need no Qt, and the window
# following Windows' high-contrast switch, shown on this run's X server.
scenario_windows_tests() {
    # ctest bounds each test that has no bound of its own; the whole run is bounded too.
    bounded "ctest --preset windows" 600 ctest --preset windows --timeout 120 ||
        fail "the Windows tests"
}

# --- the installer: running copies, folder rights, the product's name ---------------------------
# The installer is named by CMake, as the program is: makensis without PRODUCT stops; the
# uninstall entry bears the product's name (and $key, $dir and $link are named by the setting);
# and a copy of the program run from the zip, which only the mutex named after the product tells
# setup of (its files are not the install folder's), makes setup /S exit 2 with nothing changed.
# Needs the installed copy (silent_install) and no copy of the program running.
scenario_product_name_from_cmake() {
    status=0
    makensis -V1 -INPUTCHARSET UTF8 res/windows/installer.nsi >"$tmp/makensis.out" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "makensis built an installer without PRODUCT"
    grep -q 'PRODUCT is not given' "$tmp/makensis.out" ||
        fail "makensis without PRODUCT failed, not saying why: $(cat "$tmp/makensis.out")"
    run_wine "reg query DisplayName" 30 reg query "$key" /v DisplayName >"$tmp/reg" 2>&1 ||
        fail "no uninstall entry $key"
    tr -d '\r' <"$tmp/reg" | grep -q "DisplayName *REG_SZ *$product\$" ||
        fail "the uninstall entry is not named $product: $(tr -d '\r' <"$tmp/reg")"
    say "makensis without PRODUCT stops; the uninstall entry is $product, as CMake names the product"

    wine "$app/tandrel.exe" >/dev/null 2>&1 &
    win_pid=$!
    wait_until 30 shown_window || fail "the zip's tandrel.exe showed no window within 30 s"
    sums "$dir" >"$tmp/sums-before"
    status=0
    run_wine "setup /S while the zip's copy runs" 120 "$setup" /S || status=$?
    [ "$status" -eq 2 ] || fail "setup /S while the zip's copy runs exited with $status, not 2"
    unchanged "setup /S while the zip's copy runs"
    # The window opens with the focus on its tab strip: back past 正品行货 and the version field
    # to 退出.
    keys "$win" shift+Tab shift+Tab shift+Tab space
    wait_exit "$win_pid" 30 || fail "the zip's tandrel.exe did not end on 退出"
    say "while a copy runs from the zip, setup /S exits 2 (the mutex $product), nothing changed"
}

# Under Program Files, setup sets no rights, so the folder keeps those it inherits, and leaves a
# file of the user's there in place: setup /S over the installed copy holding one exits 0.
# Needs the installed copy (silent_install).
scenario_rights_left_alone_under_program_files() {
    printf 'mine\r\n' >"$dir/notes.txt"
    traced_setup "setup /S over the installed copy" /S || fail "setup /S over the installed copy failed"
    prefix_idle "setup /S over the installed copy"
    ! grep -q ':SetNamedSecurityInfoW ' "$tmp/trace" ||
        fail "setup set rights under Program Files: $(grep ':SetNamedSecurityInfoW ' "$tmp/trace")"
    [ -f "$dir/notes.txt" ] || fail "setup removed a file under Program Files that it had not installed"
    rm "$dir/notes.txt"
    (cd "$dir" && find . -type f ! -name Uninstall.exe | sort) | cmp -s - "$tmp/zipped" ||
        fail "after setup over the installed copy the files differ from the zip's"
    say "under Program Files setup sets no rights and leaves a file of the user's"
}

# A copy in another user's session is out of the mutex's reach, but not the files it runs
# from. While tandrel.exe or tandrel-lookup.exe in the install folder is held open with no
# sharing, as a running program holds its own file (here by hold_file.exe, which holds no mutex),
# setup /S, setup /S into another folder, and the uninstaller in place exit 2 and change nothing.
# Needs the installed copy (silent_install) and no copy of the program running.
scenario_files_in_use_block_setup_and_uninstall() {
    elsewhere="$WINEPREFIX/drive_c/Apps/Elsewhere"
    for held in tandrel.exe tandrel-lookup.exe; do
        hold "C:\\Program Files\\$product\\$held"
        sums "$dir" >"$tmp/sums-before"
        status=0
        run_wine "setup /S, $held held" 120 "$setup" /S || status=$?
        [ "$status" -eq 2 ] || fail "setup /S while $held is held exited with $status, not 2"
        unchanged "setup /S while $held is held"
        status=0
        run_wine "setup /S /D=, $held held" 120 "$setup" /S '/D=C:\Apps\Elsewhere' || status=$?
        [ "$status" -eq 2 ] || fail "setup /S /D= elsewhere while $held is held exited with $status, not 2"
        unchanged "setup /S /D= elsewhere while $held is held"
        [ ! -e "$elsewhere" ] || fail "setup /S /D= elsewhere while $held is held made that folder"
        status=0
        run_wine "Uninstall.exe /S _?=, $held held" 120 "C:\\Program Files\\$product\\Uninstall.exe" /S \
            '_?=C:\Program' "Files\\$product" || status=$?
        [ "$status" -eq 2 ] || fail "Uninstall.exe /S _?= while $held is held exited with $status, not 2"
        unchanged "Uninstall.exe /S _?= while $held is held"
        release
        say "while $held is held open, setup /S, setup /S /D= elsewhere and Uninstall.exe /S _?= exit 2, nothing changed"
    done
}

# An uninstaller that cannot remove every file (here Qt6Core.dll, held open by hold_file.exe as
# another program might hold it) exits 2 and keeps what starts the program and what removes it:
# the Start-menu shortcut, the uninstall entry and Uninstall.exe. Setup /S afterwards installs
# the whole copy again.
# Needs the installed copy (silent_install); leaves it installed.
scenario_uninstall_keeps_shortcut_while_files_stay() {
    hold "C:\\Program Files\\$product\\Qt6Core.dll"
    status=0
    run_wine "Uninstall.exe /S _?=, Qt6Core.dll held" 120 "C:\\Program Files\\$product\\Uninstall.exe" \
        /S '_?=C:\Program' "Files\\$product" || status=$?
    release
    [ "$status" -eq 2 ] || fail "Uninstall.exe /S _?= with Qt6Core.dll held exited with $status, not 2"
    [ -f "$dir/Qt6Core.dll" ] || fail "the held Qt6Core.dll is gone"
    [ ! -e "$dir/tandrel.exe" ] || fail "the uninstaller did not remove the files it could"
    [ -f "$link" ] || fail "the Start-menu shortcut went while Qt6Core.dll stayed"
    [ -f "$dir/Uninstall.exe" ] || fail "Uninstall.exe went while Qt6Core.dll stayed"
    run_wine "reg query the uninstall entry" 30 reg query "$key" /v UninstallString >/dev/null 2>&1 ||
        fail "the uninstall entry went while Qt6Core.dll stayed"
    say "with Qt6Core.dll held, Uninstall.exe /S _?= exits 2; the shortcut, the entry and Uninstall.exe stay"
    run_wine "setup /S over what is left" 120 "$setup" /S || fail "setup /S over what the uninstaller left failed"
    prefix_idle "setup /S over what is left"
    (cd "$dir" && find . -type f ! -name Uninstall.exe | sort) | cmp -s - "$tmp/zipped" ||
        fail "setup /S over what the uninstaller left did not install the zip's files"
    [ -f "$link" ] || fail "no Start-menu shortcut after setup /S over what the uninstaller left"
    say "setup /S over what is left installs the whole copy again"
}

# Outside Program Files, setup takes the rights of no folder holding things of the user's: /D= a
# folder with a file of the user's in a subfolder exits 2, sets no rights, installs nothing and
# leaves the folder as it was. /D= an empty folder that was there already is taken, given its
# rights before a file is written, and uninstalled again.
# Needs nothing installed.
scenario_existing_folder_outside_program_files() {
    foreign="$WINEPREFIX/drive_c/Apps/Tools"
    mkdir -p "$foreign/notes"
    printf 'mine\r\n' >"$foreign/notes/list.txt"
    (cd "$foreign" && find . | sort && find . -type f -exec sha256sum {} +) >"$tmp/foreign-before"
    status=0
    traced_setup "setup /S /D= a folder of the user's" /S '/D=C:\Apps\Tools' || status=$?
    prefix_idle "setup /S /D= a folder of the user's"
    [ "$status" -eq 2 ] || fail "setup /S /D= a folder holding a file of the user's exited with $status, not 2"
    (cd "$foreign" && find . | sort && find . -type f -exec sha256sum {} +) |
        cmp -s - "$tmp/foreign-before" || fail "setup /S refused C:\\Apps\\Tools, yet changed what it holds"
    ! grep -q ':SetNamedSecurityInfoW ' "$tmp/trace" ||
        fail "setup refused C:\\Apps\\Tools, yet set rights: $(grep ':SetNamedSecurityInfoW ' "$tmp/trace")"
    ! run_wine "reg query the uninstall entry" 30 reg query "$key" >/dev/null 2>&1 ||
        fail "setup refused C:\\Apps\\Tools, yet wrote the uninstall entry"
    say "setup /S /D=C:\\Apps\\Tools, which holds notes\\list.txt, exits 2: no rights set, nothing installed"

    empty="$WINEPREFIX/drive_c/Apps/Empty"
    mkdir -p "$empty"
    traced_setup "setup /S /D= an empty folder" /S '/D=C:\Apps\Empty' ||
        fail "setup /S /D= an empty folder that was there failed"
    prefix_idle "setup /S /D= an empty folder"
    rights_set_first 'C:\Apps\Empty'
    ! grep -qF ':SetNamedSecurityInfoW L"C:\\Apps" ' "$tmp/trace" ||
        fail "setup set the rights of C:\\Apps, which it did not create"
    uninstall 'C:\Apps\Empty' "$empty"
    say "setup /S /D=C:\\Apps\\Empty, there and empty, set its rights before writing a file; uninstalled"
}

# On setup's directory page, a folder outside Program Files that holds a file of the user's is
# refused in a box of its own, and setup stays on that page: cancelling it there (Esc, then Yes)
# ends setup as a cancel does (1), not as a refused installation (2), with nothing changed.
# Needs nothing installed.
scenario_directory_page_refuses_foreign_folder() {
    notes="$WINEPREFIX/drive_c/Apps/Notes"
    mkdir -p "$notes"
    printf 'mine\r\n' >"$notes/list.txt"
    LC_ALL=zh_CN.UTF-8 wine "$setup" '/D=C:\Apps\Notes' >/dev/null 2>&1 &
    setup_pid=$!
    wait_until 30 setup_box || fail "setup showed no page within 30 s"
    page=$box
    wait_until 10 painted "$page" || fail "setup's first page was not drawn within 10 s"
    # The welcome page, the licence (我接受), then the directory page's 安装.
    next_page "the welcome page"
    next_page "the licence page"
    keys "$page" Return
    wait_until 30 setup_box "$page" || fail "安装 on the directory page with C:\\Apps\\Notes asked nothing"
    refusal=$box
    wait_until 10 painted "$refusal" || fail "setup's refusal was not drawn within 10 s"
    import -window root "$dist/wine-setup-foreign-folder.png"
    keys "$refusal" Return
    wait_until 10 absent_window "$refusal" || fail "the refusal did not close on Enter"
    # Esc asks whether to quit, as on any page before the installation; Enter there is Yes.
    keys "$page" Escape
    wait_until 30 setup_box "$page" || fail "Esc after the refusal asked nothing: setup left the directory page"
    keys "$box" Return
    wait_exit "$setup_pid" 30 || fail "setup did not end when cancelled after the refusal"
    [ "$exit_status" -eq 1 ] || fail "setup cancelled on the directory page ended with $exit_status, not 1"
    [ "$(cd "$notes" && find . | sort | tr '\n' ' ')" = ". ./list.txt " ] ||
        fail "setup changed C:\\Apps\\Notes: $(cd "$notes" && find .)"
    ! run_wine "reg query the uninstall entry" 30 reg query "$key" >/dev/null 2>&1 ||
        fail "setup refused C:\\Apps\\Notes on its page, yet wrote the uninstall entry"
    say "the directory page refuses C:\\Apps\\Notes, which holds list.txt, and stays ($dist/wine-setup-foreign-folder.png); cancelled there, setup exits 1, nothing changed"
}
# Presses Enter on setup's page and waits until the page shows something else: the next page.
next_page() { # WHAT
    _shown=$(page_look)
    keys "$page" Return
    wait_until 10 page_changed "$_shown" || fail "Enter on $1 did not go on within 10 s"
}
page_look() { import -silent -window "$page" -format '%#' info: 2>/dev/null; }
page_changed() { _look=$(page_look) && [ -n "$_look" ] && [ "$_look" != "$1" ]; }
absent_window() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }

# traced_setup STEP ARG...: setup with ARGs, as run_wine, with Wine writing to $tmp/trace what
# setup and the programs it starts ask of Windows's security functions, and which files they open.
traced_setup() {
    _traced_step=$1
    shift
    bounded "$_traced_step" 120 env WINEDEBUG=trace+advapi,trace+security,trace+file \
        wine "$setup" "$@" 2>"$tmp/trace"
}
# rights_set_first FOLDER (Windows): by $tmp/trace, setup gave FOLDER the rights of Program Files
# before it opened any file under it for writing: an SDDL of exactly these rights, then
# SetNamedSecurityInfoW for FOLDER with OWNER, DACL and PROTECTED_DACL (0x80000005, traced as a
# signed number). Wine keeps no rights of files (it maps them onto the Unix mode bits and reads
# back a DACL made up from those), so what setup asks Windows for is what can be checked here.
rights_set_first() {
    _rights=$(FOLDER=$(printf '%s' "$1" | sed 's/\\/\\\\/g') awk '
        BEGIN { folder = "L\"" ENVIRON["FOLDER"]; set = 0; written = 0 }
        index($0, ":ConvertStringSecurityDescriptorToSecurityDescriptorW ") { asked = $0 }
        !set && index($0, ":SetNamedSecurityInfoW " folder "\" 1 -2147483643 ") { set = NR; sddl = asked }
        !written && index($0, ":CreateFileW " folder "\\\\") && /GENERIC_WRITE/ && !/ creation 3 / {
            written = NR
        }
        END { print set, written; print sddl }' "$tmp/trace")
    _set=${_rights%% *}
    _written=$(printf '%s\n' "$_rights" | sed -n '1s/.* //p')
    [ "$_set" -gt 0 ] || fail "setup did not set the rights of $1 (no SetNamedSecurityInfoW for it in Wine's trace)"
    printf '%s\n' "$_rights" | sed -n 2p | grep -qF "L\"$program_files_sddl\"" ||
        fail "setup set the rights of $1 from another SDDL: $(printf '%s\n' "$_rights" | sed -n 2p)"
    [ "$_written" -eq 0 ] || [ "$_written" -gt "$_set" ] ||
        fail "setup wrote a file under $1 before it set the folder's rights"
}
# Owned by Administrators; SYSTEM and Administrators in full control, Users read and execute;
# protected from what the folder above would pass on.
program_files_sddl='O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)'

# hold FILE (Windows): hold_file.exe holds FILE open with no sharing until release. Its standard
# input ends the hold: a loop that writes a line once $tmp/release exists, or ends with the run.
hold() {
    rm -f "$tmp/release"
    : >"$tmp/hold.out"
    {
        while [ -d "$tmp" ] && [ ! -e "$tmp/release" ]; do sleep 0.05; done
        echo
    } | wine "$hold_file" "$1" >"$tmp/hold.out" 2>&1 &
    hold_pid=$!
    wait_until 30 grep -q '^held' "$tmp/hold.out" ||
        fail "hold_file.exe did not hold $1 within 30 s: $(cat "$tmp/hold.out")"
}
# It closes the file before it says so and ends.
release() {
    touch "$tmp/release"
    wait_exit "$hold_pid" 30 || fail "hold_file.exe did not end within 30 s of its release"
    grep -q '^released' "$tmp/hold.out" || fail "hold_file.exe did not release: $(cat "$tmp/hold.out")"
}

# --- which scenarios run -----------------------------------------------------------------------
# In the order they run.
all_scenarios="lookup_tool window_query_and_clipboard second_start links_open_addresses
    quit_button ui_automation window_looks silent_install product_name_from_cmake rights_left_alone_under_program_files
    setup_and_uninstall_while_running setup_asks_in_chinese
    files_in_use_block_setup_and_uninstall uninstall_keeps_shortcut_while_files_stay
    setup_over_installed_copy uninstaller_removes_all install_into_user_folder
    existing_folder_outside_program_files directory_page_refuses_foreign_folder
    upgrade_over_older_release refused_on_windows7 windows_tests"
# also_runs NAME: the scenarios that run whenever NAME does: what it needs, and what ends what
# those leave behind (the zip's window; the installed copy and its window), which would stand in
# the way of the scenarios after them.
also_runs() {
    case $1 in
    window_query_and_clipboard) echo links_open_addresses quit_button ;;
    second_start | links_open_addresses) echo window_query_and_clipboard ;;
    quit_button) echo window_query_and_clipboard links_open_addresses ;;
    silent_install) echo uninstaller_removes_all ;;
    setup_and_uninstall_while_running) echo silent_install setup_asks_in_chinese ;;
    setup_asks_in_chinese) echo setup_and_uninstall_while_running ;;
    setup_over_installed_copy | uninstaller_removes_all) echo silent_install ;;
    product_name_from_cmake | rights_left_alone_under_program_files) echo silent_install ;;
    files_in_use_block_setup_and_uninstall | uninstall_keeps_shortcut_while_files_stay)
        echo silent_install
        ;;
    esac
}
picked=" "
pick() { # NAME: NAME and what it also runs will run
    case $picked in *" $1 "*) return 0 ;; esac
    picked="$picked$1 "
    for _also in $(also_runs "$1"); do pick "$_also"; done
}
known() { for _known in $all_scenarios; do [ "$_known" != "$1" ] || return 0; done; return 1; }

# --- the run --------------------------------------------------------------------------------------
if [ $# -eq 0 ]; then
    for _asked in $all_scenarios; do pick "$_asked"; done
fi
for _asked in "$@"; do
    _asked=${_asked#scenario_}
    if ! known "$_asked"; then
        echo "wine-test: no scenario '$_asked'; the scenarios, in the order they run:" >&2
        for _known in $all_scenarios; do echo "  $_known" >&2; done
        exit 2
    fi
    pick "$_asked"
done

started=$(date +%s)
scripts/ensure-packages.sh wine wine64 xvfb xauth xdotool xclip imagemagick x11-utils unzip
scripts/windows/package.sh
dist=$build/dist
version=$(build_setting "$build" TANDREL_RELEASE)
# The product's name, which names the zip, setup and what setup installs, and the mutex.
product=$(build_setting "$build" TANDREL_PRODUCT_NAME)
publisher=$(build_setting "$build" TANDREL_DEVELOPER_NAME)
zip=$dist/$product-$version-win64.zip
setup=$dist/$product-$version-setup.exe
maker=$(build_setting "$build" TANDREL_MAKER_SITE)
shop=$(build_setting "$build" TANDREL_SHOP_LINK)
# The update page's query is the product word, then the text of the window's version field.
product_word=$(build_setting "$build" TANDREL_PRODUCT_WORD)
version_text=$(build_setting "$build" TANDREL_VERSION_TEXT)
# hold_file.exe holds a file open for the installer's scenarios.
hold_file=$build/bin/hold_file.exe
[ -f "$hold_file" ] || fail "the Windows build made no $hold_file"
# uia_probe.exe reads the window through UI Automation, as a screen reader does.
uia_probe=$build/bin/uia_probe.exe
[ -f "$uia_probe" ] || fail "the Windows build made no $uia_probe"

# The Linux lookup says what the Windows one must print, byte for byte.
scripts/dev.sh configure >/dev/null
cmake --build "$linux_build" --target tandrel-lookup >/dev/null
lookup=$linux_build/bin/tandrel-lookup

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-wine.XXXXXX")
cleanup() {
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT HUP INT TERM

start_private_xvfb "$tmp" || fail "Xvfb did not start"
export DISPLAY="$display"
# A stand-in for the desktop's opener, first on PATH before Wine starts, so that winebrowser
# finds it and every address handed over lands in a file.
mkdir "$tmp/bin"
cat >"$tmp/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$tmp/opened"
EOF
chmod +x "$tmp/bin/xdg-open"
export PATH="$tmp/bin:$PATH"
# A fresh prefix, no prompts for Wine's Mono or Gecko add-ons, and quiet.
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
bounded "wineboot --init" 180 wineboot --init >"$tmp/wineboot.log" 2>&1 ||
    { cat "$tmp/wineboot.log" >&2; fail "wineboot"; }
# Debian 12's Wine 8 presents itself as Windows 7 by default, which setup refuses: Windows 10, as
# the users have.
windows_version win10
# No window manager here: Wine then takes the X focus that xdotool gives a window as that
# window's activation, so the keys pressed next reach it.
run_wine "reg add UseTakeFocus" 30 reg add 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /d N /f \
    >/dev/null 2>&1 || fail "could not set UseTakeFocus"
run_wine "wine --version" 30 --version >"$tmp/wine-version" 2>/dev/null || true
run_wine "cmd /c ver" 30 cmd /c ver >"$tmp/ver" 2>/dev/null || true
say "fresh Wine prefix: $(cat "$tmp/wine-version"), $(tr -d '\r' <"$tmp/ver" | sed '/^$/d')"

# TANDREL_WINE_ZIP names another build's zip to use in place of this one: to compare, say, the
# looks of two Qt releases under one Wine. The installer scenarios still use this build's setup.
unzip -q "${TANDREL_WINE_ZIP:-$zip}" -d "$tmp/unzipped"
app=$tmp/unzipped/$product
# What every installed copy holds, Uninstall.exe aside.
(cd "$app" && find . -type f | sort) >"$tmp/zipped"
# Where setup installs by default, its shortcut and its uninstall entry, named after the product.
dir="$WINEPREFIX/drive_c/Program Files/$product"
link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"

ran=
for _scenario in $all_scenarios; do
    case $picked in *" $_scenario "*) ;; *) continue ;; esac
    scenario "$_scenario"
    "scenario_$_scenario"
    ran="$ran $_scenario"
done
current_scenario=
if [ $# -eq 0 ]; then
    say "all checks passed in $(($(date +%s) - started)) s"
else
    say "the scenarios$ran passed in $(($(date +%s) - started)) s"
fi
