# shellcheck shell=sh
# Sourced by the benchmarks and scripts/lib/private-xvfb.sh: how one waits for something with a
# bound.

# wait_until SECONDS COMMAND [ARG...]
#   Runs COMMAND in this shell (so a function may set variables) every 50 ms until it succeeds,
#   then returns 0; returns 1 once SECONDS (whole seconds) have passed without that. COMMAND's
#   output is the caller's to redirect.
wait_until() {
    _wait_end=$(($(date +%s%N) / 1000000 + $1 * 1000))
    shift
    until "$@"; do
        [ "$(($(date +%s%N) / 1000000))" -lt "$_wait_end" ] || return 1
        sleep 0.05
    done
}
