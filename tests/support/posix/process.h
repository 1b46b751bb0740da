#pragma once

// Runs a program to its end and hands back what it printed, for tests of whole processes; or
// starts one and leaves it running, for tests that watch several at once.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tandrel::test {

struct ProcessResult {
    int exitCode = -1; // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// `env` entries ("NAME=value") are added to, or replace, the test's own environment; a bare
// "NAME" removes that variable.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env = {});

// A started process. It is killed and reaped when the object goes, so a failing test never
// leaves one behind.
class Process {
public:
    // Standard output and error both go to `outputPath`, created or emptied first.
    Process(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& env = {}, const std::string& outputPath = "/dev/null");
    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    ~Process();

    pid_t pid() const { return m_pid; }

    // The exit code once the process has ended within `timeout` (-1 if a signal ended it), or
    // nothing while it still runs. Asking again after the end gives the same answer.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);
    bool running() { return !waitFor(std::chrono::milliseconds(0)); }

    void kill(int signal);

private:
    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
};

} // namespace tandrel::test
