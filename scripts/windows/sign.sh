#!/bin/sh
# Gives one Windows program of the build its Authenticode signature, in place. Called by
# scripts/windows/package.sh for tandrel.exe and tandrel-lookup.exe before they are packed, and
# by makensis for the uninstaller and setup (res/windows/installer.nsi, !uninstfinalize and
# !finalize).
#   scripts/windows/sign.sh NAME FILE
# NAME is the file's name as shipped (tandrel.exe, Uninstall.exe, Tandrel-1.0.0-setup.exe...);
# FILE the file to sign, which makensis may keep under another name.
#   - TANDREL_SIGN_CERT and TANDREL_SIGN_KEY (PEM: the certificate, then the chain up to the root
#     that users trust; its private key, unencrypted): signs with SHA-256, the product's name and
#     the maker's site, at the signing time SOURCE_DATE_EPOCH (the commit's), so that signing the
#     same build twice gives the same bytes; then writes the signature, extracted from the signed
#     file, to the build's dist/signatures/NAME.sig.
#   - TANDREL_SIGNATURES=DIR instead: attaches DIR/NAME.sig, a signature extracted from a signed
#     release, to FILE: built from the same commit, FILE then becomes the signed file, byte for
#     byte (docs/RELEASES.md). osslsigncode checks it first, against the system's root
#     certificates or those of TANDREL_SIGN_CA. The signature is kept as signing keeps it.
# No timestamp server is asked: that needs the network, and its answer differs every time.
set -eu
cd "$(dirname "$0")/../.."
. scripts/lib/build-settings.sh
. scripts/lib/presets.sh
build=$(preset_dir windows)
fail() { echo "sign: $*" >&2; exit 1; }
[ $# -eq 2 ] || { echo "usage: $0 NAME FILE" >&2; exit 2; }
name=$1 file=$2
[ -f "$file" ] || fail "no such file: $file"
# osslsigncode writes only new files.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-sign.XXXXXX")
trap 'rm -rf "$tmp"' EXIT HUP INT TERM

if [ -n "${TANDREL_SIGNATURES:-}" ]; then
    sig=$TANDREL_SIGNATURES/$name.sig
    [ -f "$sig" ] || fail "no detached signature $sig"
    # osslsigncode checks the signature it attaches, against the system's roots unless
    # TANDREL_SIGN_CA names another (a throw-away one).
    osslsigncode attach-signature -sigin "$sig" ${TANDREL_SIGN_CA:+-CAfile "$TANDREL_SIGN_CA"} \
        -in "$file" -out "$tmp/$name" >/dev/null ||
        fail "could not attach $sig to $file"
    cat "$tmp/$name" >"$file"
    # Kept as a signing run keeps them, for the release to publish again.
    mkdir -p "$build/dist/signatures"
    cp "$sig" "$build/dist/signatures/$name.sig"
    echo "sign: attached $sig to $name" >&2
    exit 0
fi

cert=${TANDREL_SIGN_CERT:-}
key=${TANDREL_SIGN_KEY:-}
if [ -z "$cert" ] || [ -z "$key" ]; then fail "TANDREL_SIGN_CERT and TANDREL_SIGN_KEY are both needed"; fi
[ -f "$cert" ] || fail "TANDREL_SIGN_CERT: no such file: $cert"
[ -f "$key" ] || fail "TANDREL_SIGN_KEY: no such file: $key"
[ -n "${SOURCE_DATE_EPOCH:-}" ] || fail "no SOURCE_DATE_EPOCH, the signing time"
osslsigncode sign -certs "$cert" -key "$key" -h sha256 \
    -n "$(build_setting "$build" TANDREL_PRODUCT_NAME)" -i "$(build_setting "$build" TANDREL_MAKER_SITE)" \
    -time "$SOURCE_DATE_EPOCH" -in "$file" -out "$tmp/$name" >/dev/null || fail "could not sign $file"
cat "$tmp/$name" >"$file"
mkdir -p "$build/dist/signatures"
rm -f "$build/dist/signatures/$name.sig"
osslsigncode extract-signature -in "$file" -out "$build/dist/signatures/$name.sig" >/dev/null ||
    fail "could not extract the signature of $file"
echo "sign: signed $name" >&2
