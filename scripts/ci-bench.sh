#!/bin/sh
# CI: runs each benchmark once, briefly, so that the scripts and programs keep working. The
# figures are printed for the log and never judged: a shared CI machine is no place for them
# (docs/PERFORMANCE.md has measured ones and how to repeat them).
set -eu
cd "$(dirname "$0")/.."
build=${TANDREL_BUILD_DIR:-build}

# Only the start-up watcher needs more than the tests do: the X Damage headers.
missing=
for p in xvfb xauth libxdamage-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

bench/startup.sh --runs 2 --build "$build"
bench/query_latency.sh --runs 3 --build "$build"
cmake --build "$build" --target search_bench -- -j2 >/dev/null
"$build/bin/search_bench" --benchmark_min_time=0.01
