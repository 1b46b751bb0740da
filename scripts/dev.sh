#!/bin/sh
# Set-up, build and run in one step, for a fresh Debian 12 or 13 machine or an existing checkout.
#   scripts/dev.sh run  [-DOPTION=VALUE...]   install what building and running need, build, start the window
#   scripts/dev.sh test [-DOPTION=VALUE...]   install that and what the tests need, build, run every test
#   scripts/dev.sh deb                        install what building the Debian package needs, build
#                                             it with dpkg-buildpackage into build/deb/
#   scripts/dev.sh build [-DOPTION=VALUE...]  install what building needs, build, nothing more
#   scripts/dev.sh configure [-DOPTION=...]   install what building needs, configure, nothing more
#   scripts/dev.sh packages                   install what building and the tests need, nothing more
# The last three are for the CI steps, each of which sets up what it uses, so that it also runs
# alone on a new machine.
# The build is the release preset of CMakePresets.json, in build/. Safe to repeat: packages
# already there are not reinstalled and the build is incremental. The configure step runs every
# time (it takes seconds and changes nothing that is already right), so options given here, or
# changed in the CMake files, always take effect.
set -eu
cd "$(dirname "$0")/.."

# What each command installs is in scripts/packages: building, and for the tests that too.
BUILD=build

what=${1:-run}
[ $# -eq 0 ] || shift
# The package is built as Debian builds it, from debian/, with its own settings.
[ "$what" != deb ] || exec scripts/release-files.sh deb build/deb
case "$what" in
run | build | configure) purposes=build ;;
test | packages) purposes="build test desktops" ;;
*) echo "usage: $0 run|test|build|configure|packages [-DOPTION=VALUE...] | deb" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086 # one purpose per word
scripts/ensure-packages.sh --for $purposes
[ "$what" != packages ] || exit 0

# A build folder made by hand keeps its build type and generator: say so rather than quietly
# turning someone's Debug build into Release.
keep=
cache=$BUILD/CMakeCache.txt
if [ -f "$cache" ]; then
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache")
    if [ -n "$type" ] && [ "$type" != Release ]; then
        echo "dev.sh: $BUILD/ is a $type build and stays one (remove $BUILD/ for the Release build)" >&2
        keep="-DCMAKE_BUILD_TYPE=$type"
    fi
    generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
fi
# shellcheck disable=SC2086 # $keep is one word or none
cmake --preset release ${generator:+-G "$generator"} $keep "$@"
[ "$what" != configure ] || exit 0
cmake --build --preset release

case "$what" in
run) exec "$BUILD/bin/tandrel" ;;
test) exec ctest --preset release ;;
esac
