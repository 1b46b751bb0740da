#!/bin/sh
# Cross-builds Tandrel for 64-bit Windows into the windows preset's folder: tandrel.exe,
# tandrel-lookup.exe and the tests that need no Qt, against the MinGW Qt that build-qt.sh caches
# (built first when the cache is missing). The build is the windows preset, with its toolchain
# file.
#   scripts/windows/build.sh
# Installs what it needs (as root, or with sudo). Prints the Qt prefix it used, last.
set -eu
cd "$(dirname "$0")/../.."
. scripts/lib/presets.sh
build=$(preset_dir windows)

# The banner is drawn with the CJK fonts it finds (the windows list has them): without them
# its Chinese would be missing, and the program's bytes would follow the machine's fonts.
scripts/ensure-packages.sh --for windows
TANDREL_WINDOWS_QT=$(scripts/windows/build-qt.sh)
export TANDREL_WINDOWS_QT

# Configured afresh when the Qt prefix changed, so a build never mixes two Qts.
if [ -f "$build/CMakeCache.txt" ] &&
    [ "$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$build/CMakeCache.txt")" != "$TANDREL_WINDOWS_QT" ]; then
    rm -rf "$build"
fi
cmake --preset windows >/dev/null
cmake --build --preset windows
echo "$TANDREL_WINDOWS_QT"
