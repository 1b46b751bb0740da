# Prints the build folder that the configure preset PRESET of CMakePresets.json names, relative
# to the checkout, so that the scripts take the folder names from the presets rather than
# spelling them again:
#   cmake -DPRESET=windows -P cmake/preset-dir.cmake      prints build-win64
file(READ ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${presets}" configurePresets ${i} name)
    if(name STREQUAL "${PRESET}")
        string(JSON folder GET "${presets}" configurePresets ${i} binaryDir)
        string(REGEX REPLACE "^\\$\\{sourceDir\\}/" "" folder "${folder}")
        # On standard output, where message() would write to standard error.
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${folder}")
        return()
    endif()
endforeach()
message(FATAL_ERROR "CMakePresets.json has no configure preset '${PRESET}'")
