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
function(tandrel_add_python_tests file)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;EXCLUDE" "LABELS;PROPERTIES;CASES")
    if(NOT arg_LABELS OR NOT arg_TIMEOUT)
        message(FATAL_ERROR "tandrel_add_python_tests(${file}): LABELS and TIMEOUT are needed")
    endif()
    set(runner ${PROJECT_SOURCE_DIR}/tests/harness/run.py)
    file(GLOB harness CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/harness/*.py)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file} ${harness})
    execute_process(COMMAND ${TANDREL_SYSTEM_PYTHON3} -B ${runner} ${file} --list
        OUTPUT_VARIABLE names ERROR_VARIABLE error RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR names STREQUAL "")
        # One broken test file must not stop the build of everything else: it becomes a test
        # that fails, saying why, under the name of its file (screen_reader_test.py:
        # ScreenReader.FileLoads).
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
