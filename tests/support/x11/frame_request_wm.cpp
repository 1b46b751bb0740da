// A stand-in window manager for timing start-up and testing placement: it says that it answers
// frame-extent requests, as openbox does, but answers late or never, and manages nothing else, so
// windows map as they would with no window manager at all.
//   frame_request_wm MILLISECONDS   answer each request after that long
//   frame_request_wm never          never answer
// Prints "ready" once the display shows it as the running window manager.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A window may be gone by the time its late answer is sent; that is no reason to stop.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MILLISECONDS|never\n", argv[0]);
        return 2;
    }
    const bool never = std::strcmp(argv[1], "never") == 0;
    char* end = nullptr;
    const long delay = never ? 0 : std::strtol(argv[1], &end, 10);
    if (!never && (end == argv[1] || *end != '\0' || delay < 0)) {
        std::fprintf(stderr, "frame_request_wm: not a number of milliseconds: %s\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "frame_request_wm: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    Window check = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
    const Atom checkAtom = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supportedAtom = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const auto* checkData = reinterpret_cast<const unsigned char*>(&check);
    XChangeProperty(display, check, checkAtom, XA_WINDOW, 32, PropModeReplace, checkData, 1);
    XChangeProperty(display, root, checkAtom, XA_WINDOW, 32, PropModeReplace, checkData, 1);
    Atom supported[] = { request, extents };
    XChangeProperty(display, root, supportedAtom, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(supported), 2);
    // Requests are sent to the root window for those that watch its children.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (never || event.type != ClientMessage || event.xclient.message_type != request)
            continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // Left, right, top, bottom: a plain frame, though none is drawn.
        long frame[] = { 1, 1, 20, 4 };
        XChangeProperty(display, event.xclient.window, extents, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(frame), 4);
        XFlush(display);
    }
}
