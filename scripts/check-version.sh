#!/bin/sh
# Checks that the newest entry of res/debian/changelog is the release stated at the top of
# CMakeLists.txt (its version and TANDREL_RELEASE_DATE), so that no release goes out with the
# changelog of the one before. Prints the release and exits 0, or says what differs and exits 1.
#   scripts/check-version.sh
set -eu
cd "$(dirname "$0")/.."
fail() { echo "check-version: $*" >&2; exit 1; }

# project(Tandrel VERSION 1.0.0.0 ...): releases are its first three numbers.
version=$(sed -n '/^project(/,/)/s/^ *VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt | head -n 1)
release=$(echo "$version" | cut -d. -f1-3)
date=$(sed -n 's/^set(TANDREL_RELEASE_DATE "\([0-9-]*\)")$/\1/p' CMakeLists.txt)
[ -n "$release" ] || fail "no VERSION in the project() call of CMakeLists.txt"
[ -n "$date" ] || fail "no TANDREL_RELEASE_DATE in CMakeLists.txt"
# The sign-off's date as the changelog writes it: "14 Dec 2026", the day without a leading 0.
want_date=$(LC_ALL=C date -u -d "$date" '+%-d %b %Y') || fail "TANDREL_RELEASE_DATE '$date' is no date"

newest=$(sed -n '1s/^tandrel (\([^)]*\)).*/\1/p' res/debian/changelog)
# The first sign-off line is the newest entry's: " -- NAME <ADDRESS>  Mon, 14 Dec 2026 ...".
signed=$(sed -n 's/^ -- .*  [A-Z][a-z][a-z], 0*\([0-9]* [A-Z][a-z][a-z] [0-9]*\) .*/\1/p' \
    res/debian/changelog | head -n 1)
if [ "$newest" != "$release" ] || [ "$signed" != "$want_date" ]; then
    fail "the newest entry of res/debian/changelog is version '$newest' of '$signed', but this is release $release of $want_date: give the release its entry there"
fi
echo "$release"
