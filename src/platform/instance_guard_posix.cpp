#include "instance_guard_posix.h"

#include "tandrel/platform/instance_guard.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The claim is an exclusive flock() on an empty file: the kernel drops it with the process, so a
// crash or a kill never leaves a stale claim to clean up. Where the file lives, what names it,
// and what is refused when something else is found there, is set out in docs/BEHAVIOUR.md, "One
// running copy". Every step works on descriptors and follows nothing, so a planted entry can
// only make the claim fail, never make us open, follow or change anything that is not ours.

namespace tandrel::platform {
namespace detail {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(other.release())
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

constexpr mode_t kGroupOtherWrite = S_IWGRP | S_IWOTH;
constexpr mode_t kGroupOtherAny = S_IRWXG | S_IRWXO;
// logind's own ids are letters and digits, a dozen at most; the cap only bounds the file name.
constexpr std::size_t kMaxSessionIdLength = 64;

// A single path component that names a new entry in a directory.
bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool ownedDirectory(int fd, mode_t forbidden)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & forbidden) == 0;
}

Descriptor openRuntimeDir(const char* path)
{
    if (path == nullptr || path[0] != '/')
        return Descriptor(-1);
    // Symlinks along the path are the system's (/var/run to /run, say); what counts is the
    // directory we end up holding, which fstat checks on the descriptor itself.
    Descriptor dir(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir || !ownedDirectory(dir.get(), kGroupOtherWrite))
        return Descriptor(-1);
    return dir;
}

Descriptor openPrivateDir(const char* base, const std::string& name)
{
    if (base == nullptr || base[0] != '/')
        return Descriptor(-1);
    Descriptor parent(::open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return Descriptor(-1);
    if (::mkdirat(parent.get(), name.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return Descriptor(-1);
    // Whatever is there now, ours or planted, is opened without following a symlink and judged
    // by the descriptor, never repaired.
    Descriptor dir(
        ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir || !ownedDirectory(dir.get(), kGroupOtherAny))
        return Descriptor(-1);
    return dir;
}

bool isSessionId(const char* id)
{
    if (id == nullptr)
        return false;
    const std::string_view text(id);
    return !text.empty() && text.size() <= kMaxSessionIdLength
        && std::ranges::all_of(text, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

// The lock must not share a number with stdin, stdout or stderr: a copy started with those
// closed would otherwise send its own output into the lock file.
int awayFromStandardStreams(Descriptor& lock)
{
    if (lock.get() > STDERR_FILENO)
        return lock.release();
    return ::fcntl(lock.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

} // namespace

std::string privateDirName(std::string_view productName)
{
    std::string name;
    name.reserve(productName.size() + 12);
    for (const char c : productName)
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    name += '-';
    name += std::to_string(::geteuid());
    return name;
}

std::string lockFileName(std::string_view productName, const char* sessionId)
{
    std::string name(productName);
    if (isSessionId(sessionId)) {
        name += "-session-";
        name += sessionId;
    }
    return name;
}

bool claimSingleInstanceIn(std::string_view productName, const char* sessionId,
    const char* runtimeDir, const char* fallbackBase)
{
    if (!isPlainName(productName))
        return false;

    Descriptor dir = openRuntimeDir(runtimeDir);
    if (!dir)
        dir = openPrivateDir(fallbackBase, privateDirName(productName));
    if (!dir)
        return false;

    // O_NOFOLLOW refuses a symlink, O_NONBLOCK keeps a FIFO from stalling the start, and the
    // fstat below turns away anything that is not our own regular file. O_RDWR makes open fail
    // on a directory. O_CLOEXEC keeps the claim out of programs we start, such as the browser,
    // which would otherwise go on holding it after we exit.
    const std::string fileName = lockFileName(productName, sessionId);
    Descriptor lock(::openat(dir.get(), fileName.c_str(),
        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR));
    if (!lock)
        return false;
    struct stat st {};
    if (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;

    int locked;
    do {
        locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return false;

    // systemd-tmpfiles ages out files in /tmp, a running copy's lock file included, but passes
    // over a directory someone holds a shared lock on. Best effort: the claim stands without it.
    if (::flock(dir.get(), LOCK_SH | LOCK_NB) == 0)
        awayFromStandardStreams(dir);

    // Intentionally leaked: the open descriptor is the claim. It must stay open for the whole
    // life of the process, and the kernel releases the lock when the process ends.
    return awayFromStandardStreams(lock) >= 0;
}

} // namespace detail

bool claimSingleInstance(std::string_view productName)
{
    // Neither place comes from the environment, so copies started with different
    // $XDG_RUNTIME_DIR or $TMPDIR values still find each other. The session is logind's name for
    // this log-on; it only picks the file within this user's own directory.
    const std::string runtimeDir = "/run/user/" + std::to_string(::geteuid());
    return detail::claimSingleInstanceIn(
        productName, std::getenv("XDG_SESSION_ID"), runtimeDir.c_str(), "/tmp");
}

} // namespace tandrel::platform
