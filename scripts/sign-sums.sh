#!/bin/sh
# Signs a release's SHA256SUMS with OpenPGP: writes SHA256SUMS.asc beside it, a detached,
# armoured signature by the key TANDREL_GPG_KEY (a key id, fingerprint or user id of the
# caller's GnuPG home; GNUPGHOME, when set, names that home).
#   TANDREL_GPG_KEY=KEY scripts/sign-sums.sh dist/SHA256SUMS
# Checked with: gpg --verify SHA256SUMS.asc SHA256SUMS
set -eu
fail() { echo "sign-sums: $*" >&2; exit 1; }
[ $# -eq 1 ] || { echo "usage: TANDREL_GPG_KEY=KEY $0 SHA256SUMS" >&2; exit 2; }
[ -n "${TANDREL_GPG_KEY:-}" ] || fail "TANDREL_GPG_KEY names no key"
[ -f "$1" ] || fail "no such file: $1"
command -v gpg >/dev/null || fail "gpg is not installed (Debian package gnupg)"
rm -f "$1.asc"
gpg --batch --yes --local-user "$TANDREL_GPG_KEY" --armor --detach-sign --output "$1.asc" "$1" ||
    fail "gpg could not sign $1 with the key $TANDREL_GPG_KEY"
gpg --batch --verify "$1.asc" "$1" 2>/dev/null || fail "the signature just made does not verify"
echo "$1.asc"
