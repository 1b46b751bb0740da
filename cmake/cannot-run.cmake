# Run by a test that cannot run here; see tandrel_add_test_that_cannot_run() in Testing.cmake.
cmake_minimum_required(VERSION 3.25)
# Set and neither empty nor 0, as the C++ and Python tests read it; CMake's own if() would also
# take OFF, NO or FALSE as unset.
if(NOT "$ENV{TANDREL_TESTS_MUST_RUN}" STREQUAL "" AND NOT "$ENV{TANDREL_TESTS_MUST_RUN}" STREQUAL "0")
    message(FATAL_ERROR "cannot run here: ${REASON}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "SKIP: ${REASON}")
