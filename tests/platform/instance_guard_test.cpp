// The claim holds for the life of a process, so every claim here is made in a forked child and
// judged by what the parent can see: the child's answer and what ended up on disk.

#include "cannot_run.h"
#include "case_name.h"
#include "instance_guard_posix.h"
#include "tandrel/platform/instance_guard.h"
#include "wait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tandrel::platform::detail::claimSingleInstanceIn;
using tandrel::platform::detail::lockFileName;
using tandrel::platform::detail::privateDirName;

constexpr const char* kProduct = "Tandrel";
constexpr uid_t kNobody = 65534;
constexpr const char* kKeep = "keep me\n";

enum class Outcome { Claimed, Refused, Hung, Crashed };

std::ostream& operator<<(std::ostream& out, Outcome outcome)
{
    switch (outcome) {
    case Outcome::Claimed:
        return out << "Claimed";
    case Outcome::Refused:
        return out << "Refused";
    case Outcome::Hung:
        return out << "Hung";
    case Outcome::Crashed:
        return out << "Crashed";
    }
    return out;
}

// Waits for a child; one still running after 10 s is taken to hang (the claim must never block)
// and is killed.
Outcome reap(pid_t pid)
{
    int status = 0;
    if (!tandrel::test::waitUntil(
            [&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::seconds(10))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return Outcome::Hung;
    }
    if (!WIFEXITED(status))
        return Outcome::Crashed;
    return WEXITSTATUS(status) == 0 ? Outcome::Claimed : Outcome::Refused;
}

Outcome inChild(const std::function<bool()>& claim)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(claim() ? 0 : 1);
    return pid < 0 ? Outcome::Crashed : reap(pid);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const char* text, mode_t mode)
{
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

void giveToNobody(const fs::path& path)
{
    ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
}

// What lstat says about an entry; equal before and after a claim means the claim neither
// replaced, re-owned nor chmod-ed it.
struct Identity {
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity { st.st_ino, st.st_mode, st.st_uid };
}

// A fresh directory per test:
//   runtime/  stands in for the user's runtime directory, /run/user/<uid>, mode 0700
//   base/     stands in for /tmp, holding the private per-user directory
//   outside   a file of ours a planted symlink points at
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "tandrel-guard-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
        runtime = root / "runtime";
        base = root / "base";
        privateDir = base / privateDirName(kProduct);
        outside = root / "outside";
        fs::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        fs::create_directory(base);
        writeFile(outside, kKeep, 0644);
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool claimHere(const std::optional<std::string>& runtimeVar, const char* session) const
    {
        return claimSingleInstanceIn(
            kProduct, session, runtimeVar ? runtimeVar->c_str() : nullptr, base.c_str());
    }
    Outcome claim(const std::optional<std::string>& runtimeVar, const char* session = nullptr) const
    {
        return inChild([&] { return claimHere(runtimeVar, session); });
    }

    fs::path root, runtime, base, privateDir, outside;
};

void expectEmptyLockFile(const fs::path& path)
{
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_size, 0);
}

// --- Where the claim is made, by the state of the runtime directory and of the private one ---

enum class Where { RuntimeDir, PrivateDir, Nowhere };

struct PlaceCase {
    const char* name;
    void (*arrange)(const Scratch&);
    std::optional<std::string> (*runtimeVar)(const Scratch&);
    Where expected;
    bool needsRoot = false;
};

std::optional<std::string> runtimeDirVar(const Scratch& s) { return s.runtime.string(); }
std::optional<std::string> unsetVar(const Scratch&) { return std::nullopt; }
void asIs(const Scratch&) {}

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

const PlaceCase kPlaceCases[] = {
    { "RuntimeDirPrivate", asIs, runtimeDirVar, Where::RuntimeDir },
    { "RuntimeDirReadableByOthers", [](const Scratch& s) { ::chmod(s.runtime.c_str(), 0755); },
        runtimeDirVar, Where::RuntimeDir },
    { "RuntimeDirUnset", asIs, unsetVar, Where::PrivateDir },
    { "RuntimeDirEmpty", asIs, [](const Scratch&) -> std::optional<std::string> { return ""; },
        Where::PrivateDir },
    { "RuntimeDirRelative", asIs,
        [](const Scratch&) -> std::optional<std::string> { return "runtime"; }, Where::PrivateDir },
    { "RuntimeDirMissing", asIs,
        [](const Scratch& s) -> std::optional<std::string> { return (s.root / "absent").string(); },
        Where::PrivateDir },
    { "RuntimeDirIsAFile", asIs,
        [](const Scratch& s) -> std::optional<std::string> { return s.outside.string(); },
        Where::PrivateDir },
    { "RuntimeDirWritableByAll", [](const Scratch& s) { ::chmod(s.runtime.c_str(), 0777); },
        runtimeDirVar, Where::PrivateDir },
    { "RuntimeDirWritableByGroup", [](const Scratch& s) { ::chmod(s.runtime.c_str(), 0770); },
        runtimeDirVar, Where::PrivateDir },
    { "RuntimeDirOfAnotherUser", [](const Scratch& s) { giveToNobody(s.runtime); }, runtimeDirVar,
        Where::PrivateDir, true },
    { "PrivateDirAlreadyThere", [](const Scratch& s) { ::mkdir(s.privateDir.c_str(), 0700); },
        unsetVar, Where::PrivateDir },
    { "PrivateDirOpenToOthers",
        [](const Scratch& s) {
            ::mkdir(s.privateDir.c_str(), 0700);
            ::chmod(s.privateDir.c_str(), 0755);
        },
        unsetVar, Where::Nowhere },
    { "PrivateDirOfAnotherUser",
        [](const Scratch& s) {
            ::mkdir(s.privateDir.c_str(), 0700);
            giveToNobody(s.privateDir);
        },
        unsetVar, Where::Nowhere, true },
    { "PrivateDirIsSymlinkToOurDir",
        [](const Scratch& s) {
            ::mkdir((s.root / "elsewhere").c_str(), 0700);
            fs::create_directory_symlink(s.root / "elsewhere", s.privateDir);
        },
        unsetVar, Where::Nowhere },
    { "PrivateDirIsAFile", [](const Scratch& s) { writeFile(s.privateDir, kKeep, 0600); }, unsetVar,
        Where::Nowhere },
    { "FallbackBaseMissing", [](const Scratch& s) { fs::remove(s.base); }, unsetVar,
        Where::Nowhere },
};

class ClaimPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(ClaimPlace, LandsWhereExpectedAndRepairsNothing)
{
    const PlaceCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        TANDREL_CANNOT_RUN("needs root to hand a directory to uid " << kNobody);

    const Scratch s;
    c.arrange(s);
    const auto runtimeBefore = identityOf(s.runtime);
    const auto privateBefore = identityOf(s.privateDir);

    EXPECT_EQ(s.claim(c.runtimeVar(s)),
        c.expected == Where::Nowhere ? Outcome::Refused : Outcome::Claimed);

    EXPECT_EQ(fs::exists(s.runtime / kProduct), c.expected == Where::RuntimeDir);
    if (c.expected == Where::RuntimeDir)
        expectEmptyLockFile(s.runtime / kProduct);
    if (c.expected == Where::PrivateDir) {
        struct stat st {};
        ASSERT_EQ(::lstat(s.privateDir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        expectEmptyLockFile(s.privateDir / kProduct);
    } else if (fs::is_directory(fs::symlink_status(s.privateDir))) {
        EXPECT_FALSE(fs::exists(s.privateDir / kProduct));
    }
    EXPECT_FALSE(fs::exists(s.root / "elsewhere" / kProduct));

    EXPECT_EQ(identityOf(s.runtime), runtimeBefore);
    if (privateBefore) {
        EXPECT_EQ(identityOf(s.privateDir), privateBefore);
    }
    EXPECT_EQ(readFile(s.outside), kKeep);
}

INSTANTIATE_TEST_SUITE_P(, ClaimPlace, testing::ValuesIn(kPlaceCases), tandrel::test::CaseName());

// --- Something already at the lock path ---

struct PlantCase {
    const char* name;
    void (*plant)(const Scratch&, const fs::path& lockPath);
    Outcome expected;
    bool needsRoot = false;
};

void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

const PlantCase kPlantCases[] = {
    { "Nothing", [](const Scratch&, const fs::path&) {}, Outcome::Claimed },
    { "OurOwnFileWithText", [](const Scratch&, const fs::path& p) { writeFile(p, kKeep, 0600); },
        Outcome::Claimed },
    { "SymlinkToOurFile",
        [](const Scratch& s, const fs::path& p) { fs::create_symlink(s.outside, p); },
        Outcome::Refused },
    { "DanglingSymlink",
        [](const Scratch& s, const fs::path& p) { fs::create_symlink(s.root / "absent", p); },
        Outcome::Refused },
    { "Fifo", [](const Scratch&, const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
        Outcome::Refused },
    { "Directory", [](const Scratch&, const fs::path& p) { ::mkdir(p.c_str(), 0700); },
        Outcome::Refused },
    { "FileOfAnotherUser",
        [](const Scratch&, const fs::path& p) {
            writeFile(p, kKeep, 0666);
            giveToNobody(p);
        },
        Outcome::Refused, true },
};

class PlantedAtLockPath : public testing::TestWithParam<PlantCase> {};

TEST_P(PlantedAtLockPath, IsNeitherFollowedNorWritten)
{
    const PlantCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        TANDREL_CANNOT_RUN("needs root to hand a file to uid " << kNobody);

    const Scratch s;
    const fs::path lockPath = s.runtime / kProduct;
    c.plant(s, lockPath);
    const auto before = identityOf(lockPath);
    const std::string textBefore =
        fs::is_regular_file(fs::symlink_status(lockPath)) ? readFile(lockPath) : std::string();

    EXPECT_EQ(s.claim(s.runtime.string()), c.expected);

    if (before) {
        EXPECT_EQ(identityOf(lockPath), before);
        if (fs::is_regular_file(fs::symlink_status(lockPath))) {
            EXPECT_EQ(readFile(lockPath), textBefore);
        }
    } else {
        expectEmptyLockFile(lockPath);
    }
    EXPECT_EQ(readFile(s.outside), kKeep);
    EXPECT_EQ(identityOf(s.outside)->mode & 07777, 0644u);
    EXPECT_FALSE(fs::exists(s.root / "absent"));
    // Refusing is final: no second try in the private directory either.
    EXPECT_FALSE(fs::exists(s.privateDir));
}

INSTANTIATE_TEST_SUITE_P(
    , PlantedAtLockPath, testing::ValuesIn(kPlantCases), tandrel::test::CaseName());

// --- A running copy keeps others out until it ends, however it ends ---

enum class HolderEnd { Exits, IsKilled, ExitsLeavingAStartedProgramRunning };

struct HolderCase {
    const char* name;
    HolderEnd end;
};

void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }

const HolderCase kHolderCases[] = {
    { "Exits", HolderEnd::Exits },
    { "IsKilled", HolderEnd::IsKilled },
    { "ExitsLeavingAStartedProgramRunning", HolderEnd::ExitsLeavingAStartedProgramRunning },
};

// Starts `sleep` the way the program starts a browser and returns once it is running in place
// of the forked copy (the close-on-exec pipe reads end-of-file only after exec), or -1.
pid_t startLongRunningProgram()
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    char ignored;
    while (::read(ready[0], &ignored, 1) < 0 && errno == EINTR) {}
    ::close(ready[0]);
    return pid;
}

class Holder : public testing::TestWithParam<HolderCase> {};

TEST_P(Holder, KeepsTheClaimUntilItEnds)
{
    const Scratch s;
    const std::string runtimeVar = s.runtime.string();
    const bool startProgram = GetParam().end == HolderEnd::ExitsLeavingAStartedProgramRunning;

    // The holder reports its answer and the started program's pid on `report`, then waits
    // until `release` is closed.
    int report[2], release[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(report[0]);
        ::close(release[1]);
        struct {
            bool claimed;
            pid_t program;
        } answer { s.claimHere(runtimeVar, nullptr), -1 };
        if (startProgram)
            answer.program = startLongRunningProgram();
        if (::write(report[1], &answer, sizeof answer) != sizeof answer)
            ::_exit(2);
        char ignored;
        while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {}
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(release[0]);
    struct {
        bool claimed;
        pid_t program;
    } answer {};
    ASSERT_EQ(::read(report[0], &answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
    ::close(report[0]);
    EXPECT_TRUE(answer.claimed);
    if (startProgram) {
        ASSERT_GT(answer.program, 0);
    }

    EXPECT_EQ(s.claim(runtimeVar), Outcome::Refused) << "while the first copy runs";

    if (GetParam().end == HolderEnd::IsKilled)
        ::kill(holder, SIGKILL);
    ::close(release[1]);
    ::waitpid(holder, nullptr, 0);

    EXPECT_EQ(s.claim(runtimeVar), Outcome::Claimed) << "after the first copy ended";

    if (answer.program > 0)
        ::kill(answer.program, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(, Holder, testing::ValuesIn(kHolderCases), tandrel::test::CaseName());

// --- The log-on session picks the lock file, and never its directory ---

// A claim held by a forked child until the object goes.
class HeldClaim {
public:
    explicit HeldClaim(const std::function<bool()>& claim)
    {
        int report[2], release[2];
        if (::pipe(report) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(report[0]);
            ::close(release[1]);
            const char answer = claim() ? 'y' : 'n';
            if (::write(report[1], &answer, 1) != 1)
                ::_exit(2);
            char ignored;
            while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {}
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 'n';
        while (::read(report[0], &answer, 1) < 0 && errno == EINTR) {}
        ::close(report[0]);
        m_claimed = answer == 'y';
    }
    ~HeldClaim()
    {
        ::close(m_release);
        ::waitpid(m_pid, nullptr, 0);
    }
    HeldClaim(const HeldClaim&) = delete;
    HeldClaim& operator=(const HeldClaim&) = delete;

    bool claimed() const { return m_claimed; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_claimed = false;
};

// Every entry under `dir`, so a test can tell that nothing was made anywhere else.
std::vector<std::string> entriesUnder(const fs::path& dir)
{
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        entries.push_back(fs::relative(e.path(), dir).string());
    std::ranges::sort(entries);
    return entries;
}

const std::string kLongestSession(64, '7');
const std::string kTooLongSession(65, '7');

struct SessionCase {
    const char* name;
    const char* session;
    std::string lockFile; // in the runtime directory
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

// logind names sessions by the audit session id ("3") or, without audit, by a counter ("c12").
// Anything else is not a name we know, so the claim is the user's, as where none is set.
const SessionCase kSessionCases[] = {
    { "Unset", nullptr, "Tandrel" },
    { "Empty", "", "Tandrel" },
    { "AuditSessionId", "3", "Tandrel-session-3" },
    { "LogindCounter", "c12", "Tandrel-session-c12" },
    { "LongestAccepted", kLongestSession.c_str(), "Tandrel-session-" + kLongestSession },
    { "TooLong", kTooLongSession.c_str(), "Tandrel" },
    { "ParentDirectory", "../../outside", "Tandrel" },
    { "Slash", "3/x", "Tandrel" },
    { "Dot", ".", "Tandrel" },
    { "TrailingNewline", "3\n", "Tandrel" },
    { "Space", "3 4", "Tandrel" },
    { "Dash", "c-1", "Tandrel" },
    { "NotAscii", "会话", "Tandrel" },
};

class SessionKey : public testing::TestWithParam<SessionCase> {};

TEST_P(SessionKey, NamesOnlyTheLockFile)
{
    const SessionCase& c = GetParam();
    const Scratch s;
    EXPECT_EQ(lockFileName(kProduct, c.session), c.lockFile);

    EXPECT_EQ(s.claim(s.runtime.string(), c.session), Outcome::Claimed);

    expectEmptyLockFile(s.runtime / c.lockFile);
    const std::vector<std::string> expected { "base", "outside", "runtime",
        (fs::path("runtime") / c.lockFile).string() };
    EXPECT_EQ(entriesUnder(s.root), expected);
    EXPECT_EQ(readFile(s.outside), kKeep);
}

INSTANTIATE_TEST_SUITE_P(, SessionKey, testing::ValuesIn(kSessionCases), tandrel::test::CaseName());

struct TwoClaimsCase {
    const char* name;
    const char* first;
    const char* second;
    bool inPrivateDir; // the runtime directory is not there
    Outcome expected; // of the second claim, while the first is held
};

void PrintTo(const TwoClaimsCase& c, std::ostream* out) { *out << c.name; }

const TwoClaimsCase kTwoClaimsCases[] = {
    { "SameSession", "3", "3", false, Outcome::Refused },
    { "SameSessionInPrivateDir", "3", "3", true, Outcome::Refused },
    { "OtherSession", "3", "4", false, Outcome::Claimed },
    { "OtherSessionInPrivateDir", "3", "4", true, Outcome::Claimed },
    { "NoSessionEither", nullptr, nullptr, false, Outcome::Refused },
    { "SessionThenNone", "3", nullptr, false, Outcome::Claimed },
    { "NoneThenSession", nullptr, "3", false, Outcome::Claimed },
    { "UnusableSessionCountsAsNone", "../3", nullptr, false, Outcome::Refused },
};

class TwoClaims : public testing::TestWithParam<TwoClaimsCase> {};

TEST_P(TwoClaims, MeetOnlyWithinOneSession)
{
    const TwoClaimsCase& c = GetParam();
    const Scratch s;
    const std::optional<std::string> runtimeVar = c.inPrivateDir
        ? std::optional<std::string>((s.root / "absent").string())
        : s.runtime.string();

    const HeldClaim first([&] { return s.claimHere(runtimeVar, c.first); });
    ASSERT_TRUE(first.claimed());
    EXPECT_EQ(s.claim(runtimeVar, c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , TwoClaims, testing::ValuesIn(kTwoClaimsCases), tandrel::test::CaseName());

// systemd-tmpfiles ages out a directory under /tmp only when it can take an exclusive lock on it.
TEST(PrivateDir, IsKeptFromAgeingOutWhileAClaimLasts)
{
    const Scratch s;
    const std::string absent = (s.root / "absent").string();
    auto cleanerCanLock = [&] {
        const int fd = ::open(s.privateDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return locked;
    };
    {
        const HeldClaim first([&] { return s.claimHere(absent, "3"); });
        ASSERT_TRUE(first.claimed());
        const HeldClaim other([&] { return s.claimHere(absent, "4"); });
        ASSERT_TRUE(other.claimed());
        EXPECT_FALSE(cleanerCanLock());
    }
    EXPECT_TRUE(cleanerCanLock()) << "once no claim is left";
}

// --- The public entry point: the session from the environment, the places from nowhere else ---

// Where claimSingleInstance() makes its claim on this machine.
fs::path realClaimDir()
{
    const fs::path runtime = "/run/user/" + std::to_string(::geteuid());
    struct stat st {};
    if (::stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return runtime;
    return fs::path("/tmp") / privateDirName(kProduct);
}

struct EntryPointCase {
    const char* name;
    // Variables set for each of the two claims; a null value unsets the variable.
    std::vector<std::pair<const char*, const char*>> first, second;
};

void PrintTo(const EntryPointCase& c, std::ostream* out) { *out << c.name; }

class EntryPoint : public testing::TestWithParam<EntryPointCase> {
protected:
    void SetUp() override
    {
        session = "guardtest" + std::to_string(::getpid());
        lockFile = realClaimDir() / ("Tandrel-session-" + session);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove(lockFile, ignored);
    }

    // Claims with the session of this test and the case's variables, `a` and `b` standing for
    // two private directories of the scratch tree.
    bool claimWith(const std::vector<std::pair<const char*, const char*>>& vars) const
    {
        ::setenv("XDG_SESSION_ID", session.c_str(), 1);
        for (const auto& [name, value] : vars) {
            if (value == nullptr)
                ::unsetenv(name);
            else
                ::setenv(name, (s.root / value).c_str(), 1);
        }
        return tandrel::platform::claimSingleInstance(kProduct);
    }

    Scratch s;
    std::string session;
    fs::path lockFile;
};

const EntryPointCase kEntryPointCases[] = {
    { "RuntimeDirThenNone", { { "XDG_RUNTIME_DIR", "runtime" } },
        { { "XDG_RUNTIME_DIR", nullptr } } },
    { "NoneThenRuntimeDir", { { "XDG_RUNTIME_DIR", nullptr } },
        { { "XDG_RUNTIME_DIR", "runtime" } } },
    { "TwoRuntimeDirs", { { "XDG_RUNTIME_DIR", "runtime" } }, { { "XDG_RUNTIME_DIR", "base" } } },
    { "TwoTempDirs", { { "TMPDIR", "runtime" } }, { { "TMPDIR", "base" } } },
};

TEST_P(EntryPoint, FindsTheClaimOfItsSessionWhateverTheRuntimeDir)
{
    const EntryPointCase& c = GetParam();
    ::chmod(s.base.c_str(), 0700);

    const HeldClaim first([&] { return claimWith(c.first); });
    ASSERT_TRUE(first.claimed());
    EXPECT_EQ(inChild([&] { return claimWith(c.second); }), Outcome::Refused);

    expectEmptyLockFile(lockFile);
    EXPECT_TRUE(fs::is_empty(s.runtime));
    EXPECT_TRUE(fs::is_empty(s.base));
}

INSTANTIATE_TEST_SUITE_P(
    , EntryPoint, testing::ValuesIn(kEntryPointCases), tandrel::test::CaseName());

} // namespace
