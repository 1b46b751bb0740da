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
// Built the way GTEST_SKIP() and GTEST_FAIL() are, with the kind of result chosen when it runs;
// having no if or else of its own, it is safe after a caller's bare `if`.
#define TANDREL_SKIP_TEST(message)                                                                 \
    return ::testing::internal::AssertHelper(::tandrel::test::testsMustRun()                       \
                   ? ::testing::TestPartResult::kFatalFailure                                      \
                   : ::testing::TestPartResult::kSkip,                                             \
               __FILE__, __LINE__, ::tandrel::test::testsMustRun() ? "cannot run here" : "") =     \
               ::testing::Message() << message
