#!/bin/sh
# Packs the Windows program (scripts/windows/package.sh) and builds the Linux lookup that the
# cases compare with, then runs the Wine cases (tests/wine/) through ctest.
#   scripts/windows/test-under-wine.sh                      every case
#   scripts/windows/test-under-wine.sh [CTEST_OPTION...]    e.g. -R SecondStart, -j4
# Installs what it needs (as root, or with sudo). Screenshots go to the build's dist/, those of
# failed cases to its test-screenshots/.
set -eu
cd "$(dirname "$0")/../.."
scripts/ensure-packages.sh --for wine
scripts/windows/package.sh
scripts/dev.sh configure >/dev/null
cmake --build build --target tandrel-lookup >/dev/null
# Listing the Windows build's tests starts Wine: in a prefix of the build's own.
. scripts/lib/presets.sh
build=$(preset_dir windows)
export WINEPREFIX="$PWD/$build/wine/listing" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
mkdir -p "$build/wine"
exec ctest --test-dir "$build" -L wine --output-on-failure "$@"
