#!/bin/sh
# CI: runs each benchmark once, briefly, so that the scripts and programs keep working. The
# figures are printed for the log and never judged: a shared CI machine is no place for them
# (docs/PERFORMANCE.md has measured ones and how to repeat them).
set -eu
# The window starts in the benchmarks as on a desktop: a UTF-8 locale and a session bus.
# shellcheck source=scripts/lib/desktop-session.sh
. "$(dirname "$0")/lib/desktop-session.sh"
enter_desktop_session "$0" "$@"
cd "$(dirname "$0")/.."
build=build

# What the build needs, and for the start-up watcher the X Damage headers too.
scripts/dev.sh packages >/dev/null
scripts/ensure-packages.sh --for bench

bench/startup.sh --runs 2 --build "$build"
# Under a window manager that answers the frame-extent request after the window is up.
bench/startup.sh --runs 1 --wm 300 --build "$build"
bench/startup.sh --cold --runs 1 --build "$build"
bench/query_latency.sh --runs 3 --build "$build"
cmake --build "$build" --target search_bench -- -j2 >/dev/null
"$build/bin/search_bench" --benchmark_min_time=0.01
