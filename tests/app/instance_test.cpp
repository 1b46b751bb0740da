// One running copy, seen from outside: the real program started as a user or a launcher would,
// with a private runtime directory for each test and the offscreen platform, so no display is
// needed. What counts is what another process can observe: exit codes, output, which file the
// running copy holds open, and what is left on disk.

#include "cannot_run.h"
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
        if (!ec && target.filename() == "Tandrel")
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
        struct stat st { };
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

class Instance : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tandrel-instance.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        run = scratch / "run";
        home = scratch / "home";
        fs::create_directory(run);
        fs::create_directory(home);
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }

    std::vector<std::string> env() const
    {
        return { "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + run.string() };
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

    std::string lockPath() const { return (run / "Tandrel").string(); }

    fs::path scratch; // output of the started copies
    fs::path run; // their runtime directory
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
    for (int i = 0; i < kStarts; ++i) {
        startedAt.push_back(std::chrono::steady_clock::now());
        copies.push_back(start(env(), "copy" + std::to_string(i) + ".out"));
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

// What is found where the claim would be made.
enum class Expect {
    QuietExit, // ends at once with code 0 and no output
    Fallback, // runs, holding its claim in the private directory under /tmp
};

struct Planted {
    const char* what;
    std::function<void(const fs::path& run, const fs::path& home)> plant;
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
        [](const fs::path& run, const fs::path& home) {
            writeFile(home / "precious", "keep me\n");
            fs::create_symlink(home / "precious", run / "Tandrel");
        },
        false, false, Expect::QuietExit },
    { "a dangling symlink",
        [](const fs::path& run, const fs::path& home) {
            fs::create_symlink(home / "not-there", run / "Tandrel");
        },
        false, false, Expect::QuietExit },
    { "a FIFO",
        [](const fs::path& run, const fs::path&) {
            ASSERT_EQ(::mkfifo((run / "Tandrel").c_str(), 0600), 0);
        },
        false, false, Expect::QuietExit },
    { "a directory",
        [](const fs::path& run, const fs::path&) { fs::create_directory(run / "Tandrel"); }, false,
        false, Expect::QuietExit },
    { "a runtime directory open to everyone",
        [](const fs::path& run, const fs::path&) {
            fs::permissions(run, fs::perms::all, fs::perm_options::replace);
        },
        false, false, Expect::Fallback },
    { "a runtime directory of another user",
        [](const fs::path& run, const fs::path&) {
            ASSERT_EQ(::chown(run.c_str(), kNobody, kNobody), 0);
        },
        false, true, Expect::Fallback },
    { "no runtime directory set", [](const fs::path&, const fs::path&) {}, true, false,
        Expect::Fallback },
};

void PrintTo(const Planted& c, std::ostream* out) { *out << c.what; }

class PlantedThings : public Instance, public testing::WithParamInterface<Planted> { };

// The fallback directory is shared by every copy this user starts without a usable runtime
// directory, so a copy started elsewhere on the machine may already hold it. (The cases that use
// it take turns within one test run; see CMakeLists.txt.)
bool fallbackClaimHeldElsewhere(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Removes the fallback directory at the end of a test that made it, unless some other copy has
// taken the claim in it meanwhile; one that was there before the test is left alone.
class FallbackDirCleanup {
public:
    explicit FallbackDirCleanup(fs::path lockFile)
        : m_lock(std::move(lockFile))
    {
        std::error_code ec;
        m_wasThere = fs::exists(fs::symlink_status(m_lock.parent_path(), ec));
    }
    FallbackDirCleanup(const FallbackDirCleanup&) = delete;
    FallbackDirCleanup& operator=(const FallbackDirCleanup&) = delete;

    ~FallbackDirCleanup()
    {
        if (m_wasThere)
            return;
        std::error_code ec;
        const int fd = ::open(m_lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // Unlinked while we hold it, so no copy can be holding it at the same time.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                fs::remove(m_lock, ec);
            ::close(fd);
        }
        fs::remove(m_lock.parent_path(), ec); // only if empty
    }

private:
    fs::path m_lock;
    bool m_wasThere = false;
};

TEST_P(PlantedThings, EndQuietlyOrUseThePrivateDirectoryAndTouchNothing)
{
    const Planted& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        TANDREL_CANNOT_RUN("needs root to hand a directory to uid " << kNobody);
    const std::string fallback = "/tmp/tandrel-" + std::to_string(::geteuid()) + "/Tandrel";
    if (c.expect == Expect::Fallback && fallbackClaimHeldElsewhere(fallback))
        TANDREL_CANNOT_RUN("another copy holds " << fallback);
    std::optional<FallbackDirCleanup> cleanup;
    if (c.expect == Expect::Fallback)
        cleanup.emplace(fallback);

    c.plant(run, home);
    const std::string before = snapshot(run) + snapshot(home);
    auto environment = env();
    if (c.unsetRuntimeDir)
        environment[1] = "XDG_RUNTIME_DIR";
    Process p = start(environment, "copy.out");

    if (c.expect == Expect::QuietExit) {
        EXPECT_EQ(p.waitFor(kGuard), 0);
    } else {
        EXPECT_EQ(waitForClaim(p), fallback);
        EXPECT_TRUE(p.running());
    }
    p.kill(SIGKILL);
    p.waitFor(kGuard);
    EXPECT_EQ(snapshot(run) + snapshot(home), before);
    if (c.expect == Expect::QuietExit) {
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

std::string caseName(const testing::TestParamInfo<Planted>& info)
{
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Two groups, so the test run can have the ones that share the fallback directory take turns.
INSTANTIATE_TEST_SUITE_P(
    QuietExit, PlantedThings, testing::ValuesIn(planted(Expect::QuietExit)), caseName);
INSTANTIATE_TEST_SUITE_P(
    SharedFallback, PlantedThings, testing::ValuesIn(planted(Expect::Fallback)), caseName);

} // namespace
