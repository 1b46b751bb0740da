#!/bin/sh
# Builds the program's release files from this tree into OUT, the same bytes for the same commit
# and the same Debian release whatever the folder, the time, the umask, the time zone, the locale,
# the host, the user, the kernel and the number of cores:
#   scripts/release-files.sh deb OUT
#     the Debian packages of debian/, built with dpkg-buildpackage from a copy of the tree in a
#     folder of its own: tandrel_<version>_amd64.deb and its tandrel-dbgsym. On Debian NN the version is
#     the changelog's with ~debNNu1 after it (A.B.C-1~deb13u1), the way packages from outside
#     Debian are numbered: below Debian's own A.B.C-1, and 12's below 13's.
#   scripts/release-files.sh windows OUT
#     the Windows zip and installer (scripts/windows/package.sh, in the windows preset's
#     folder), signed as TANDREL_SIGN_CERT and TANDREL_SIGN_KEY or TANDREL_SIGNATURES say, with
#     the winget manifest's files (*.yaml) and, when signed, their detached signatures (NAME.sig)
# Every time in them is SOURCE_DATE_EPOCH, the commit's time (git log -1 --format=%ct); a copy
# of the tree without .git, as scripts/in-debian.sh makes one, is given it or takes the date of
# debian/changelog's newest entry. Prints the files it wrote. Installs what it needs (as root, or
# with sudo).
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/copy-tree.sh
fail() { echo "release-files: $*" >&2; exit 1; }

[ $# -eq 2 ] || { echo "usage: $0 deb|windows OUT" >&2; exit 2; }
what=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
        SOURCE_DATE_EPOCH=$(date -u -d "$(sed -n 's/^ -- .*>  //p' debian/changelog | head -n 1)" +%s) ||
        fail "no SOURCE_DATE_EPOCH given, no git history and no date in debian/changelog"
fi
case $SOURCE_DATE_EPOCH in
'' | *[!0-9]*) fail "SOURCE_DATE_EPOCH is no number of seconds: '$SOURCE_DATE_EPOCH'" ;;
esac
export SOURCE_DATE_EPOCH
# What the tools write from these settings is then the same everywhere: sort orders, messages,
# the local time a zip records, and the modes of new files.
export LC_ALL=C.UTF-8 TZ=UTC
umask 022

case $what in
deb)
    scripts/ensure-packages.sh --for deb >&2
    # What debian/control says building needs, installed where anything is missing.
    if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
        sudo=
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update >&2
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y --no-install-recommends ./ >&2
    fi
    version=$(dpkg-parsechangelog -SVersion)
    # Debian NN is the release of this machine's base-files; another system takes no suffix.
    os_release() { sed -n "s/^$1=//p" /etc/os-release | tr -d '"'; }
    release=
    [ "$(os_release ID)" != debian ] || release=$(os_release VERSION_ID)
    case $release in
    '' | *[!0-9]*) suffix= ;;
    *) suffix="~deb${release}u1" ;;
    esac
    # dpkg-buildpackage writes beside the tree it builds, so it builds a copy.
    work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-deb.XXXXXX")
    tree=$work/tandrel-${version%-*}
    mkdir "$tree"
    copy_tree "$tree"
    if [ -n "$suffix" ]; then
        # The entry a backport would have, signed as the one below it at the time of the build,
        # or a second after that entry where the build's time is the entry's own (no git).
        signed=$(dpkg-parsechangelog -STimestamp)
        [ "$SOURCE_DATE_EPOCH" -gt "$signed" ] && signed=$SOURCE_DATE_EPOCH || signed=$((signed + 1))
        (
            printf '%s (%s%s) %s; urgency=medium\n\n' "$(dpkg-parsechangelog -SSource)" \
                "$version" "$suffix" "$(os_release VERSION_CODENAME)"
            printf '  * Built for Debian %s.\n\n' "$release"
            printf ' -- %s  %s\n\n' "$(dpkg-parsechangelog -SMaintainer)" \
                "$(LC_ALL=C date -u -R -d "@$signed")"
            cat debian/changelog
        ) >"$tree/debian/changelog"
    fi
    (cd "$tree" && dpkg-buildpackage --build=binary --no-sign >"$work/build.log" 2>&1) || {
        tail -n 40 "$work/build.log" >&2
        fail "dpkg-buildpackage failed; all it said is in $work/build.log"
    }
    rm -f "$out"/*.deb
    for f in "$work"/*.deb; do
        cp "$f" "$out/"
        echo "$out/${f##*/}"
    done
    rm -rf "$work"
    ;;
windows)
    scripts/windows/package.sh >&2
    . scripts/lib/presets.sh
    dist=$(preset_dir windows)/dist
    for f in "$dist"/*-win64.zip "$dist"/*-setup.exe; do
        [ -f "$f" ] || fail "scripts/windows/package.sh left no $f"
        cp "$f" "$out/"
        echo "$out/${f##*/}"
    done
    # The winget manifest's files, and a signed build's detached signatures
    # (scripts/windows/sign.sh), NAME.sig each.
    for f in "$dist"/winget/*.yaml "$dist"/signatures/*.sig; do
        [ -f "$f" ] || continue
        cp "$f" "$out/"
        echo "$out/${f##*/}"
    done
    ;;
*) fail "deb or windows, not '$what'" ;;
esac
