# A test that cannot be set up on this machine (a tool missing when the build was configured)
# still shows up in the results: skipped with its reason, or failed where TANDREL_TESTS_MUST_RUN
# is set when the tests run, as CI does.
function(tandrel_add_test_that_cannot_run name reason)
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} "-DREASON=${reason}" -P ${PROJECT_SOURCE_DIR}/cmake/cannot-run.cmake)
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP: ")
endfunction()
