#pragma once

// A test that cannot run where it was started ends with a one-line reason. On a developer's
// machine that is a skip; where TANDREL_TESTS_MUST_RUN is set (CI sets it) it is a failure, so a
// machine that lacks a tool, a display, a bus or root cannot pass by running less.

#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

namespace tandrel::test {

inline bool testsMustRun()
{
    const char* value = std::getenv("TANDREL_TESTS_MUST_RUN");
    return value && *value && std::string_view(value) != "0";
}

} // namespace tandrel::test

// Ends the test. `message` is everything that goes after `<<`, e.g. "needs root, uid " << uid.
#define TANDREL_CANNOT_RUN(message)                                                                \
    do {                                                                                           \
        if (::tandrel::test::testsMustRun())                                                       \
            GTEST_FAIL() << "cannot run here: " << message;                                        \
        GTEST_SKIP() << message;                                                                   \
    } while (false)
