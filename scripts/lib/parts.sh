# shellcheck shell=sh
# Sourced by a CI step made of parts that each run whatever the ones before gave, as the steps of
# .ci/run do, so that one run tells all it can:
#   part NAME COMMAND [ARG...]   runs COMMAND, and notes whether it passed and how long it took
#   parts_summary                prints a table of the parts; fails when any part failed
_parts_table=
_parts_failed=0
part() {
    _part_name=$1
    shift
    echo "part: ---- $_part_name: $*"
    _part_start=$(date +%s)
    _part_status=0
    "$@" || _part_status=$?
    if [ "$_part_status" -eq 0 ]; then
        _part_result=passed
    else
        _part_result="FAILED ($_part_status)"
        _parts_failed=$((_parts_failed + 1))
    fi
    _part_line=$(printf 'part: %-22s %-12s %6s s' "$_part_name" "$_part_result" "$(($(date +%s) - _part_start))")
    echo "$_part_line"
    _parts_table="$_parts_table$_part_line
"
}
parts_summary() {
    printf '%s' "$_parts_table"
    echo "part: $_parts_failed failed"
    [ "$_parts_failed" -eq 0 ]
}
