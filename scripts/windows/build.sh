#!/bin/sh
# Cross-builds Tandrel for 64-bit Windows into build-win64/: tandrel.exe, tandrel-lookup.exe
# and the tests that need no Qt, against the MinGW Qt that build-qt.sh caches (built first when
# the cache is missing). Everything goes through CMake and the toolchain file.
#   scripts/windows/build.sh
# Installs what it needs (as root, or with sudo). Prints the Qt prefix it used, last.
set -eu
cd "$(dirname "$0")/../.."
build=${TANDREL_WIN_BUILD_DIR:-build-win64}

scripts/ensure-packages.sh g++-mingw-w64-x86-64-posix mingw-w64 cmake ninja-build \
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n googletest imagemagick
qt=$(scripts/windows/build-qt.sh)

# Configured afresh when the Qt prefix changed, so a build never mixes two Qts.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$qt" "$build/CMakeCache.txt"; then
    rm -rf "$build"
fi
cmake -S . -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
    -DTANDREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build"
echo "$qt"
