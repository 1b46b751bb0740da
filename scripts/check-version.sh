#!/bin/sh
# Checks that the Debian packaging names the release stated at the top of CMakeLists.txt: the
# newest entry of debian/changelog is its version (with a Debian revision) on TANDREL_RELEASE_DATE,
# and debian/control's source and maintainer are its package name and developer. So no package
# goes out with the changelog of the release before, or under another maintainer. Prints the
# release and exits 0, or says what differs and exits 1.
#   scripts/check-version.sh
set -eu
cd "$(dirname "$0")/.."
fail() { echo "check-version: $*" >&2; exit 1; }

# A setting of the top CMakeLists.txt: set(NAME "VALUE").
setting() { sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" CMakeLists.txt | head -n 1; }

# project(NAME VERSION A.B.C.D ...): releases are its first three numbers, A.B.C.
version=$(sed -n '/^project(/,/)/s/^ *VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt | head -n 1)
release=$(echo "$version" | cut -d. -f1-3)
date=$(setting TANDREL_RELEASE_DATE)
package=$(setting TANDREL_PACKAGE_NAME)
maintainer="$(setting TANDREL_DEVELOPER_NAME) <$(setting TANDREL_DEVELOPER_EMAIL)>"
[ -n "$release" ] || fail "no VERSION in the project() call of CMakeLists.txt"
[ -n "$date" ] || fail "no TANDREL_RELEASE_DATE in CMakeLists.txt"
[ -n "$package" ] || fail "no TANDREL_PACKAGE_NAME in CMakeLists.txt"
# The sign-off's date as the changelog writes it: "D Mon YYYY", the day without a leading 0.
want_date=$(LC_ALL=C date -u -d "$date" '+%-d %b %Y') || fail "TANDREL_RELEASE_DATE '$date' is no date"

changelog=debian/changelog
# The first line is the newest entry's: "PACKAGE (A.B.C-REVISION) DISTRIBUTION; ...".
name=$(sed -n '1s/^\([^ ]*\) .*/\1/p' "$changelog")
newest=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$changelog")
# The first sign-off line is the newest entry's: " -- NAME <ADDRESS>  Day, D Mon YYYY ...".
signer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$changelog" | head -n 1)
signed=$(sed -n 's/^ -- .*  [A-Z][a-z][a-z], 0*\([0-9]* [A-Z][a-z][a-z] [0-9]*\) .*/\1/p' \
    "$changelog" | head -n 1)
case $newest in
"$release"-[0-9]*) ;;
*) fail "the newest entry of $changelog is version '$newest', but this is release $release: give the release its entry there, as $release-1" ;;
esac
[ "$signed" = "$want_date" ] ||
    fail "the newest entry of $changelog is of '$signed', but release $release is of $want_date"
[ "$name" = "$package" ] || fail "$changelog is of package '$name', not '$package'"

source=$(sed -n 's/^Source: //p' debian/control)
control_maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
[ "$source" = "$package" ] || fail "debian/control is the source '$source', not '$package'"
for who in "$control_maintainer" "$signer"; do
    [ "$who" = "$maintainer" ] ||
        fail "debian/control and $changelog name '$who' where CMakeLists.txt's developer is '$maintainer'"
done
echo "$release"
