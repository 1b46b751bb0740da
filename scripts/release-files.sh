#!/bin/sh
# Builds the program's release files from this tree into OUT, the same bytes for the same commit
# and the same Debian release whatever the folder, the time, the umask, the time zone, the locale,
# the host, the user and the number of cores:
#   scripts/release-files.sh deb OUT [SUFFIX]
#     the .deb, from a Release build of its own in build-release/; SUFFIX (e.g. +deb13) follows
#     the release in its version and its name: tandrel_1.0.0+deb13_amd64.deb
#   scripts/release-files.sh windows OUT
#     the Windows zip and installer (scripts/windows/package.sh, in build-win64/), signed as
#     TANDREL_SIGN_CERT and TANDREL_SIGN_KEY or TANDREL_SIGNATURES say, with the winget
#     manifest's files (*.yaml) and, when signed, their detached signatures (NAME.sig)
# Every time in them is SOURCE_DATE_EPOCH, the commit's time (git log -1 --format=%ct); a copy
# of the tree without .git, as scripts/in-debian.sh makes one, must be given it. Prints the
# files it wrote. Installs what it needs (as root, or with sudo).
set -eu
cd "$(dirname "$0")/.."
fail() { echo "release-files: $*" >&2; exit 1; }

[ $# -ge 2 ] || { echo "usage: $0 deb|windows OUT [SUFFIX]" >&2; exit 2; }
what=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
suffix=${3:-}
case $suffix in
*[!0-9a-z.+~]*) fail "not a suffix of a Debian version: '$suffix'" ;;
esac

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
        fail "no SOURCE_DATE_EPOCH given and no git history to take the commit's time from"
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
    build="build-release"
    # What building needs (as scripts/dev.sh installs it), and dpkg-dev for the library
    # dependencies; appstream too, since the metainfo takes the form of the AppStream it finds,
    # and the CJK fonts, since the banner is drawn with the ones it finds.
    scripts/ensure-packages.sh --for build release >&2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DTANDREL_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" >/dev/null
    rm -f "$build"/tandrel_*.deb
    release=$(sed -n 's/^TANDREL_RELEASE=//p' "$build/tandrel-settings.txt")
    (cd "$build" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_VERSION="$release$suffix" >/dev/null)
    set -- "$build"/tandrel_*.deb
    if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "cpack did not leave exactly one tandrel_*.deb in $build"; fi
    # CPack counts a folder's Installed-Size as its file system reports it (4 KiB on ext4, less
    # on tmpfs). The package is packed again by dpkg-deb, sorted, its times SOURCE_DATE_EPOCH,
    # with the size as dpkg-gencontrol counts it: each file in KiB rounded up, 1 for the rest.
    tree=$build/deb-tree
    rm -rf "$tree"
    dpkg-deb --raw-extract "$1" "$tree"
    size=$(find "$tree" -path "$tree/DEBIAN" -prune -o -mindepth 1 \( -type f -o -type l \) \
        -printf '%s\n' -o -mindepth 1 -printf '0\n' |
        awk '{ s += $1 == 0 ? 1 : int(($1 + 1023) / 1024) } END { print s }')
    sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$tree/DEBIAN/control"
    dpkg-deb --root-owner-group -Zxz --build "$tree" "$out/${1##*/}" >/dev/null
    rm -rf "$tree"
    echo "$out/${1##*/}"
    ;;
windows)
    scripts/windows/package.sh >&2
    for f in build-win64/dist/*-win64.zip build-win64/dist/*-setup.exe; do
        [ -f "$f" ] || fail "scripts/windows/package.sh left no $f"
        cp "$f" "$out/"
        echo "$out/${f##*/}"
    done
    # The winget manifest's files, and a signed build's detached signatures
    # (scripts/windows/sign.sh), NAME.sig each.
    for f in build-win64/dist/winget/*.yaml build-win64/dist/signatures/*.sig; do
        [ -f "$f" ] || continue
        cp "$f" "$out/"
        echo "$out/${f##*/}"
    done
    ;;
*) fail "deb or windows, not '$what'" ;;
esac
