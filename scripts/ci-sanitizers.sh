#!/bin/sh
# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# directory of its own (build-asan), window tests included (offscreen). Any sanitizer report
# fails the run: memory errors and undefined behaviour stop the test at once, and a leak from our
# code fails it at exit. Leaks inside system libraries are suppressed in
# tests/sanitizers/lsan.supp, each with its reason.
#   scripts/ci-sanitizers.sh
# Installs what it needs (what scripts/dev.sh installs); the release build is not touched.
set -eu
cd "$(dirname "$0")/.."
scripts/dev.sh packages >/dev/null
build="build-asan"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

start=$(date +%s)
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DTANDREL_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
cmake --build "$build" -j2
built=$(date +%s)

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
ctest --test-dir "$build" --output-on-failure
echo "ci-sanitizers: build $((built - start)) s, tests $(($(date +%s) - built)) s"
