#!/bin/sh
# CI: the program's release files come out the same twice. Builds them (scripts/release-files.sh)
# here, then again in a copy of the tree in another folder at another depth on a memory file
# system, as another user, on fewer cores, under another umask, time zone, locale and host name,
# a day and an hour later by the clock, with another kernel version reported (setarch
# --uname-2.6) and address-space randomisation off; the Debian packages also with a home folder
# that does not exist and, where the machine offers FUSE, built on disorderfs, which hands out
# every folder's entries in a new random order. Then compares the two sets byte for byte and shows
# diffoscope's report on any file that differs. These are what Debian's reprotest varies.
#   scripts/ci-reproducible.sh [--qt] [deb] [windows]     both by default
# The Windows half uses the cached MinGW Qt (scripts/windows/build-qt.sh), as the release does;
# when there is none, the first build makes it and the second gets a copy. With --qt the second
# build makes its own Qt, cold, and the zips compare the two Qts' DLLs: run it when build-qt.sh's
# options change. CI does not, as a second Qt build would take a 2-core machine past its hour.
# As root (the second build runs as nobody, with a copy of the Qt), with SOURCE_DATE_EPOCH given
# or a git history.
# Prints the time each build took.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/copy-tree.sh
say() { echo "ci-reproducible: $*"; }
fail() { echo "ci-reproducible: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "runs as root, to build the second time as another user"

qt_twice=
if [ "${1:-}" = --qt ]; then
    qt_twice=yes
    shift
fi
kinds=${*:-deb windows}
for kind in $kinds; do
    case $kind in deb | windows) ;; *) fail "deb or windows, not '$kind'" ;; esac
done
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
        fail "no SOURCE_DATE_EPOCH given and no git history to take the commit's time from"
fi
export SOURCE_DATE_EPOCH

scripts/ensure-packages.sh --for reproducible >/dev/null
tmp=$(mktemp -d /dev/shm/tandrel-reproducible.XXXXXX)
trap 'rm -rf "$tmp"' EXIT HUP INT TERM
mkdir -p "$tmp/first" "$tmp/second"

# A Qt that the first build has to make is made again, cold, by the second, so that its DLLs are
# compared too; otherwise the second build gets a copy of the cached one.
qt_is_new=
case " $kinds " in
*" windows "*)
    [ -n "$qt_twice" ] && [ ! -f "$(scripts/windows/build-qt.sh --print)/.complete" ] && qt_is_new=yes
    ;;
esac

started=$(date +%s)
for kind in $kinds; do
    scripts/release-files.sh "$kind" "$tmp/first" >/dev/null
done
say "first build here ($(pwd)): $(($(date +%s) - started)) s"

# The second checkout: the tree as git sees it, without build folders, owned by nobody.
copy=$tmp/elsewhere/at/another/depth/tandrel
mkdir -p "$copy"
copy_tree "$copy"
# nobody gets a copy of the MinGW Qt in a cache of its own, at another path.
cache=$tmp/elsewhere/cache
mkdir -p "$cache/tandrel"
case " $kinds " in
*" windows "*) [ -n "$qt_is_new" ] || cp -a "$(scripts/windows/build-qt.sh --print)" "$cache/tandrel/" ;;
esac
# A signed build (TANDREL_SIGN_CERT, TANDREL_SIGN_KEY) is signed there too, with copies of both.
sign_cert='' sign_key=''
if [ -n "${TANDREL_SIGN_CERT:-}" ] && [ -n "${TANDREL_SIGN_KEY:-}" ]; then
    sign_cert=$tmp/elsewhere/signing/cert.pem sign_key=$tmp/elsewhere/signing/key.pem
    mkdir -p "$tmp/elsewhere/signing"
    cp "$TANDREL_SIGN_CERT" "$sign_cert"
    cp "$TANDREL_SIGN_KEY" "$sign_key"
fi
chown -R nobody:nogroup "$tmp/elsewhere" "$tmp/second"
chmod 755 "$tmp"
# The Debian packages' build folder on disorderfs, where /dev/fuse is there to mount it.
shuffled=
if [ -c /dev/fuse ] && case " $kinds " in *" deb "*) true ;; *) false ;; esac; then
    mkdir -p "$tmp/elsewhere/order" "$tmp/elsewhere/shuffled"
    chown nobody:nogroup "$tmp/elsewhere/order"
    if disorderfs --multi-user=yes --shuffle-dirents=yes "$tmp/elsewhere/order" "$tmp/elsewhere/shuffled" >/dev/null; then
        shuffled=$tmp/elsewhere/shuffled
        trap 'umount "$shuffled"; rm -rf "$tmp"' EXIT HUP INT TERM
    fi
fi
[ -n "$shuffled" ] || say "no FUSE here (/dev/fuse, disorderfs): the file order is not varied"
cores=$(($(nproc) > 3 ? 3 : $(nproc)))
started=$(date +%s)
for kind in $kinds; do
    home=$tmp/elsewhere
    build_tmp=$tmp/elsewhere
    if [ "$kind" = deb ]; then
        # A package build must not need a home, as on Debian's build daemons.
        home=/nonexistent/second-build
        build_tmp=${shuffled:-$tmp/elsewhere}
    fi
    unshare --uts sh -c 'hostname elsewhere.example && exec "$@"' sh \
        setarch "$(uname -m)" --uname-2.6 --addr-no-randomize \
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env -i PATH="$PATH" HOME="$home" XDG_CACHE_HOME="$cache" USER=nobody TMPDIR="$build_tmp" \
        LANG=C TZ=Asia/Shanghai SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" NO_FAKE_STAT=1 \
        TANDREL_SIGN_CERT="$sign_cert" TANDREL_SIGN_KEY="$sign_key" \
        faketime -f +25h taskset -c "0-$((cores - 1))" \
        sh -c 'umask 077 && exec "$@"' sh "$copy/scripts/release-files.sh" "$kind" "$tmp/second" \
        >/dev/null
done
say "second build elsewhere ($copy, $cores cores, as nobody, kernel $(setarch "$(uname -m)" --uname-2.6 uname -r) reported${shuffled:+, the package built on disorderfs}${qt_is_new:+, its own MinGW Qt too}): $(($(date +%s) - started)) s"

differ=
for f in "$tmp/first"/*; do
    name=${f##*/}
    if cmp -s "$f" "$tmp/second/$name"; then
        say "same: $name $(sha256sum <"$f" | cut -c1-16)"
    else
        differ="$differ $name"
    fi
done
[ "$(ls "$tmp/first")" = "$(ls "$tmp/second")" ] || fail "the two builds made different files"
[ -n "$differ" ] || { say "every file is the same twice"; exit 0; }

scripts/ensure-packages.sh --for differences >/dev/null

for name in $differ; do
    say "DIFFERS: $name; diffoscope says:"
    diffoscope --no-progress --text - \
        "$tmp/first/$name" "$tmp/second/$name" | head -n 300 || true
done
fail "not reproducible:$differ"
