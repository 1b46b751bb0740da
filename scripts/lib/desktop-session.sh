# shellcheck shell=sh
# Sourced by the scripts that start the window, so that it meets what every desktop gives it
# whatever the calling environment holds (CI runs with hardly any variables set):
#   - a UTF-8 locale, without which xdotool cannot type a Chinese key and Qt reads no UTF-8;
#   - a session bus of its own. Without one, libdbus (asked by Qt's accessibility bridge) tries
#     to autolaunch a bus by forking the program and executing dbus-launch, which a desktop never
#     does and which leaves the forked copy's memory to memcheck. A private bus, rather than the
#     caller's, also keeps a developer's screen reader and other sessions out of the run.
#
# enter_desktop_session SCRIPT [ARG...]
#   Re-executes SCRIPT with its arguments inside dbus-run-session, once; returns in the copy
#   that runs inside.
enter_desktop_session() {
    case ${LC_ALL:-${LC_CTYPE:-${LANG:-}}} in
    *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
    *) export LC_ALL=C.UTF-8 ;;
    esac
    [ -z "${TANDREL_SESSION_BUS:-}" ] || return 0
    if ! command -v dbus-run-session >/dev/null; then
        # Every script installs what it uses, and the bus is needed before anything else.
        ensure=$(dirname "$1")/ensure-packages.sh
        [ -x "$ensure" ] || ensure=$(dirname "$1")/../ensure-packages.sh
        "$ensure" --for session >/dev/null
    fi
    command -v dbus-run-session >/dev/null ||
        { echo "$1: dbus-run-session is missing (Debian package dbus-bin)" >&2; exit 1; }
    export TANDREL_SESSION_BUS=1
    exec dbus-run-session -- "$@"
}
