# shellcheck shell=sh
# Sourced by the scripts that need what a build folder was configured with.
#
# build_setting BUILD NAME
#   Prints NAME (TANDREL_RELEASE, TANDREL_VERSION, TANDREL_PRODUCT_WORD, ...) as the configure
#   step wrote it into BUILD/tandrel-settings.txt (from cmake/tandrel-settings.txt.in). Returns 1,
#   saying why, when BUILD is not configured or holds no such setting, so that
#   `x=$(build_setting ...)` stops a `set -e` script there.
build_setting() {
    _settings=$1/tandrel-settings.txt
    if [ ! -f "$_settings" ]; then
        echo "$0: $1 is not configured: no $_settings" >&2
        return 1
    fi
    _value=$(sed -n "s/^$2=//p" "$_settings")
    if [ -z "$_value" ]; then
        echo "$0: no $2 in $_settings" >&2
        return 1
    fi
    printf '%s\n' "$_value"
}
