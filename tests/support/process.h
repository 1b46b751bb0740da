#pragma once

// Runs a program to its end and hands back what it printed, for tests of whole processes.

#include <string>
#include <vector>

namespace tandrel::test {

struct ProcessResult {
    int exitCode = -1; // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// `env` entries ("NAME=value") are added to, or replace, the test's own environment.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env = {});

} // namespace tandrel::test
