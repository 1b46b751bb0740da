#!/bin/sh
# Set-up, build and run in one step, for a fresh Debian 12 machine or an existing checkout.
#   scripts/dev.sh run  [-DOPTION=VALUE...]   install what is missing, build (Release), start the window
#   scripts/dev.sh test [-DOPTION=VALUE...]   install what is missing, build (Release), run every test
#   scripts/dev.sh build [-DOPTION=VALUE...]  install what is missing, build (Release), nothing more
#   scripts/dev.sh packages                   install what is missing, nothing more
# The last two are for the CI steps, each of which sets up what it uses, so that it also runs
# alone on a new machine.
# Safe to repeat: packages already there are not reinstalled and the build is incremental. The
# configure step runs every time (it takes seconds and changes nothing that is already right), so
# options given here, or changed in the CMake files, always take effect.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
    libgtest-dev libgmock-dev libbenchmark-dev
    librsvg2-bin imagemagick
    fonts-arphic-uming fonts-noto-cjk
    libxcb1-dev
    xvfb xauth xdotool openbox x11-utils qt6-gtk-platformtheme
    weston qt6-wayland
    desktop-file-utils appstream
    dbus dbus-bin dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0"
BUILD=${TANDREL_BUILD_DIR:-build}

# shellcheck disable=SC2086
scripts/ensure-packages.sh $PACKAGES

what=${1:-run}
[ $# -eq 0 ] || shift
case "$what" in
run | test | build) ;;
packages) exit 0 ;;
*) echo "usage: $0 run|test|build|packages [-DOPTION=VALUE...]" >&2; exit 2 ;;
esac

# The generator can only be chosen for a new build directory.
generator=
[ -f "$BUILD/CMakeCache.txt" ] || generator="-G Ninja"
# shellcheck disable=SC2086
cmake -S . -B "$BUILD" $generator -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$BUILD"

case "$what" in
run) exec "$BUILD/bin/tandrel" ;;
test) exec ctest --test-dir "$BUILD" --output-on-failure ;;
esac
