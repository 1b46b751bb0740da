// One running copy, seen from outside: the real program started as a user or a launcher would,
// each test in log-on sessions of its own (XDG_SESSION_ID) with a private runtime directory, and
// the offscreen platform, so no display is needed. What counts is what another process can
// observe: exit codes, output, which file the running copy holds open, and what is left on disk.

#include "cannot_run.h"
#include "case_name.h"
#include "process.h"
#include "wait.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tandrel::test::Process;

// Only a guard against hangs: a quiet exit takes milliseconds.
constexpr auto kGuard = 20s;
constexpr uid_t kNobody = 65534;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lock file a process holds open, found through /proc; empty when it holds none (yet).
std::string lockFileOf(pid_t pid)
{
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const auto target = fs::read_symlink(fd.path(), ec);
        if (!ec && target.filename().string().starts_with("Tandrel"))
            return target.string();
    }
    return {};
}

// Waits until `p` holds its claim; empty if it ended or took longer than the guard.
std::string waitForClaim(Process& p)
{
    std::string lock;
    tandrel::test::waitUntil(
        [&] { return !(lock = lockFileOf(p.pid())).empty() || !p.running(); }, kGuard);
    return lock;
}

// Everything under `dir` as lstat sees it, contents and link targets included, so a test can
// tell whether anything was created, changed or followed.
std::string snapshot(const fs::path& dir)
{
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::ostringstream line;
        line << fs::relative(e.path(), dir).string() << " mode=" << std::oct << st.st_mode
             << std::dec << " uid=" << st.st_uid << " size=" << st.st_size;
        if (S_ISLNK(st.st_mode))
            line << " -> " << fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode))
            line << " '" << readFile(e.path()) << "'";
        entries.push_back(line.str());
    }
    std::ranges::sort(entries);
    std::string all;
    for (const auto& e : entries)
        all += e + '\n';
    return all;
}

// Where the program keeps its claims: the user's runtime directory where logind made one, else
// the private directory under /tmp.
fs::path claimDir()
{
    const fs::path runtime = "/run/user/" + std::to_string(::geteuid());
    struct stat st {};
    if (::stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return runtime;
    return "/tmp/tandrel-" + std::to_string(::geteuid());
}

// Two log-on sessions of this test, none known, or a name that is no session's.
enum class Session { A, B, None, Unusable };
// $XDG_RUNTIME_DIR: the test's private directory, another one, or unset.
enum class RuntimeDir { Own, Another, Unset };

class Instance : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tandrel-instance.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        run = scratch / "run";
        otherRun = scratch / "run2";
        home = scratch / "home";
        fs::create_directory(run);
        fs::create_directory(otherRun);
        fs::create_directory(home);
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
        fs::permissions(otherRun, fs::perms::owner_all, fs::perm_options::replace);
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(scratch, ec);
        // The sessions are this test's alone, and every copy has been reaped by now.
        for (int n = 0; n < 2; ++n)
            fs::remove(lockPath(n), ec);
    }

    // Log-on session `n` of this test: a name no test running beside it and no real session
    // uses. Tests of one process run in turn, and each removes its lock files at the end.
    static std::string session(int n = 0)
    {
        return "instancetest" + std::to_string(::getpid()) + "s" + std::to_string(n);
    }
    static fs::path lockPath(int n) { return claimDir() / ("Tandrel-session-" + session(n)); }

    std::vector<std::string> env() const { return env(Session::A, RuntimeDir::Own); }
    std::vector<std::string> env(Session which, RuntimeDir runtimeDir) const
    {
        std::vector<std::string> e { "QT_QPA_PLATFORM=offscreen" };
        switch (runtimeDir) {
        case RuntimeDir::Own:
            e.push_back("XDG_RUNTIME_DIR=" + run.string());
            break;
        case RuntimeDir::Another:
            e.push_back("XDG_RUNTIME_DIR=" + otherRun.string());
            break;
        case RuntimeDir::Unset:
            e.push_back("XDG_RUNTIME_DIR");
            break;
        }
        switch (which) {
        case Session::A:
        case Session::B:
            e.push_back("XDG_SESSION_ID=" + session(which == Session::A ? 0 : 1));
            break;
        case Session::None:
            e.push_back("XDG_SESSION_ID");
            break;
        case Session::Unusable:
            e.push_back("XDG_SESSION_ID=../" + session());
            break;
        }
        return e;
    }

    Process start(const std::vector<std::string>& environment, const std::string& name)
    {
        return Process(TANDREL_BIN, {}, environment, (scratch / name).string());
    }
    Process start(const std::string& name = "first.out") { return start(env(), name); }
    Process startWithArguments(const std::vector<std::string>& args, const std::string& name)
    {
        return Process(TANDREL_BIN, args, env(), (scratch / name).string());
    }

    static std::string lockPath() { return lockPath(0).string(); }

    fs::path scratch; // output of the started copies
    fs::path run; // their runtime directory
    fs::path otherRun; // another one, as another login of the same session might set
    fs::path home; // the user's own files, which must stay as they are
};

TEST_F(Instance, SecondStartEndsAtOnceAndQuietlyWhileTheFirstRuns)
{
    Process first = start();
    ASSERT_EQ(waitForClaim(first), lockPath());

    const auto began = std::chrono::steady_clock::now();
    Process second = start("second.out");
    EXPECT_EQ(second.waitFor(kGuard), 0);
    const auto took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began);
    std::printf("second start ended after %.0f ms\n", took.count());
    EXPECT_EQ(readFile(scratch / "second.out"), "");

    EXPECT_TRUE(first.running());
    EXPECT_EQ(lockFileOf(first.pid()), lockPath());
}

TEST_F(Instance, ArgumentsAreIgnored)
{
    // Were Qt shown these, it would load a style sheet from a file and abort for want of the
    // named platform plugin.
    const auto sheet = home / "evil.qss";
    std::ofstream(sheet) << "* { color: red; }";
    Process p = startWithArguments(
        { "-platform", "no-such-platform", "-stylesheet", sheet.string(), "苹果" }, "args.out");
    ASSERT_EQ(waitForClaim(p), lockPath());
    EXPECT_FALSE(p.waitFor(1500ms)) << readFile(scratch / "args.out");
}

TEST_F(Instance, KilledCopyLeavesNoClaimBehind)
{
    {
        Process first = start();
        ASSERT_EQ(waitForClaim(first), lockPath());
        first.kill(SIGKILL);
        ASSERT_EQ(first.waitFor(kGuard), -1);
    }
    Process next = start("next.out");
    ASSERT_EQ(waitForClaim(next), lockPath());
    EXPECT_FALSE(next.waitFor(500ms))
        << "the new copy should keep running; it printed: " << readFile(scratch / "next.out");
}

TEST_F(Instance, TwentySimultaneousStartsLeaveExactlyOneRunning)
{
    constexpr int kStarts = 20;
    std::vector<Process> copies;
    std::vector<std::chrono::steady_clock::time_point> startedAt;
    // All in one session, whatever their runtime directory says.
    constexpr RuntimeDir kRuntimeDirs[] = { RuntimeDir::Own, RuntimeDir::Unset,
        RuntimeDir::Another };
    for (int i = 0; i < kStarts; ++i) {
        startedAt.push_back(std::chrono::steady_clock::now());
        copies.push_back(
            start(env(Session::A, kRuntimeDirs[i % 3]), "copy" + std::to_string(i) + ".out"));
    }

    std::vector<std::optional<double>> exitMs(kStarts);
    auto stillRunning = [&] { return std::ranges::count_if(exitMs, [](auto& t) { return !t; }); };
    // Each copy's end is noted as it comes, for the slowest refusal below.
    tandrel::test::waitUntil(
        [&] {
            for (int i = 0; i < kStarts; ++i) {
                if (!exitMs[i] && copies[i].waitFor(0ms)) {
                    exitMs[i] = std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - startedAt[i])
                                    .count();
                }
            }
            return stillRunning() <= 1;
        },
        kGuard, 1ms);

    ASSERT_EQ(stillRunning(), 1) << "exactly one copy still running";
    double slowest = 0;
    for (int i = 0; i < kStarts; ++i) {
        if (exitMs[i]) {
            EXPECT_EQ(copies[i].waitFor(0ms), 0) << "copy " << i;
            EXPECT_EQ(readFile(scratch / ("copy" + std::to_string(i) + ".out")), "")
                << "copy " << i;
            slowest = std::max(slowest, *exitMs[i]);
        }
    }
    std::printf("slowest of %d quiet exits: %.0f ms\n", kStarts - 1, slowest);

    const auto survivor = std::ranges::find_if(exitMs, [](auto& t) { return !t; }) - exitMs.begin();
    EXPECT_EQ(waitForClaim(copies[survivor]), lockPath());
    EXPECT_FALSE(copies[survivor].waitFor(300ms))
        << "the one copy keeps running; it printed: "
        << readFile(scratch / ("copy" + std::to_string(survivor) + ".out"));
}

// --- Two starts: one copy per log-on session, whatever $XDG_RUNTIME_DIR says ---

struct Start {
    Session session;
    RuntimeDir runtimeDir;
};

struct TwoStartsCase {
    const char* what;
    Start first, second;
    bool bothRun; // else the second ends quietly
};

void PrintTo(const TwoStartsCase& c, std::ostream* out) { *out << c.what; }

const TwoStartsCase kTwoStartsInSessions[] = {
    { "one session, the second without a runtime directory", { Session::A, RuntimeDir::Own },
        { Session::A, RuntimeDir::Unset }, false },
    { "one session, the first without a runtime directory", { Session::A, RuntimeDir::Unset },
        { Session::A, RuntimeDir::Own }, false },
    { "one session, two runtime directories", { Session::A, RuntimeDir::Own },
        { Session::A, RuntimeDir::Another }, false },
    { "two sessions", { Session::A, RuntimeDir::Own }, { Session::B, RuntimeDir::Own }, true },
    { "two sessions without a runtime directory", { Session::A, RuntimeDir::Unset },
        { Session::B, RuntimeDir::Unset }, true },
    { "a session, then none", { Session::A, RuntimeDir::Own }, { Session::None, RuntimeDir::Own },
        true },
};
const TwoStartsCase kTwoStartsPerUser[] = {
    { "no session, the second without a runtime directory", { Session::None, RuntimeDir::Own },
        { Session::None, RuntimeDir::Unset }, false },
    { "an unusable session name counts as none", { Session::Unusable, RuntimeDir::Own },
        { Session::None, RuntimeDir::Another }, false },
};

// The per-user lock file is shared by every copy this user starts outside a session, so a copy
// started elsewhere on the machine may already hold it. (The cases that use it take turns within
// one test run; see CMakeLists.txt.)
bool claimHeldElsewhere(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

class TwoStarts : public Instance, public testing::WithParamInterface<TwoStartsCase> {
protected:
    static std::string lockOf(Session s)
    {
        switch (s) {
        case Session::A:
        case Session::B:
            return (claimDir() / ("Tandrel-session-" + session(s == Session::A ? 0 : 1))).string();
        case Session::None:
        case Session::Unusable:
            break;
        }
        return (claimDir() / "Tandrel").string();
    }
};

TEST_P(TwoStarts, OneCopyPerSession)
{
    const TwoStartsCase& c = GetParam();
    for (const Start& s : { c.first, c.second }) {
        if (lockOf(s.session) == lockOf(Session::None) && claimHeldElsewhere(lockOf(Session::None)))
            TANDREL_CANNOT_RUN("another copy holds " << lockOf(Session::None));
    }

    Process first = start(env(c.first.session, c.first.runtimeDir), "first.out");
    ASSERT_NE(waitForClaim(first), "") << "the first copy runs";
    Process second = start(env(c.second.session, c.second.runtimeDir), "second.out");
    if (c.bothRun) {
        EXPECT_NE(waitForClaim(second), "");
        EXPECT_FALSE(second.waitFor(300ms)) << "the second copy should keep running; it printed: "
                                            << readFile(scratch / "second.out");
        EXPECT_EQ(lockFileOf(second.pid()), lockOf(c.second.session));
    } else {
        EXPECT_EQ(second.waitFor(kGuard), 0);
        EXPECT_EQ(readFile(scratch / "second.out"), "");
    }
    EXPECT_TRUE(first.running());
    EXPECT_EQ(lockFileOf(first.pid()), lockOf(c.first.session));
    EXPECT_TRUE(fs::is_empty(run)) << "nothing is made in $XDG_RUNTIME_DIR";
}

INSTANTIATE_TEST_SUITE_P(
    InSessions, TwoStarts, testing::ValuesIn(kTwoStartsInSessions), tandrel::test::CaseName());
INSTANTIATE_TEST_SUITE_P(
    SharedFallback, TwoStarts, testing::ValuesIn(kTwoStartsPerUser), tandrel::test::CaseName());

// What is found where the claim would be made, or in $XDG_RUNTIME_DIR, which plays no part.
enum class Expect {
    QuietExit, // ends at once with code 0 and no output
    Runs, // runs, holding its claim where it always does
};

struct Planted {
    const char* what;
    std::function<void(const fs::path& lock, const fs::path& run, const fs::path& home)> plant;
    bool unsetRuntimeDir;
    bool needsRoot;
    Expect expect;
};

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

const Planted kPlanted[] = {
    { "a symlink to the user's file",
        [](const fs::path& lock, const fs::path&, const fs::path& home) {
            writeFile(home / "precious", "keep me\n");
            fs::create_symlink(home / "precious", lock);
        },
        false, false, Expect::QuietExit },
    { "a dangling symlink",
        [](const fs::path& lock, const fs::path&, const fs::path& home) {
            fs::create_symlink(home / "not-there", lock);
        },
        false, false, Expect::QuietExit },
    { "a FIFO",
        [](const fs::path& lock, const fs::path&, const fs::path&) {
            ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        },
        false, false, Expect::QuietExit },
    { "a directory",
        [](const fs::path& lock, const fs::path&, const fs::path&) { fs::create_directory(lock); },
        false, false, Expect::QuietExit },
    { "a runtime directory open to everyone",
        [](const fs::path&, const fs::path& run, const fs::path&) {
            fs::permissions(run, fs::perms::all, fs::perm_options::replace);
        },
        false, false, Expect::Runs },
    { "a runtime directory of another user",
        [](const fs::path&, const fs::path& run, const fs::path&) {
            ASSERT_EQ(::chown(run.c_str(), kNobody, kNobody), 0);
        },
        false, true, Expect::Runs },
    { "no runtime directory set", [](const fs::path&, const fs::path&, const fs::path&) {}, true,
        false, Expect::Runs },
};

void PrintTo(const Planted& c, std::ostream* out) { *out << c.what; }

class PlantedThings : public Instance, public testing::WithParamInterface<Planted> {};

// lstat's view of one entry, with its contents or link target.
std::string describe(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "absent";
    std::ostringstream line;
    line << "mode=" << std::oct << st.st_mode << std::dec << " uid=" << st.st_uid
         << " size=" << st.st_size << " inode=" << st.st_ino;
    if (S_ISLNK(st.st_mode))
        line << " -> " << fs::read_symlink(path).string();
    return line.str();
}

TEST_P(PlantedThings, EndQuietlyOrRunAndTouchNothing)
{
    const Planted& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        TANDREL_CANNOT_RUN("needs root to hand a directory to uid " << kNobody);
    // The program makes it when it is missing; here the plant needs it first.
    ::mkdir(claimDir().c_str(), 0700);

    c.plant(lockPath(), run, home);
    const std::string before = snapshot(run) + snapshot(home);
    const std::string lockBefore = describe(lockPath());
    auto environment = env();
    if (c.unsetRuntimeDir)
        environment[1] = "XDG_RUNTIME_DIR";
    Process p = start(environment, "copy.out");

    if (c.expect == Expect::QuietExit) {
        EXPECT_EQ(p.waitFor(kGuard), 0);
    } else {
        EXPECT_EQ(waitForClaim(p), lockPath());
        EXPECT_TRUE(p.running());
    }
    p.kill(SIGKILL);
    p.waitFor(kGuard);
    EXPECT_EQ(snapshot(run) + snapshot(home), before);
    if (c.expect == Expect::QuietExit) {
        EXPECT_EQ(describe(lockPath()), lockBefore);
        EXPECT_EQ(readFile(scratch / "copy.out"), "");
    }
}

std::vector<Planted> planted(Expect expect)
{
    std::vector<Planted> cases;
    std::ranges::copy_if(kPlanted, std::back_inserter(cases),
        [expect](const Planted& c) { return c.expect == expect; });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(QuietExit, PlantedThings, testing::ValuesIn(planted(Expect::QuietExit)),
    tandrel::test::CaseName());
INSTANTIATE_TEST_SUITE_P(
    Runs, PlantedThings, testing::ValuesIn(planted(Expect::Runs)), tandrel::test::CaseName());

} // namespace
