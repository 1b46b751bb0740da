#pragma once

// The name GoogleTest gives each row of a table of cases: the row's `name`, or, for rows that
// only describe themselves in `what`, that text with every character that cannot be in a test's
// name made '_'.

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace tandrel::test {

// Passed as INSTANTIATE_TEST_SUITE_P's last argument: CaseName().
struct CaseName {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        if constexpr (requires { info.param.name; }) {
            return std::string(info.param.name);
        } else {
            std::string name;
            for (const char* p = info.param.what; *p; ++p)
                name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
            return name;
        }
    }
};

} // namespace tandrel::test
