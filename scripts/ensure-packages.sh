#!/bin/sh
# Installs those of the named Debian packages that are missing, and nothing when all are there,
# so that every script can state what it needs and stay quick on a machine that has it.
#   scripts/ensure-packages.sh PACKAGE...
set -eu
missing=
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update
# shellcheck disable=SC2086 # one package per word
exec $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
