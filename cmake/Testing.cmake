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
