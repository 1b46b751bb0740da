# Run by a test that cannot run here; see tandrel_add_test_that_cannot_run() in Testing.cmake.
cmake_minimum_required(VERSION 3.25)
if("$ENV{TANDREL_TESTS_MUST_RUN}")
    message(FATAL_ERROR "cannot run here: ${REASON}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "SKIP: ${REASON}")
