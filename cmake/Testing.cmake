# A test that cannot be set up on this machine (a tool missing when the build was configured)
# still shows up in the results: skipped with its reason, or failed where TANDREL_TESTS_MUST_RUN
# is set when the tests run, as CI does.
function(tandrel_add_test_that_cannot_run name reason)
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} "-DREASON=${reason}" -P ${PROJECT_SOURCE_DIR}/cmake/cannot-run.cmake)
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP: ")
endfunction()

# GoogleTest comes from Debian: packaged for native builds, as its sources for the Windows build,
# for which none is packaged. Without it the build goes on with the tests left out and says so
# here, rather than failing halfway through; `ctest` then finds no tests.
macro(tandrel_find_test_framework)
    if(BUILD_TESTING)
        set(_tandrel_missing_tests "")
        if(CMAKE_CROSSCOMPILING)
            set(TANDREL_GTEST_SOURCE /usr/src/googletest CACHE PATH
                "GoogleTest sources for cross builds")
            if(NOT EXISTS ${TANDREL_GTEST_SOURCE}/CMakeLists.txt)
                set(_tandrel_missing_tests
                    "GoogleTest's sources are not in ${TANDREL_GTEST_SOURCE} (Debian package googletest)")
            endif()
        else()
            find_package(GTest QUIET)
            if(NOT TARGET GTest::gtest_main)
                set(_tandrel_missing_tests
                    "GoogleTest was not found (Debian packages libgtest-dev and libgmock-dev)")
            endif()
        endif()
        if(_tandrel_missing_tests)
            message(WARNING "${_tandrel_missing_tests}: the tests are left out of this build. "
                "Install it and configure again for them (scripts/dev.sh test does both), or "
                "configure with -DBUILD_TESTING=OFF to leave them out without this warning.")
            # Not the cached option: the tests come back by themselves once GoogleTest is there.
            set(BUILD_TESTING OFF)
        endif()
    endif()
endmacro()

include(GoogleTest)

# The properties that tandrel_add_gtest and tandrel_add_qt_test set on every test they register,
# as CMake code for CTest to run once the tests are known: each value in a bracket argument, so a
# list (two labels, two variables) stays one value.
set(_tandrel_test_properties LABELS TIMEOUT ENVIRONMENT ENVIRONMENT_MODIFICATION RESOURCE_LOCK)

# Writes FILE, run by CTest after the file that defines the tests in the variable LIST_VARIABLE,
# to set the properties parsed into arg_<PROPERTY> on each of them.
function(_tandrel_write_test_properties file list_variable)
    set(code "")
    foreach(property IN LISTS _tandrel_test_properties)
        if(DEFINED arg_${property})
            string(APPEND code " ${property} [==[${arg_${property}}]==]")
        endif()
    endforeach()
    file(WRITE ${file} "if(${list_variable})\n"
        "  set_tests_properties(\${${list_variable}} PROPERTIES${code})\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Every test of a GoogleTest program as a CTest test of its own, named Suite.Test as GoogleTest
# names it (Suite.Test/Row for a row of a table of cases, without the row's printed value that
# CMake would add):
#   tandrel_add_gtest(TARGET LABELS label... [TIMEOUT seconds] [TEST_FILTER filter]
#       [ENVIRONMENT var=value...] [ENVIRONMENT_MODIFICATION op...] [RESOURCE_LOCK name...])
# TEST_FILTER takes the tests that match a --gtest_filter, so that one program's tests can be
# registered in parts with different properties. The tests are listed by running the program:
# after each build of it natively, and in the Windows build only when CTest runs, as listing
# runs the program under Wine (the target's CROSSCOMPILING_EMULATOR, or the build's), which the
# build must not need. The bound on listing is for Wine's start on a busy machine.
function(tandrel_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;TEST_FILTER"
        "LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION;RESOURCE_LOCK")
    if(NOT arg_LABELS OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tandrel_add_gtest(${target}): LABELS are needed "
            "(not understood: ${arg_UNPARSED_ARGUMENTS})")
    endif()
    get_property(count TARGET ${target} PROPERTY _TANDREL_GTEST_CALLS)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(TARGET ${target} PROPERTY _TANDREL_GTEST_CALLS ${count})
    set(list_variable ${target}_tests_${count})
    set(filter "")
    if(arg_TEST_FILTER)
        set(filter TEST_FILTER ${arg_TEST_FILTER})
    endif()
    if(CMAKE_CROSSCOMPILING)
        set(mode PRE_TEST)
    else()
        set(mode POST_BUILD)
    endif()
    gtest_discover_tests(${target} ${filter} TEST_LIST ${list_variable} NO_PRETTY_VALUES
        DISCOVERY_MODE ${mode} DISCOVERY_TIMEOUT 60)
    _tandrel_write_test_properties(
        ${CMAKE_CURRENT_BINARY_DIR}/${target}_${count}_properties.cmake ${list_variable})
endfunction()

# Every test function of a Qt Test program as a CTest test of its own, named GROUP.Function with
# the function's first letter made a capital (keyBoxHoldsOneLine: Window.KeyBoxHoldsOneLine):
#   tandrel_add_qt_test(TARGET GROUP group LABELS label... [TIMEOUT seconds]
#       [ENVIRONMENT var=value...] [ENVIRONMENT_MODIFICATION op...] [RESOURCE_LOCK name...])
# Each runs the program with that function's name, so every data row of it and its own
# initTestCase and cleanupTestCase. The functions are listed by the program itself (-functions)
# after each build of it, in ENVIRONMENT, as GoogleTest's are.
function(tandrel_add_qt_test target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "GROUP;TIMEOUT"
        "LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION;RESOURCE_LOCK")
    if(NOT arg_GROUP OR NOT arg_LABELS OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tandrel_add_qt_test(${target}): GROUP and LABELS are needed "
            "(not understood: ${arg_UNPARSED_ARGUMENTS})")
    endif()
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
    set(list_variable ${target}_tests)
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(multi_config)
        set(tests_file ${base}_tests-$<CONFIG>.cmake)
        set(included ${base}_tests-\${CTEST_CONFIGURATION_TYPE}.cmake)
    else()
        set(tests_file ${base}_tests.cmake)
        set(included ${tests_file})
    endif()
    # Listing starts the program; a sanitizer's leak report at its end is no failure to list.
    add_custom_command(TARGET ${target} POST_BUILD
        BYPRODUCTS ${tests_file}
        COMMAND ${CMAKE_COMMAND} -E env ${arg_ENVIRONMENT} ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D GROUP=${arg_GROUP}
                -D LIST_VARIABLE=${list_variable} -D OUTPUT=${tests_file}
                -P ${PROJECT_SOURCE_DIR}/cmake/qt-test-list.cmake
        VERBATIM)
    # A program not built yet is a test that fails, saying so.
    file(WRITE ${base}_include.cmake
        "if(EXISTS \"${included}\")\n"
        "  include(\"${included}\")\n"
        "else()\n"
        "  add_test(${arg_GROUP}.IsBuilt ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
    _tandrel_write_test_properties(${base}_properties.cmake ${list_variable})
endfunction()

# Every case of a Python test file (a tests/harness TestCase) as a CTest test of its own, named as
# the file's runner lists it when the build is configured:
#   tandrel_add_python_tests(FILE LABELS label... TIMEOUT seconds [EXCLUDE regex]
#       [PROPERTIES property value...] [CASES regex property value... [CASES ...]])
# EXCLUDE leaves out the cases whose names match, those that do not apply to this build.
# PROPERTIES are every case's; each CASES gives the cases whose names match its regex properties
# of their own, over those of PROPERTIES (a fixture one case sets up and others need, say).
# Each is run by tests/harness/run.py with the build's settings (tandrel_write_test_settings),
# skipped with exit code 77 when it cannot run here, and stopped by the runner, naming the case,
# 5 s before CTest's TIMEOUT. The names go into the directory property TANDREL_PYTHON_CASES.
# Without Debian's python3 the cases cannot even be listed: the file is then the one test
# GROUP.AllCases that cannot run, GROUP named after the file (screen_reader_test.py: ScreenReader).
function(tandrel_add_python_tests file)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;EXCLUDE" "LABELS;PROPERTIES;CASES")
    if(NOT arg_LABELS OR NOT arg_TIMEOUT)
        message(FATAL_ERROR "tandrel_add_python_tests(${file}): LABELS and TIMEOUT are needed")
    endif()
    get_filename_component(stem ${file} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem "${stem}")
    string(REPLACE "_" ";" words "${stem}")
    set(group "")
    foreach(word IN LISTS words)
        string(SUBSTRING "${word}" 0 1 first)
        string(SUBSTRING "${word}" 1 -1 rest)
        string(TOUPPER "${first}" first)
        string(APPEND group "${first}${rest}")
    endforeach()
    if(NOT TANDREL_SYSTEM_PYTHON3)
        tandrel_add_test_that_cannot_run(${group}.AllCases "/usr/bin/python3 not found")
        set_tests_properties(${group}.AllCases PROPERTIES LABELS "${arg_LABELS}")
        return()
    endif()
    set(runner ${PROJECT_SOURCE_DIR}/tests/harness/run.py)
    file(GLOB harness CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/harness/*.py)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file} ${harness})
    execute_process(COMMAND ${TANDREL_SYSTEM_PYTHON3} -B ${runner} ${file} --list
        OUTPUT_VARIABLE names ERROR_VARIABLE error RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR names STREQUAL "")
        # One broken test file must not stop the build of everything else: it becomes a test
        # that fails, saying why, under the name of its file (GROUP.FileLoads).
        message(WARNING "listing the cases of ${file} failed, so it is the failing test "
            "${group}.FileLoads: ${error}")
        add_test(NAME ${group}.FileLoads
            COMMAND ${TANDREL_SYSTEM_PYTHON3} -B ${runner} ${file} --list)
        set_tests_properties(${group}.FileLoads PROPERTIES LABELS "${arg_LABELS}")
        return()
    endif()
    string(REPLACE "\n" ";" names "${names}")
    if(arg_EXCLUDE)
        list(FILTER names EXCLUDE REGEX "${arg_EXCLUDE}")
    endif()
    math(EXPR inner_timeout "${arg_TIMEOUT} - 5")
    foreach(name IN LISTS names)
        add_test(NAME ${name}
            COMMAND ${TANDREL_SYSTEM_PYTHON3} -B ${runner} --settings ${TANDREL_TEST_SETTINGS}
                --screenshots ${PROJECT_BINARY_DIR}/test-screenshots --timeout ${inner_timeout}
                ${file} ${name})
        set_tests_properties(${name} PROPERTIES
            SKIP_RETURN_CODE 77 TIMEOUT ${arg_TIMEOUT} LABELS "${arg_LABELS}" ${arg_PROPERTIES})
        # The CASES groups, read from the arguments themselves: a group's values may be lists.
        set(state none)
        math(EXPR last "${ARGC} - 1")
        foreach(i RANGE 1 ${last})
            set(token "${ARGV${i}}")
            if(token MATCHES "^(LABELS|TIMEOUT|EXCLUDE|PROPERTIES)$")
                set(state none)
            elseif(token STREQUAL "CASES")
                set(state regex)
            elseif(state STREQUAL "regex")
                set(matches FALSE)
                if(name MATCHES "${token}")
                    set(matches TRUE)
                endif()
                set(state property)
            elseif(state STREQUAL "property")
                set(property "${token}")
                set(state value)
            elseif(state STREQUAL "value")
                if(matches)
                    set_tests_properties(${name} PROPERTIES ${property} "${token}")
                endif()
                set(state property)
            endif()
        endforeach()
    endforeach()
    # What a directory registered this way, for settings that apply to all its Python cases.
    set_property(DIRECTORY APPEND PROPERTY TANDREL_PYTHON_CASES ${names})
endfunction()

# The build's settings that the Python tests read (TestCase.settings), as a JSON object in
# TANDREL_TEST_SETTINGS: tandrel_write_test_settings(KEY VALUE...). Values may hold generator
# expressions, such as $<TARGET_FILE:tandrel>.
function(tandrel_write_test_settings)
    set(json "{")
    set(separator "")
    while(ARGN)
        list(POP_FRONT ARGN key value)
        string(REPLACE "\\" "\\\\" value "${value}")
        string(REPLACE "\"" "\\\"" value "${value}")
        string(APPEND json "${separator}\n  \"${key}\": \"${value}\"")
        set(separator ",")
    endwhile()
    file(GENERATE OUTPUT ${TANDREL_TEST_SETTINGS} CONTENT "${json}\n}\n")
endfunction()
