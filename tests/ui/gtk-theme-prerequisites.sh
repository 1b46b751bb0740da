# shellcheck shell=sh
# Sourced, after scripts/lib/checks.sh, by the tests that run the window under Qt's GTK platform
# theme on a private Xvfb.
#
# need_gtk_theme TOOL...
#   Returns when the tools and Qt's GTK theme are there; otherwise the test cannot run here.
need_gtk_theme() {
    for _tool in "$@"; do
        command -v "$_tool" >/dev/null 2>&1 || cannot_run "$_tool not found"
    done
    [ -n "$(find /usr/lib/*/qt6/plugins/platformthemes -name 'libqgtk3.so' 2>/dev/null |
        head -n 1)" ] || cannot_run "Qt's GTK platform theme not found (qt6-gtk-platformtheme)"
}
