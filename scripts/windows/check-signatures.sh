#!/bin/sh
# CI: the signing a release does, done with a certificate and keys made for the run.
#   scripts/windows/check-signatures.sh --throw-away DIR
#     makes in DIR a certificate authority, a code-signing certificate it issued and its key,
#     and a GnuPG home with an OpenPGP key, none with a passphrase; prints the shell lines that
#     hand them to the release's signing (TANDREL_SIGN_CERT, TANDREL_SIGN_KEY, TANDREL_SIGN_CA,
#     GNUPGHOME, TANDREL_GPG_KEY), for eval.
#   scripts/windows/check-signatures.sh
#     after scripts/windows/package.sh with those: the zip's programs and setup carry signatures
#     that osslsigncode verifies against TANDREL_SIGN_CA; the signatures extracted from them (and
#     the uninstaller's, which package.sh kept, as setup writes that file only when it installs),
#     attached to a build of the same tree made without the key, give the signed zip and setup
#     byte for byte; and a SHA256SUMS of them signed by scripts/sign-sums.sh passes gpg --verify.
#     Leaves the build's dist/ as it found it (the rebuilt files are the same bytes).
# The Wine cases check that the signed setup installs and uninstalls and that what it
# installs is signed (WineInstaller.SignedSetup). Installs what it needs (as root, or with sudo).
set -eu
cd "$(dirname "$0")/../.."
. scripts/lib/build-settings.sh
say() { echo "check-signatures: $*"; }
fail() { echo "check-signatures: $*" >&2; exit 1; }
scripts/ensure-packages.sh --for signing-check >/dev/null

if [ "${1:-}" = --throw-away ]; then
    [ $# -eq 2 ] || { echo "usage: $0 --throw-away DIR" >&2; exit 2; }
    # Made anew each time: nothing of an earlier run's keys is used again.
    rm -rf "$2"
    mkdir -p "$2"
    dir=$(cd "$2" && pwd)
    # Valid from long before the commit's time, which is the signing time, for two days more.
    valid="-not_before 20000101000000Z -days 2"
    # shellcheck disable=SC2086 # one option per word
    openssl req -x509 -newkey rsa:3072 -nodes -keyout "$dir/ca-key.pem" -out "$dir/ca.pem" \
        -subj "/CN=Tandrel CI throw-away root" $valid \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
        2>/dev/null
    openssl req -newkey rsa:3072 -nodes -keyout "$dir/key.pem" -out "$dir/request.pem" \
        -subj "/CN=Tandrel CI throw-away signer" 2>/dev/null
    printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature \
        extendedKeyUsage=codeSigning >"$dir/signer.ext"
    # shellcheck disable=SC2086 # one option per word
    openssl x509 -req -in "$dir/request.pem" -CA "$dir/ca.pem" -CAkey "$dir/ca-key.pem" \
        -out "$dir/cert.pem" $valid -extfile "$dir/signer.ext" 2>/dev/null
    # The chain as a packager gives it: the signer's certificate, then those above it.
    cat "$dir/cert.pem" "$dir/ca.pem" >"$dir/chain.pem"
    mkdir -p "$dir/gnupg"
    chmod 700 "$dir/gnupg"
    GNUPGHOME=$dir/gnupg gpg --batch --quiet --passphrase '' \
        --quick-generate-key 'Tandrel CI throw-away <ci@tandrel.example>' ed25519 sign 2d 2>/dev/null
    chmod -R go-rwx "$dir"
    echo "export TANDREL_SIGN_CERT='$dir/chain.pem' TANDREL_SIGN_KEY='$dir/key.pem'" \
        "TANDREL_SIGN_CA='$dir/ca.pem' GNUPGHOME='$dir/gnupg' TANDREL_GPG_KEY=ci@tandrel.example"
    exit 0
fi
[ $# -eq 0 ] || { echo "usage: $0 [--throw-away DIR]" >&2; exit 2; }
[ -n "${TANDREL_SIGN_CA:-}" ] || fail "TANDREL_SIGN_CA names no certificate to verify against"

. scripts/lib/presets.sh
build=$(preset_dir windows)
product=$(build_setting "$build" TANDREL_PRODUCT_NAME)
release=$(build_setting "$build" TANDREL_RELEASE)
zip=$build/dist/$product-$release-win64.zip
setup=$build/dist/$product-$release-setup.exe
if [ ! -f "$zip" ] || [ ! -f "$setup" ]; then fail "no $zip and $setup: run scripts/windows/package.sh first"; fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-signatures.XXXXXX")
trap 'rm -rf "$tmp"' EXIT HUP INT TERM

# What a user downloads: each signature verifies, and is the one package.sh kept.
mkdir "$tmp/signed" "$tmp/extracted"
cp "$zip" "$setup" "$tmp/signed/"
unzip -q "$zip" -d "$tmp/signed/zip"
for f in "$tmp/signed/zip/$product/tandrel.exe" "$tmp/signed/zip/$product/tandrel-lookup.exe" \
    "$tmp/signed/${setup##*/}"; do
    name=${f##*/}
    osslsigncode verify -CAfile "$TANDREL_SIGN_CA" -in "$f" >"$tmp/verify.txt" 2>&1 ||
        { cat "$tmp/verify.txt" >&2; fail "the signature of $name does not verify"; }
    grep -q 'Message digest algorithm *: SHA256' "$tmp/verify.txt" || fail "$name is not signed with SHA-256"
    osslsigncode extract-signature -in "$f" -out "$tmp/extracted/$name.sig" >/dev/null
    cmp -s "$tmp/extracted/$name.sig" "$build/dist/signatures/$name.sig" ||
        fail "the signature extracted from $name is not the one package.sh kept"
    say "verified: $name"
done
cp "$build/dist/signatures/Uninstall.exe.sig" "$tmp/extracted/"

# Rebuilt without the key, the extracted signatures attached: the same bytes as the signed files.
started=$(date +%s)
env -u TANDREL_SIGN_CERT -u TANDREL_SIGN_KEY TANDREL_SIGNATURES="$tmp/extracted" \
    scripts/windows/package.sh >/dev/null 2>"$tmp/package.txt" ||
    { cat "$tmp/package.txt" >&2; fail "the build with the signatures attached failed"; }
for f in "$zip" "$setup"; do
    cmp -s "$f" "$tmp/signed/${f##*/}" ||
        fail "${f##*/}, rebuilt with the extracted signatures attached, differs from the signed one"
    say "rebuilt without the key, signatures attached: ${f##*/} is the signed file, byte for byte"
done
say "that rebuild took $(($(date +%s) - started)) s"
for f in "$tmp/extracted/"*.sig; do
    cmp -s "$f" "$build/dist/signatures/${f##*/}" || fail "the rebuild did not keep ${f##*/}"
done

# SHA256SUMS, signed as the release signs it.
(cd "$tmp/signed" && sha256sum -- *.zip *.exe >SHA256SUMS)
scripts/sign-sums.sh "$tmp/signed/SHA256SUMS" >/dev/null
gpg --batch --verify "$tmp/signed/SHA256SUMS.asc" "$tmp/signed/SHA256SUMS" 2>"$tmp/gpg.txt" ||
    { cat "$tmp/gpg.txt" >&2; fail "gpg does not verify SHA256SUMS.asc"; }
grep -q -- '-----BEGIN PGP SIGNATURE-----' "$tmp/signed/SHA256SUMS.asc" || fail "SHA256SUMS.asc is not armoured"
say "SHA256SUMS.asc verifies ($(sed -n 's/.*using \(.*\)/\1/p' "$tmp/gpg.txt" | head -n 1))"
