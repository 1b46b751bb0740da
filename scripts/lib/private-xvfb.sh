# shellcheck shell=sh
# Sourced, after checks.sh, by the benchmarks, which time the window on an X server of their own;
# everything else gets its X server from the tests' harness (tests/harness/xvfb_run.py).
#
# start_private_xvfb DIR [XVFB_OPTION...]
#   Starts Xvfb on the lowest free display; the number comes back on fd 3, so parallel runs
#   never clash. Sets `xvfb` (its process id, for the caller to end) and `display` (":N").
#   Returns 1 when no display number came within 5 s.
#   The server never resets (-noreset). By default it resets whenever its last client leaves,
#   and refuses a client that connects meanwhile: a program started twice on it, or a slow one
#   coming up as a quick tool goes, would fail now and then.
start_private_xvfb() {
    _xvfb_dir=$1
    shift
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset "$@" 3>"$_xvfb_dir/display" \
        2>/dev/null &
    # shellcheck disable=SC2034 # for the caller
    xvfb=$!
    wait_until 5 test -s "$_xvfb_dir/display" || return 1
    # shellcheck disable=SC2034 # for the caller
    display=":$(cat "$_xvfb_dir/display")"
}
