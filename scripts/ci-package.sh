#!/bin/sh
# CI: packages the tested build as a .deb, has lintian check it, installs it the way a user would,
# checks that the installed tandrel-lookup answers and the installed window opens, then removes
# the package. The build is the Release build of scripts/dev.sh in build/, made here first when
# this step runs alone. As root, or as a user with sudo. Installs what it needs: dpkg-dev for the
# library dependencies, lintian, the two desktop-file validators, Xvfb, xdotool and xprop.
set -eu
# shellcheck source=scripts/lib/desktop-session.sh
. "$(dirname "$0")/lib/desktop-session.sh"
enter_desktop_session "$0" "$@"
cd "$(dirname "$0")/.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh
. scripts/lib/build-settings.sh
root=$(pwd)
build=build

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
say() { echo "ci-package: $*"; }
fail() { echo "ci-package: $*" >&2; exit 1; }

scripts/ensure-packages.sh --for package >/dev/null
# The tested build; made here when this step runs alone (a no-op after scripts/dev.sh test).
scripts/dev.sh build >/dev/null
package=$(build_setting "$build" TANDREL_PACKAGE_NAME)
# The package carries the changelog, whose newest entry must be this release.
scripts/check-changelog.sh "$build"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-package.XXXXXX")
installed=
cleanup() {
    if [ -n "${app:-}" ]; then kill "$app" 2>/dev/null || true; fi
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
    # Leave the machine as it was, also when a check above failed.
    [ -z "$installed" ] || $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y "$package" >/dev/null
}
trap cleanup EXIT HUP INT TERM

# --- build the package ---------------------------------------------------------------------
rm -f "$build/$package"_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
set -- "$root/$build/$package"_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    fail "cpack did not leave exactly one ${package}_*.deb in $build"
fi
deb=$1
say "built $(basename "$deb")"
for field in Depends Recommends; do
    dpkg-deb --field "$deb" "$field" | sed "s/^/ci-package: $field: /"
done

# Debian's own package checker: no error and no warning may be left. Its informational
# tags are shown but not held against the package.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian found errors or warnings"
say "lintian: no errors, no warnings"

# The packaged tree as a software centre sees it: the metainfo's launcher must be in it.
dpkg-deb -x "$deb" "$tmp/tree"
# The app id is the launcher's name, as the build configured it.
set -- "$tmp/tree/usr/share/applications/"*.desktop
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "the package holds not exactly one launcher entry"; fi
id=$(basename "$1" .desktop)
say "app id $id"
appstreamcli validate-tree --no-net --strict "$tmp/tree"
desktop-file-validate "$tmp/tree/usr/share/applications/$id.desktop"

# --- install it as a user would ----------------------------------------------------------
installed=yes
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >/dev/null
[ -f "/usr/share/applications/$id.desktop" ] || fail "the package installed no $id.desktop"
icon=$(sed -n 's/^Icon=//p' "/usr/share/applications/$id.desktop")
for f in /usr/bin/tandrel /usr/bin/tandrel-lookup "/usr/share/metainfo/$id.metainfo.xml" \
    /usr/share/man/man1/tandrel.1.gz /usr/share/man/man1/tandrel-lookup.1.gz \
    "/usr/share/icons/hicolor/scalable/apps/$icon.svg" \
    "/usr/share/icons/hicolor/16x16/apps/$icon.png" "/usr/share/icons/hicolor/32x32/apps/$icon.png" \
    "/usr/share/icons/hicolor/48x48/apps/$icon.png" "/usr/share/icons/hicolor/256x256/apps/$icon.png"; do
    [ -f "$f" ] || fail "$f is missing after installing the package"
done

# Started from elsewhere with a bare environment, so nothing from the checkout can help it.
cd /
status=0
env -i PATH=/usr/bin:/bin /usr/bin/tandrel-lookup 苹果 >"$tmp/lookup.txt" || status=$?
[ "$status" -eq 0 ] || fail "tandrel-lookup 苹果 exited with $status"
lines=$(wc -l <"$tmp/lookup.txt")
[ "$lines" -eq 17 ] || fail "tandrel-lookup 苹果 printed $lines lines, not 17"
say "tandrel-lookup 苹果: exit 0, 17 lines"

# --- the installed window, on a private X server ----------------------------------------
# The display number comes back on fd 3, so parallel runs never clash.
start_private_xvfb "$tmp" || fail "Xvfb did not start"

mkdir -m 0700 "$tmp/run"
# A desktop also gives it a session bus (this script's own, from desktop-session.sh) and a log-on
# session of its own.
env -i PATH=/usr/bin:/bin HOME="$tmp" DISPLAY="$display" XDG_RUNTIME_DIR="$tmp/run" \
    XDG_SESSION_ID="package$$" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
    QT_QPA_PLATFORM=xcb /usr/bin/tandrel 2>"$tmp/tandrel.err" &
app=$!
win=
shown() {
    kill -0 "$app" 2>/dev/null || { cat "$tmp/tandrel.err" >&2; fail "tandrel ended before showing a window"; }
    win=$(DISPLAY=$display xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n 1) &&
        [ -n "$win" ]
}
wait_until 10 shown || { cat "$tmp/tandrel.err" >&2; fail "the installed window did not appear"; }
# On X11 a desktop pairs the window with its launcher by WM_CLASS: the installed entry's
# StartupWMClass must be the class the window really carries.
wm_class=$(DISPLAY=$display xprop -id "$win" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
entry_class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$id.desktop")
if [ -z "$wm_class" ] || [ "$wm_class" != "$entry_class" ]; then
    fail "the window's WM_CLASS class is '$wm_class', the launcher expects '$entry_class'"
fi
say "window $win is up: '$(DISPLAY=$display xdotool getwindowname "$win")', WM_CLASS class $wm_class"
kill "$app"
wait "$app" 2>/dev/null || true
app=

# --- and away again ------------------------------------------------------------------------
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y "$package" >/dev/null
installed=
if [ -e /usr/bin/tandrel ] || [ -e "/usr/share/applications/$id.desktop" ]; then
    fail "files are left behind after removing the package"
fi
say "package removed; all checks passed"
