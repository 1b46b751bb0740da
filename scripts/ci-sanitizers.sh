#!/bin/sh
# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# directory of its own (the asan preset, build-asan/), window tests included (offscreen). The
# sanitizers' options are the asan test preset's. Any sanitizer report
# fails the run: memory errors and undefined behaviour stop the test at once, and a leak from our
# code fails it at exit. Leaks inside system libraries are suppressed in
# tests/sanitizers/lsan.supp, each with its reason.
#   scripts/ci-sanitizers.sh
# Installs what it needs (what scripts/dev.sh installs); the release build is not touched.
set -eu
cd "$(dirname "$0")/.."
scripts/dev.sh packages >/dev/null

start=$(date +%s)
cmake --preset asan >/dev/null
cmake --build --preset asan
built=$(date +%s)
ctest --preset asan
echo "ci-sanitizers: build $((built - start)) s, tests $(($(date +%s) - built)) s"
