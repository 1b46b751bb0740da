#!/bin/sh
# Installs those of the Debian packages that are missing, and nothing when all are there, so that
# every script can state what it needs and stay quick on a machine that has it.
#   scripts/ensure-packages.sh --for PURPOSE...   what scripts/packages lists for each purpose
#   scripts/ensure-packages.sh PACKAGE...         those packages
set -eu
if [ "${1:-}" = --for ]; then
    shift
    list=$(dirname "$0")/packages
    for purpose in "$@"; do
        grep -q "^${purpose}[[:space:]]" "$list" ||
            { echo "ensure-packages: $list names no purpose '$purpose'" >&2; exit 2; }
    done
    # shellcheck disable=SC2046 # one package per word
    set -- $(awk -v want=" $* " '$1 !~ /^#/ && NF > 1 && index(want, " " $1 " ") {
        for (i = 2; i <= NF; i++) print $i }' "$list" | sort -u)
fi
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
