#!/bin/sh
# Differential fuzzing of the search for a bounded time (libFuzzer, with ASan and UBSan): a
# crash, a sanitizer report or a disagreement with the plain search fails the run, and the input
# that caused it is kept under build-fuzz/artifacts/. The fuzzer is the fuzz preset's build, in
# build-fuzz/: everything it links is instrumented for coverage and checked by the sanitizers.
#   scripts/ci-fuzz.sh [SECONDS]
# Installs what it needs: clang (Debian's clang ships libFuzzer, its run-time the sanitizers)
# and what scripts/dev.sh installs for the configure step. The seed corpus in tests/fuzz/corpus/ is UTF-16LE
# text, one key a file; the run works on a copy so the committed seeds stay as they are.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
scripts/dev.sh packages >/dev/null
scripts/ensure-packages.sh --for fuzz >/dev/null

command -v clang++ >/dev/null || { echo "ci-fuzz: clang++ is needed (Debian package clang)" >&2; exit 1; }
mkdir -p "$out/artifacts"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

corpus=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-fuzz.XXXXXX")
trap 'rm -rf "$corpus"' EXIT HUP INT TERM
cp tests/fuzz/corpus/* "$corpus/"

# Keys up to 100,000 code units, longer than the table itself.
status=0
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$out/bin/search_fuzz" -max_total_time="$seconds" -max_len=200000 -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$corpus" >"$out/fuzz.log" 2>&1 || status=$?
tail -n 25 "$out/fuzz.log"
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/fuzz.log")
echo "ci-fuzz: ${runs:-?} keys in ${seconds} s, ${rate:-?} a second; exit status $status"
exit "$status"
