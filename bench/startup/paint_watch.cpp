// Starts a program and reports, from outside it, when its window is mapped and when that window
// first shows painted content, then its peak resident memory.
//
//   paint_watch [--settle MS] [--maps FILE] -- PROGRAM [ARGS...]
//   prints: map_ms paint_ms vmhwm_kb maxrss_kb
//
// The clock starts just before fork(). Every top-level window created on the display gets an
// X Damage object at once, so no drawing into it can be missed; the program's window is the
// first one mapped whose _NET_WM_PID is the child's. Each damage report on it is followed by a
// read-back of the window (the server handles requests in order, so the read sees all drawing
// reported so far), and the window counts as painted once its pixels are no longer all one
// colour: what the server shows before the program draws is a flat background (run the server
// with -br so that the root under a window without a background of its own is flat black too).
// Waiting on events instead of polling the screen keeps this process off the CPU that the
// program and the server are sharing.
//
// After the paint it waits --settle milliseconds (default 500), reads VmHWM from
// /proc/PID/status, ends the child with SIGTERM and reports ru_maxrss from wait4 as well.
// --maps FILE: at that moment also write to FILE, one a line, every file the child has mapped
// (from /proc/PID/maps), for a caller that wants those pages out of the page cache.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr long kTimeoutMs = 30000;

double nowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int ignoreXErrors(Display*, XErrorEvent*)
{
    // Windows come and go while we watch; a request on one that is gone is not a failure.
    return 0;
}

pid_t windowPid(Display* dpy, Window w, Atom netWmPid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(
            dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

bool showsContent(Display* dpy, Window w)
{
    XWindowAttributes a {};
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable)
        return false;
    XImage* img = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img)
        return false;
    const unsigned long first = XGetPixel(img, 0, 0);
    bool varied = false;
    for (int y = 0; y < a.height && !varied; ++y)
        for (int x = 0; x < a.width; ++x)
            if (XGetPixel(img, x, y) != first) {
                varied = true;
                break;
            }
    XDestroyImage(img);
    return varied;
}

long readVmHwm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Paths only: anonymous mappings, [heap] and the like start with something else, and a file
// deleted since it was mapped cannot be named any more.
bool writeMappedFiles(pid_t pid, const char* to)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find(" /");
        if (slash == std::string::npos || line.ends_with(" (deleted)"))
            continue;
        files.insert(line.substr(slash + 1));
    }
    std::ofstream out(to);
    for (const auto& f : files)
        out << f << '\n';
    return maps.eof() && !files.empty() && out.flush().good();
}

[[noreturn]] void fail(const char* what, pid_t child)
{
    std::fprintf(stderr, "paint_watch: %s\n", what);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    long settleMs = 500;
    const char* mapsFile = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
            settleMs = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--maps") == 0 && i + 1 < argc) {
            mapsFile = argv[++i];
        } else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else {
            break;
        }
    }
    if (i >= argc) {
        std::fprintf(
            stderr, "usage: paint_watch [--settle MS] [--maps FILE] -- PROGRAM [ARGS...]\n");
        return 2;
    }

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        fail("cannot open the display", 0);
    XSetErrorHandler(ignoreXErrors);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError))
        fail("the X server has no DAMAGE extension", 0);
    const Window root = DefaultRootWindow(dpy);
    const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double t0 = nowMs();
    const pid_t child = fork();
    if (child < 0)
        fail("fork failed", 0);
    if (child == 0) {
        close(ConnectionNumber(dpy));
        execvp(argv[i], argv + i);
        _exit(127);
    }

    std::map<Window, Damage> damages;
    Window target = None;
    double mapMs = -1, paintMs = -1;
    while (paintMs < 0) {
        if (!XPending(dpy)) {
            pollfd pfd { ConnectionNumber(dpy), POLLIN, 0 };
            const int left = static_cast<int>(kTimeoutMs - (nowMs() - t0));
            if (left <= 0)
                fail("no painted window within 30 s", child);
            if (poll(&pfd, 1, std::min(left, 100)) < 0 && errno != EINTR)
                fail("poll failed", child);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                fail("the program ended before its window was painted", 0);
            if (!XPending(dpy))
                continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        const double t = nowMs() - t0;
        if (ev.type == CreateNotify) {
            // Register for damage before the window can be mapped, so no paint is missed.
            damages[ev.xcreatewindow.window] =
                XDamageCreate(dpy, ev.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (ev.type == MapNotify && target == None) {
            if (windowPid(dpy, ev.xmap.window, netWmPid) == child) {
                target = ev.xmap.window;
                mapMs = t;
                if (showsContent(dpy, target))
                    paintMs = nowMs() - t0;
            }
        } else if (ev.type == damageEvent + XDamageNotify) {
            const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            XDamageSubtract(dpy, d->damage, None, None);
            if (d->drawable == target && showsContent(dpy, target))
                paintMs = t;
        }
    }

    usleep(static_cast<useconds_t>(settleMs) * 1000);
    const long hwm = readVmHwm(child);
    if (mapsFile && !writeMappedFiles(child, mapsFile))
        fail("cannot list the files the program maps", child);
    kill(child, SIGTERM);
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) < 0)
        fail("wait4 failed", 0);
    for (const auto& [window, damage] : damages)
        XDamageDestroy(dpy, damage);
    XCloseDisplay(dpy);
    std::printf("%.2f %.2f %ld %ld\n", mapMs, paintMs, hwm, usage.ru_maxrss);
    return 0;
}
