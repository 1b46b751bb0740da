#!/bin/sh
# CI: today's Debian (13, with Qt 6.8) beside the machine CI runs on, in one fresh Debian 13 root
# made by scripts/in-debian.sh, nothing in it but a minimal base:
#   - Linux: the package step first, while the root is still fresh (the README's install steps
#     typed there: a .deb built from debian/ against Debian 13's libraries, checked by its lintian
#     and hardening-check, its installed tests run, removed), then the README's test command, and
#     the window's looks drawn there. Those looks are then compared with the looks this machine's Qt draws: the
#     controls' places exactly, the pictures within scripts/compare-looks.sh's bound, so that no
#     Qt release changes the look unseen.
#   - Windows, the release build (the test command's WindowsResources cases read its resources
#     back): scripts/windows/test-under-wine.sh, which builds against a MinGW Qt 6.8 made from
#     Debian 13's source (kept in the project's cache, which the root shares), packs the zip and the
#     installer, and runs the Wine cases (ctest -L wine) over them under Debian 13's Wine,
#     four at a time, everything signed with a throw-away certificate and keys made for the run;
#     the hardening of what it ships (scripts/windows/check-hardening.sh), the signatures
#     (scripts/windows/check-signatures.sh) and the winget manifest (check-winget.py); then
#     the start-up benchmark against the Windows floors, two rounds, to keep it working
#     (bench/startup.sh --platform windows --floors; its figures are not judged).
#   - Reproducibility: the Debian 13 .deb, the zip and the installer (signed) built twice, the
#     second time elsewhere and otherwise (scripts/ci-reproducible.sh), and compared byte for
#     byte.
# One root serves both, so its minimal base, its Qt and its compilers are set up once.
#   scripts/ci-debian13.sh                          both
#   scripts/ci-debian13.sh --windows [TEST...]  the Windows part alone, with those Wine cases
#                                               (CTest names, WineWindow.SecondStart; all by
#                                               default) and the fixtures they need
# Left behind in build/debian13/: looks-here/ and looks/ (the two sets of looks) and windows/ (the
# zip, the installer and the screenshots under Wine, those of failed cases in
# windows/test-screenshots/), on failure too.
# As root, or as a user with sudo. TANDREL_TESTS_MUST_RUN goes into the root as it is set here.
set -eu
cd "$(dirname "$0")/.."
say() { echo "ci-debian13: $*"; }

linux=1
if [ "${1:-}" = --windows ]; then
    linux=
    shift
fi
# The test names go into the root's command line, so only plain names are taken.
only=
for name in "$@"; do
    case $name in
    *[!A-Za-z0-9_.]* | '') echo "ci-debian13: not a test name: '$name'" >&2; exit 2 ;;
    esac
    only="${only:+$only|}$name"
done
[ -z "$only" ] || only="-R '^($only)\$'"

out=build/debian13
rm -rf "$out"
mkdir -p "$out"

# Every time the builds write is the commit's, which the copy in the root, without git, cannot
# ask for; so the packages the Wine checks use are the ones the reproducibility check rebuilds.
epoch=$(git log -1 --format=%ct 2>/dev/null) || epoch=$(date +%s)
# Each part runs whatever the ones before gave (scripts/lib/parts.sh), and the step fails at the
# end, after a table of them, when any did.
command="export SOURCE_DATE_EPOCH=$epoch
    . scripts/lib/parts.sh"
if [ -n "$linux" ]; then
    # This machine's looks, from the build the tests here used (made now when this step runs alone).
    scripts/dev.sh build >/dev/null
    scripts/look-gallery.sh build/bin/look_gallery "$out/looks-here"
    command="$command"'
    part package scripts/ci-package.sh
    part test scripts/dev.sh test
    part looks scripts/look-gallery.sh build/bin/look_gallery /root/out/looks'
fi
# The Windows packages are copied out whether or not the checks passed, to be looked at.
command="$command
    . scripts/lib/presets.sh
    windows=\$(preset_dir windows)
    signing=\$(scripts/windows/check-signatures.sh --throw-away /root/throw-away-signing)
    eval \"\$signing\"
    part wine scripts/windows/test-under-wine.sh -j4 $only
    part windows-hardening scripts/windows/check-hardening.sh
    mkdir -p /root/out/windows
    cp -r \"\$windows\"/dist/. /root/out/windows/ 2>/dev/null || true
    cp -r \"\$windows\"/test-screenshots /root/out/windows/ 2>/dev/null || true
    rm -rf /root/out/windows/stage
    part windows-signatures scripts/windows/check-signatures.sh
    scripts/ensure-packages.sh --for winget-check >/dev/null
    part winget python3 scripts/windows/check-winget.py \"\$windows\"
    part windows-bench bench/startup.sh --platform windows --floors --runs 2"
if [ -n "$linux" ]; then
    # The Debian 13 .deb, the zip and the installer built twice and compared, with the cached Qt.
    command="$command
    part reproducible scripts/ci-reproducible.sh deb windows"
fi
command="$command
    parts_summary"

started=$(date +%s)
scripts/in-debian.sh --out "$out" 13 "$command"
say "the Debian 13 root passed in $(($(date +%s) - started)) s; the Windows packages are in $out/windows"

if [ -n "$linux" ]; then
    say "looks on Qt $(cat "$out/looks-here/qt-version.txt") here against Qt $(cat "$out/looks/qt-version.txt") in Debian 13:"
    scripts/compare-looks.sh "$out/looks-here" "$out/looks"
fi
