# shellcheck shell=sh
# Sourced by the tests that run the window under Qt's GTK platform theme on a private Xvfb.
#
# need_gtk_theme TOOL...
#   Returns when the tools and Qt's GTK theme are there. Otherwise ends the test: exit 77
#   (CTest: skipped) with the reason, or exit 1 when TANDREL_TESTS_MUST_RUN is set, as CI sets
#   it, since there a test that cannot run fails.
need_gtk_theme() {
    _missing=
    for _tool in "$@"; do
        command -v "$_tool" >/dev/null 2>&1 || { _missing="$_tool not found"; break; }
    done
    if [ -z "$_missing" ] && [ -z "$(find /usr/lib/*/qt6/plugins/platformthemes \
        -name 'libqgtk3.so' 2>/dev/null | head -n 1)" ]; then
        _missing="Qt's GTK platform theme not found (qt6-gtk-platformtheme)"
    fi
    [ -n "$_missing" ] || return 0
    if [ -n "${TANDREL_TESTS_MUST_RUN:-}" ] && [ "$TANDREL_TESTS_MUST_RUN" != 0 ]; then
        echo "FAIL: cannot run here: $_missing"
        exit 1
    fi
    echo "SKIP: $_missing"
    exit 77
}
