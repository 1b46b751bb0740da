# shellcheck shell=sh
# preset_dir PRESET
#   Prints the build folder of CMakePresets.json's configure preset PRESET, relative to the
#   checkout (build-win64 for windows), for scripts run from the checkout's top. CMake reads the
#   presets, so it is installed first where it is missing.
preset_dir() {
    command -v cmake >/dev/null || scripts/ensure-packages.sh --for presets >&2
    cmake -DPRESET="$1" -P cmake/preset-dir.cmake
}
