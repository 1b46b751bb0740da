#!/bin/sh
# CI: today's Debian (13, with Qt 6.8) beside the machine CI runs on. In a fresh Debian 13 root
# made by scripts/in-debian.sh, nothing in it but a minimal base: the README's test command, the
# package step (a .deb that depends on Debian 13's libraries, checked by Debian 13's lintian,
# installed, started and removed), and the window's looks drawn there. Those looks are then
# compared with the looks this machine's Qt draws (both sets left in build/looks/): the controls'
# places exactly, the pictures within scripts/compare-looks.sh's bound, so that no Qt release
# changes the look unseen.
#   scripts/ci-debian13.sh
# As root, or as a user with sudo. TANDREL_TESTS_MUST_RUN goes into the root as it is set here.
set -eu
cd "$(dirname "$0")/.."
say() { echo "ci-debian13: $*"; }

# The two sets of looks stay in the build folder afterwards, to be looked at where they differ.
out=build/looks
rm -rf "$out"
mkdir -p "$out"

# This machine's looks, from the build the tests here used (made now when this step runs alone).
scripts/dev.sh build >/dev/null
scripts/look-gallery.sh build/bin/look_gallery "$out/here"

started=$(date +%s)
scripts/in-debian.sh --out "$out" 13 '
    scripts/dev.sh test
    scripts/ci-package.sh
    scripts/look-gallery.sh build/bin/look_gallery /root/out/debian13'
say "the Debian 13 root passed in $(($(date +%s) - started)) s"

say "looks on Qt $(cat "$out/here/qt-version.txt") here against Qt $(cat "$out/debian13/qt-version.txt") in Debian 13:"
scripts/compare-looks.sh "$out/here" "$out/debian13"
