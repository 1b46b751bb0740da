# shellcheck shell=sh
# Sourced by every shell test and script that checks the program: how one says it cannot run
# here, and how one waits for something with a bound.

# cannot_run REASON
#   Ends a test that cannot run on this machine (a tool, a display or a bus missing): exit 77,
#   which CTest reports as skipped, or exit 1 where TANDREL_TESTS_MUST_RUN is set, as CI sets it,
#   so that a machine cannot pass by running less.
cannot_run() {
    if [ -n "${TANDREL_TESTS_MUST_RUN:-}" ] && [ "$TANDREL_TESTS_MUST_RUN" != 0 ]; then
        echo "FAIL: cannot run here: $1"
        exit 1
    fi
    echo "SKIP: $1"
    exit 77
}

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
