#!/bin/sh
# Makes every file of a release from the commit checked out here, into dist/:
#   tandrel_<version>~deb13u1_amd64.deb for Debian 13, built from debian/ in a fresh Debian 13 root
#   tandrel_<version>~deb12u1_amd64.deb for Debian 12, likewise in a fresh Debian 12 root
#                                       (<version> is debian/changelog's, A.B.C-1)
#   Tandrel-<release>-win64.zip         the Windows folder, and
#   Tandrel-<release>-setup.exe         its installer, both cross-built in the Debian 13 root
#                                       against the MinGW Qt 6.8 of the project's cache
#   tandrel-<release>.tar.gz            the source (git archive)
#   SHA256SUMS                          over all of them
#   winget/                             the winget manifest of the setup and the zip, as
#                                       published under TANDREL_DOWNLOAD_URL
# Signed when asked (docs/RELEASES.md, "Signing"):
#   TANDREL_SIGN_CERT, TANDREL_SIGN_KEY   PEM files, the certificate chain and its key: the
#       Windows programs, the uninstaller and setup get Authenticode signatures (SHA-256, signed
#       at the commit's time), and dist/signatures/ their detached signatures
#   TANDREL_SIGNATURES=DIR   instead of a key: DIR's detached signatures are attached, which
#       rebuilds a signed release byte for byte (checked against TANDREL_SIGN_CA, a PEM file of
#       root certificates, when given; else against the system's)
#   TANDREL_GPG_KEY   a key of the caller's GnuPG home (GNUPGHOME honoured): SHA256SUMS.asc
# Two runs on one commit give the same bytes (docs/RELEASES.md says what that rests on and how
# to check a download). Every time in the files is the commit's.
#   scripts/release.sh
# Run from a clean checkout, as root or with sudo (scripts/in-debian.sh makes the roots).
set -eu
cd "$(dirname "$0")/.."
say() { echo "release: $*"; }
fail() { echo "release: $*" >&2; exit 1; }

# What is released is the commit: nothing changed, nothing untracked that a build would take.
[ -z "$(git status --porcelain)" ] || fail "the checkout has changes or new files: commit or remove them first"
release=$(scripts/check-version.sh)
debian_version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' debian/changelog)
commit=$(git rev-parse HEAD)
epoch=$(git log -1 --format=%ct)
say "release $release from commit $commit of $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC')"

dist=dist
rm -rf "$dist"
mkdir -p "$dist"
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-release.XXXXXX")
trap 'rm -rf "$work"' EXIT HUP INT TERM

# The signing key and certificate, or the signatures, go into the Debian 13 root through its
# shared folder, and are removed from it when the root is done.
windows_signing=
if [ -n "${TANDREL_SIGN_CERT:-}${TANDREL_SIGN_KEY:-}" ]; then
    [ -f "${TANDREL_SIGN_CERT:-}" ] || fail "TANDREL_SIGN_CERT names no file: '${TANDREL_SIGN_CERT:-}'"
    [ -f "${TANDREL_SIGN_KEY:-}" ] || fail "TANDREL_SIGN_KEY names no file: '${TANDREL_SIGN_KEY:-}'"
    mkdir -p "$work/13"
    mkdir -m 700 "$work/13/signing"
    cp "$TANDREL_SIGN_CERT" "$work/13/signing/cert.pem"
    (umask 077 && cp "$TANDREL_SIGN_KEY" "$work/13/signing/key.pem")
    windows_signing="TANDREL_SIGN_CERT=/root/out/signing/cert.pem TANDREL_SIGN_KEY=/root/out/signing/key.pem"
    say "signing the Windows files with $(openssl x509 -in "$TANDREL_SIGN_CERT" -noout -subject 2>/dev/null || echo "the certificate $TANDREL_SIGN_CERT")"
elif [ -n "${TANDREL_SIGNATURES:-}" ]; then
    [ -d "$TANDREL_SIGNATURES" ] || fail "TANDREL_SIGNATURES names no folder: '$TANDREL_SIGNATURES'"
    mkdir -p "$work/13/signing"
    cp "$TANDREL_SIGNATURES"/*.sig "$work/13/signing/"
    windows_signing="TANDREL_SIGNATURES=/root/out/signing"
    # The root the attached signatures are checked against, when not one the system trusts.
    if [ -n "${TANDREL_SIGN_CA:-}" ]; then
        cp "$TANDREL_SIGN_CA" "$work/13/signing/ca.pem"
        windows_signing="$windows_signing TANDREL_SIGN_CA=/root/out/signing/ca.pem"
    fi
    say "attaching the signatures of $TANDREL_SIGNATURES to the Windows files"
fi
if [ -n "${TANDREL_GPG_KEY:-}" ]; then
    command -v gpg >/dev/null || fail "TANDREL_GPG_KEY is set, but gpg is not installed (Debian package gnupg)"
    gpg --batch --list-secret-keys "$TANDREL_GPG_KEY" >/dev/null 2>&1 ||
        fail "TANDREL_GPG_KEY: no secret key '$TANDREL_GPG_KEY' in ${GNUPGHOME:-~/.gnupg}"
fi

# The versions of the tools whose output the files are, which a rebuild must match.
# shellcheck disable=SC2016 # dpkg-query's own format fields
TOOLS='dpkg-query -W -f "\${Package} \${Version}\n" g++ cmake dpkg debhelper qt6-base-dev libqt6core6t64 libqt6core6 \
    gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev nsis zip advancecomp \
    >/root/out/tools.txt 2>/dev/null || true'
started=$(date +%s)
scripts/in-debian.sh --out "$work/13" 13 "
    SOURCE_DATE_EPOCH=$epoch scripts/release-files.sh deb /root/out
    SOURCE_DATE_EPOCH=$epoch $windows_signing scripts/release-files.sh windows /root/out
    $TOOLS"
rm -rf "$work/13/signing"
say "Debian 13 root: $(($(date +%s) - started)) s"
started=$(date +%s)
scripts/in-debian.sh --out "$work/12" 12 "
    SOURCE_DATE_EPOCH=$epoch scripts/release-files.sh deb /root/out
    $TOOLS"
say "Debian 12 root: $(($(date +%s) - started)) s"

for f in "$work/13/tandrel_${debian_version}~deb13u1_amd64.deb" \
    "$work/12/tandrel_${debian_version}~deb12u1_amd64.deb" \
    "$work/13/Tandrel-$release-win64.zip" "$work/13/Tandrel-$release-setup.exe"; do
    [ -f "$f" ] || fail "the build left no ${f##*/}"
    cp "$f" "$dist/"
done
# git writes the commit's time into every entry; gzip -n leaves out a name and a time of its own.
git archive --format=tar --prefix="tandrel-$release/" "$commit" | gzip -9n >"$dist/tandrel-$release.tar.gz"

(cd "$dist" && LC_ALL=C sha256sum -- *.deb *.zip *.exe *.tar.gz >SHA256SUMS)
mkdir "$dist/winget"
cp "$work/13"/*.yaml "$dist/winget/" || fail "the Windows build left no winget manifest"
if [ -n "$windows_signing" ]; then
    mkdir "$dist/signatures"
    cp "$work/13"/*.sig "$dist/signatures/" || fail "the signed build left no detached signatures"
fi
if [ -n "${TANDREL_GPG_KEY:-}" ]; then scripts/sign-sums.sh "$dist/SHA256SUMS" >/dev/null; fi
say "wrote into $dist/:"
(cd "$dist" && for f in *; do [ -f "$f" ] || continue; printf 'release:   %-36s %10s bytes\n' "$f" "$(stat -c %s "$f")"; done)
sed 's/^/release:   /' "$dist/SHA256SUMS"
say "made with, in Debian 13:"
awk 'NF == 2 { print "release:   " $0 }' "$work/13/tools.txt"
say "and in Debian 12:"
awk 'NF == 2 { print "release:   " $0 }' "$work/12/tools.txt"
