#!/bin/sh
# Click-to-painted query latency of the window, on a private Xvfb (xcb) and offscreen; the
# figures come from bench/figures.py.
#   bench/query_latency.sh [--runs N] [--build DIR]
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/checks.sh
. scripts/lib/private-xvfb.sh

runs=30
build=build
usage() { echo "usage: $0 [--runs N] [--build DIR]" >&2; exit 2; }
while [ $# -gt 0 ]; do
    case $1 in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    *) usage ;;
    esac
done
case $runs in '' | *[!0-9]* | 0) echo "query_latency: --runs wants a positive number" >&2; exit 2 ;; esac

scripts/ensure-packages.sh --for bench
[ -f "$build/CMakeCache.txt" ] || cmake --preset release -B "$build"
cmake --build "$build" --target query_latency -- -j2 >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-latency.XXXXXX")
cleanup() {
    if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT HUP INT TERM

start_private_xvfb "$tmp" || { echo "query_latency: Xvfb did not start" >&2; exit 1; }

mkdir -m 0700 "$tmp/run"
export XDG_RUNTIME_DIR="$tmp/run"
# Into a file first: a pipe would hide the program's failure behind the figures' success.
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bin/query_latency" --runs "$runs" >"$tmp/xcb"
python3 bench/figures.py latency <"$tmp/xcb"
echo
QT_QPA_PLATFORM=offscreen "$build/bin/query_latency" --runs "$runs" >"$tmp/offscreen"
python3 bench/figures.py latency <"$tmp/offscreen"
