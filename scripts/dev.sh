#!/bin/sh
# Set-up, build and run in one step, for a fresh Debian 12 machine or an existing checkout.
#   scripts/dev.sh run  [-DOPTION=VALUE...]   install what building and running need, build, start the window
#   scripts/dev.sh test [-DOPTION=VALUE...]   install that and what the tests need, build, run every test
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

# Building and running the window: the compiler and CMake, Qt with its Chinese translation, the
# tools that draw the pictures, fonts that have Chinese, and Qt's Wayland plugin for Wayland
# desktops.
BUILD_PACKAGES="g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n libxcb1-dev
    librsvg2-bin imagemagick
    fonts-arphic-uming fonts-noto-cjk
    qt6-wayland"
# The tests and benchmarks on top: GoogleTest and Google Benchmark, the X and Wayland servers and
# window manager they start the window under, the validators, the accessibility bus they read it
# over, and the two input methods Chinese keys are typed through, each with its pinyin engine
# and its Qt module (Qt's own IBus module comes with libqt6gui6), IBus's bindings that the
# test talks to it with, and the screen reader that speaks the window.
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool openbox x11-utils qt6-gtk-platformtheme
    weston
    desktop-file-utils appstream
    dbus dbus-bin dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
    fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6
    ibus ibus-libpinyin gir1.2-ibus-1.0
    orca speech-dispatcher xclip"
BUILD=build

what=${1:-run}
[ $# -eq 0 ] || shift
case "$what" in
run | build | configure) packages=$BUILD_PACKAGES ;;
test | packages) packages="$BUILD_PACKAGES $TEST_PACKAGES" ;;
*) echo "usage: $0 run|test|build|configure|packages [-DOPTION=VALUE...]" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086 # one package per word
scripts/ensure-packages.sh $packages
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
