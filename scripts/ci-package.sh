#!/bin/sh
# CI: the Debian package as a new user gets it. Types the README's "Install on Debian" commands as
# they stand there, on the machine it runs on, which is meant to be a fresh Debian root
# (scripts/in-debian.sh), so that a step the README leaves out fails here. Then checks what they
# installed: the library dependencies that dpkg-shlibdeps gives, a version below Debian's own,
# hardened programs (hardening-check), the package lintian-clean with --pedantic, the launcher
# entry and metainfo valid in the packaged tree; runs the package's installed tests (debian/tests,
# through autopkgtest on this machine); and removes it again, leaving nothing behind.
# As root, or as a user with sudo.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/copy-tree.sh
say() { echo "ci-package: $*"; }
fail() { echo "ci-package: $*" >&2; exit 1; }
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

scripts/check-version.sh >/dev/null
package=$(sed -n 's/^Package: //p' debian/control)

# --- the README's commands, as a user types them ------------------------------------------
# The first sh block under the heading, line by line; the README takes sudo for granted, which a
# root without a user has not installed.
scripts/ensure-packages.sh sudo >/dev/null
steps=$(awk '/^## Install on Debian/ { on = 1; next } on && /^## / { exit }
    on && /^```sh$/ { block = 1; next } block && /^```$/ { exit } block { print }' README.md)
[ -n "$steps" ] || fail "README.md has no sh block under '## Install on Debian'"
installed=yes
cleanup() {
    # Leave the machine as it was, also when a check below failed.
    [ -z "$installed" ] || $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y "$package" >/dev/null 2>&1 || true
}
trap cleanup EXIT HUP INT TERM
printf '%s\n' "$steps" | sed 's/^/ci-package: $ /'
# Each line as the user's shell runs it, stopping at the first that fails; apt's question whether
# to go on is answered yes, as the user answers it.
typed=$(mktemp "${TMPDIR:-/tmp}/tandrel-readme.XXXXXX")
printf 'set -ex\n%s\n' "$steps" >"$typed"
yes | DEBIAN_FRONTEND=noninteractive sh "$typed" >"$typed.log" 2>&1 || {
    tail -n 30 "$typed.log" >&2
    fail "the README's install commands failed"
}
rm -f "$typed" "$typed.log"
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    fail "the README's install commands left no $package installed"

# --- what they installed -------------------------------------------------------------------
scripts/ensure-packages.sh --for package >/dev/null
set -- build/deb/"${package}"_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "not exactly one ${package}_*.deb in build/deb: $*"; fi
deb=$1
version=$(dpkg-query -W -f='${Version}' "$package")
depends=$(dpkg-query -W -f='${Depends}' "$package")
say "installed $package $version; Depends: $depends"
# Debian's own revision of this release, and the other release's build, must win over ours.
release=$(sed -n 's/^VERSION_ID=//p' /etc/os-release | tr -d '"')
upstream=$(scripts/check-version.sh)
dpkg --compare-versions "$version" lt "$upstream-1" || fail "$version does not sort below $upstream-1"
case $version in
*"~deb${release}u"*) ;;
*) fail "$version is not numbered for Debian $release (~deb${release}u1)" ;;
esac
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    # Debian 13 renamed Qt's core library for the 64-bit time_t move.
    pattern=$(printf '%s' "$library" | sed 's/[+]/[+]/g')
    printf '%s\n' "$depends" | tr ',' '\n' | grep -q -E "^ *${pattern}(t64)? " ||
        fail "Depends names no $library: $depends"
done

# Stack protector, fortified calls, read-only relocations and immediate binding, as
# hardening-check reads them. Two of its answers are "no" for every program Debian builds for
# amd64, /usr/bin/ls too, and are not asked of ours: control-flow integrity, since Debian's C start
# files (Scrt1.o, crti.o) carry no IBT/SHSTK marking, so no executable linked with them is marked;
# and branch protection, which is arm64's. Where dpkg-buildflags compiles with -fcf-protection
# (Debian 13), the programs' endbr64 instructions show that it did. The window calls no libc
# function that _FORTIFY_SOURCE can check except memcpy and memmove, inside libstdc++'s string
# code with sizes known only at run time, which hardening-check counts as "only unprotected
# functions": that one answer is accepted for it, with exactly those two functions.
skip=--nocfprotection
! hardening-check --help | grep -q -- --nobranchprotection || skip="$skip --nobranchprotection"
# shellcheck disable=SC2086 # one option per word
hardening-check $skip /usr/bin/tandrel-lookup
# shellcheck disable=SC2086
hardening-check $skip --nofortify /usr/bin/tandrel
if ! hardening-check --verbose /usr/bin/tandrel | grep -q '^ Fortify Source functions: yes'; then
    unprotected=$(hardening-check --verbose /usr/bin/tandrel | sed -n 's/^\tunprotected: //p' | sort | tr '\n' ' ')
    [ "$unprotected" = "memcpy memmove " ] ||
        fail "/usr/bin/tandrel calls unfortified functions beyond memcpy and memmove: $unprotected"
fi
if DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS | grep -q -- -fcf-protection; then
    for program in /usr/bin/tandrel /usr/bin/tandrel-lookup; do
        objdump -d "$program" | grep -q endbr64 || fail "$program was not built with -fcf-protection"
    done
    say "both programs carry -fcf-protection's endbr64"
fi
say "hardening-check: both programs hardened"

# Debian's own package checker, pedantic: no error and no warning may be left.
lintian --pedantic --display-info --fail-on error,warning "$deb" || fail "lintian found errors or warnings"
say "lintian --pedantic: no errors, no warnings"

# The packaged tree as a software centre sees it.
tree=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-package.XXXXXX")
dpkg-deb -x "$deb" "$tree"
appstreamcli validate-tree --no-net --strict "$tree" || { rm -rf "$tree"; fail "the metainfo is not valid"; }
for entry in "$tree"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || { rm -rf "$tree"; fail "$entry is not valid"; }
done
rm -rf "$tree"

# Debian's own way, as a plain user in a copy of the tree, with the version of debian/changelog
# as it stands, must give a lintian-clean package too.
plain=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-plain.XXXXXX")
mkdir "$plain/tree"
copy_tree "$plain/tree"
as_user=
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$plain"
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent"
fi
(cd "$plain/tree" && $as_user dpkg-buildpackage -us -uc -b >"$plain/build.log" 2>&1) || {
    tail -n 30 "$plain/build.log" >&2
    fail "dpkg-buildpackage -us -uc -b as $(${as_user:-env} id -un) failed"
}
lintian --pedantic --display-info --fail-on error,warning "$plain/${package}_$(dpkg-parsechangelog -SVersion)_"*.deb ||
    fail "lintian found errors or warnings in the package dpkg-buildpackage -us -uc -b built"
say "dpkg-buildpackage -us -uc -b as $(${as_user:-env} id -un): lintian --pedantic clean"
rm -rf "$plain"

# The installed package's own tests, on this machine as it is.
autopkgtest --no-built-binaries "$deb" . -- null || fail "the installed package's tests failed"

# --- and away again ------------------------------------------------------------------------
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y "$package" >/dev/null
installed=
left=$(dpkg-query -L "$package" 2>/dev/null | grep -v '^/usr/share/doc' || true)
if [ -e /usr/bin/tandrel ] || [ -e /usr/bin/tandrel-lookup ] || [ -n "$left" ]; then
    fail "files are left behind after removing the package"
fi
say "package removed; all checks passed"
