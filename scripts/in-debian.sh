#!/bin/sh
# Runs a command on this checkout inside a fresh root of another Debian release, as a new machine
# of that release would run it: nothing installed beyond a minimal base and the few tools a CI
# machine has (git, python3, curl, ...), as root, with a bare environment.
#   scripts/in-debian.sh [--out DIR] 12|13 CMD
#     12 or bookworm, 13 or trixie; CMD runs with sh -c in the copy of the checkout.
#     --out DIR   DIR on this machine is /root/out inside, for what CMD leaves behind.
# The working tree is copied in as it is (tracked files and new ones that git does not ignore,
# uncommitted changes included; no build folders). The minimal root is made once with debootstrap
# from the mirror this machine's apt uses and kept as a tarball in the cache, with the packages
# that runs download, so later runs unpack it in seconds; it is made again once it is a month old.
# Everything started inside runs in its own process and mount namespaces and ends with CMD.
# The project's cache (${XDG_CACHE_HOME:-~/.cache}/tandrel, where the Windows Qt is kept) is shared:
# inside it is /root/.cache/tandrel, so a slow build made in one root serves the next.
# Environment passed in: TANDREL_TESTS_MUST_RUN, CI. Needs root (or sudo) for chroot and mounts.
set -eu
# Its own path before the cd below, for the copy that sudo starts when it is called from elsewhere.
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$0")/.."

out=
if [ "${1:-}" = --out ]; then
    [ $# -ge 2 ] || { echo "usage: $0 [--out DIR] 12|13 CMD" >&2; exit 2; }
    mkdir -p "$2"
    out=$(cd "$2" && pwd)
    shift 2
fi
[ $# -eq 2 ] || { echo "usage: $0 [--out DIR] 12|13 CMD" >&2; exit 2; }
case $1 in
12 | bookworm) release=bookworm ;;
13 | trixie) release=trixie ;;
*) echo "in-debian: no such release '$1' (12, 13, bookworm or trixie)" >&2; exit 2 ;;
esac
command=$2

if [ "$(id -u)" -ne 0 ]; then
    exec sudo env ${out:+TANDREL_OUT_OWNER=$(id -u):$(id -g)} \
        TANDREL_TESTS_MUST_RUN="${TANDREL_TESTS_MUST_RUN:-}" CI="${CI:-}" \
        XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}" \
        "$self" ${out:+--out "$out"} "$release" "$command"
fi
say() { echo "in-debian: $*" >&2; }

# What a new CI machine has beside the minimal base; the project installs everything else itself.
BASICS="procps git ca-certificates python3 xz-utils file curl unzip zip"
shared_cache=${XDG_CACHE_HOME:-$HOME/.cache}/tandrel
cache=$shared_cache/debian
base=$cache/$release-minbase.tar
archives=$cache/$release-archives
mkdir -p "$cache" "$archives"

# This machine's own apt sources, the release's names swapped for the other's; the mirror is the
# first that is not the security archive.
host_release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sources=/etc/apt/sources.list.d/debian.sources
    sources_name=sources.list.d/debian.sources
else
    sources=/etc/apt/sources.list
    sources_name=sources.list
fi
mirror=$(sed -n -E '/-security/d; s/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p;
    s/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p' "$sources" | head -n 1)
if [ -z "$mirror" ] || [ -z "$host_release" ]; then
    say "cannot read the Debian mirror and release of this machine from $sources"
    exit 1
fi

if [ -s "$base" ] && [ -n "$(find "$base" -mtime +30)" ]; then
    say "the $release root is over a month old: making it again"
    rm -f "$base"
fi
if [ ! -s "$base" ]; then
    scripts/ensure-packages.sh --for roots >/dev/null
    say "making the minimal $release root once (kept in $cache)"
    tmp=$(mktemp -d "$cache/make.XXXXXX")
    log=$cache/$release-debootstrap.log
    debootstrap --variant=minbase "$release" "$tmp" "$mirror" >"$log" 2>&1 ||
        { say "debootstrap failed, see $log"; rm -rf "$tmp"; exit 1; }
    cp /etc/resolv.conf "$tmp/etc/resolv.conf"
    # shellcheck disable=SC2086
    chroot "$tmp" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $BASICS >>"$log" 2>&1 ||
        { say "installing the basics failed, see $log"; rm -rf "$tmp"; exit 1; }
    chroot "$tmp" apt-get clean
    tar --numeric-owner -C "$tmp" -cf "$base.part" . && mv "$base.part" "$base"
    rm -rf "$tmp"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-$release.XXXXXX")
# The mounts live in the namespace below and end with it; --one-file-system makes sure a mount
# that somehow outlived it is left alone rather than emptied.
trap 'rm -rf --one-file-system "$root"' EXIT
trap 'exit 1' HUP INT TERM
tar --numeric-owner -C "$root" -xf "$base"
# The top of a root, after the tarball gave it the mode of debootstrap's temporary folder: apt's
# and other daemons' own users walk through it.
chmod 755 "$root"
if [ "$sources_name" = sources.list.d/debian.sources ]; then rm -f "$root/etc/apt/sources.list"; fi
sed "s/\b$host_release\b/$release/g" "$sources" >"$root/etc/apt/$sources_name"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/root/tandrel" "$root/root/out" "$root/root/.cache/tandrel"
git ls-files -z --cached --others --exclude-standard |
    tar --null --no-recursion --ignore-failed-read -T - -cf - 2>/dev/null |
    tar -C "$root/root/tandrel" -xf -

# The packages earlier runs downloaded, linked in rather than shared, so that two runs at once
# do not fight over apt's lock; what this run downloads joins them afterwards.
find "$archives" -maxdepth 1 -name '*.deb' -exec cp -l -t "$root/var/cache/apt/archives" {} + 2>/dev/null ||
    find "$archives" -maxdepth 1 -name '*.deb' -exec cp -t "$root/var/cache/apt/archives" {} +

printf '%s\n' "$command" >"$root/root/command"
inner="cd /root/tandrel && exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
HOME=/root LANG=C.UTF-8 CI='${CI:-}' TANDREL_TESTS_MUST_RUN='${TANDREL_TESTS_MUST_RUN:-}' \
sh -e /root/command </dev/null"
share_out=
if [ -n "$out" ]; then share_out="mount --bind '$out' '$root/root/out';"; fi
# A private mount and process namespace: the mounts and every process started inside vanish when
# the command ends, however it ends.
setup="mount -t proc proc '$root/proc'; mount -t sysfs sys '$root/sys';
mount --rbind /dev '$root/dev'; mount -t tmpfs -o mode=1777 shm '$root/dev/shm';
mount -t tmpfs tmpfs '$root/run';
mount --bind '$shared_cache' '$root/root/.cache/tandrel';
$share_out
exec chroot '$root' /bin/sh -c \"$inner\""

say "running in a fresh Debian $release root: $command"
status=0
# Every mount is made private to the new namespace first, so none of the root's shows outside.
# Inside a chroot (this script run by fresh-debian-ci, or by itself) "/" is no mount point and
# cannot be made private; there the chroot's maker has already put it in a private namespace.
propagation=private
mountpoint -q / || propagation=unchanged
unshare --mount --propagation "$propagation" --pid --fork /bin/sh -c "$setup" || status=$?
if [ -n "$out" ] && [ -n "${TANDREL_OUT_OWNER:-}" ]; then chown -R "$TANDREL_OUT_OWNER" "$out"; fi
find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -links 1 -exec cp -n -t "$archives" {} +
# Downloads unused for a month are dropped, so the cache keeps only what runs still install.
find "$archives" -maxdepth 1 -name '*.deb' -atime +30 -delete
exit "$status"
