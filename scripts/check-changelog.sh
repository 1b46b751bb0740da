#!/bin/sh
# CI: the newest entry of res/debian/changelog is the release a build was configured as, on its
# date, so that no package goes out with another release's changelog. A developer's configure
# does not check it; scripts/ci-package.sh does, before it packs.
#   scripts/check-changelog.sh [BUILD]   (default build/)
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/build-settings.sh
build=${1:-build}
package=$(build_setting "$build" TANDREL_PACKAGE_NAME)
release=$(build_setting "$build" TANDREL_RELEASE)
date=$(build_setting "$build" TANDREL_RELEASE_DATE)
changelog=res/debian/changelog

newest=$(sed -n "1s/^$package (\([^)]*\)).*/\1/p" "$changelog")
# The first sign-off line is the newest entry's: " -- NAME <ADDRESS>  Mon, 14 Dec 2026 ...".
signed=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$changelog" | head -n 1)
signed_date=$(LC_ALL=C date -u -d "$signed" +%F 2>/dev/null || echo "'$signed'")
if [ "$newest" != "$release" ] || [ "$signed_date" != "$date" ]; then
    echo "check-changelog: the newest entry of $changelog is version '$newest' of $signed_date," \
        "but this is release $release of $date: give the release its entry there" >&2
    exit 1
fi
echo "check-changelog: $changelog begins with release $release of $date"
