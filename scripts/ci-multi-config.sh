#!/bin/sh
# CI: the window, the command-line tool and the tests also build with a multi-configuration
# generator (Ninja Multi-Config here, as Visual Studio is on Windows; the multi-config preset, in
# build-multi/), Release only, so a path that only one generator's layout has cannot creep back
# in. The built tool answers a query, and the tests that run fastest, with a Python case that reads
# the build's settings per configuration among them, pass there; the test step runs them all.
#   scripts/ci-multi-config.sh
# Installs what it needs: what scripts/dev.sh installs.
set -eu
cd "$(dirname "$0")/.."
scripts/dev.sh packages >/dev/null
build="build-multi"

start=$(date +%s)
cmake --preset multi-config >/dev/null
cmake --build --preset multi-config
lines=$("$build/bin/Release/tandrel-lookup" 苹果 | wc -l)
[ "$lines" -eq 17 ] || { echo "ci-multi-config: tandrel-lookup 苹果 printed $lines lines, not 17" >&2; exit 1; }
[ -x "$build/bin/Release/tandrel" ] || { echo "ci-multi-config: no tandrel built" >&2; exit 1; }
echo "ci-multi-config: window, tool and tests built in $(($(date +%s) - start)) s"
ctest --preset multi-config -L 'core|platform|package|a11y'
echo "ci-multi-config: built and tested in $(($(date +%s) - start)) s"
