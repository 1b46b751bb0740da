#include "process.h"

#include "wait.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tandrel::test {
namespace {

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& x : extra)
            replaced = replaced || x.starts_with(name) || x + '=' == name;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& x : extra) {
        if (x.find('=') != std::string::npos)
            env.push_back(x);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env, const posix_spawn_file_actions_t* actions)
{
    std::vector<std::string> argStrings { program };
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    auto envStrings = mergedEnvironment(env);
    auto argv = pointers(argStrings);
    auto envp = pointers(envStrings);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), actions, nullptr, argv.data(), envp.data());
    if (rc != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    return pid;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);

    pid_t pid = 0;
    try {
        pid = spawn(program, args, env, &actions);
    } catch (...) {
        posix_spawn_file_actions_destroy(&actions);
        for (int fd : { outPipe[0], outPipe[1], errPipe[0], errPipe[1] })
            close(fd);
        throw;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);

    // Both pipes are drained together so a chatty child cannot block on a full one.
    ProcessResult result;
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    std::string* sinks[2] = { &result.out, &result.err };
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = exitCodeOf(status);
    return result;
}

Process::Process(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env, const std::string& outputPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    try {
        m_pid = spawn(program, args, env, &actions);
    } catch (...) {
        posix_spawn_file_actions_destroy(&actions);
        throw;
    }
    posix_spawn_file_actions_destroy(&actions);
}

Process::Process(Process&& other) noexcept
    : m_pid(other.m_pid)
    , m_exitCode(other.m_exitCode)
{
    other.m_pid = -1;
}

Process::~Process()
{
    if (m_pid > 0 && !m_exitCode) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> Process::waitFor(std::chrono::milliseconds timeout)
{
    tandrel::test::waitUntil(
        [&] {
            int status = 0;
            if (!m_exitCode && m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_exitCode = exitCodeOf(status);
            return m_exitCode || m_pid <= 0;
        },
        timeout);
    return m_exitCode;
}

void Process::kill(int signal)
{
    if (m_pid > 0 && !m_exitCode)
        ::kill(m_pid, signal);
}

} // namespace tandrel::test
