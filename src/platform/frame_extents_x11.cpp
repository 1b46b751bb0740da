#include "tandrel/platform/frame_extents.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

// On X11 the window manager adds the frame when it first maps the window, so Qt learns its size
// only after the window is on screen. A window manager that follows the EWMH answers
// _NET_REQUEST_FRAME_EXTENTS on a window that is not mapped yet by setting _NET_FRAME_EXTENTS on
// it, which is what is asked here.

namespace tandrel::platform {
namespace {

// How long the window waits for an answer that has not come by the time it is to be shown. The
// question goes out before the controls are built, so a window manager that answers has done so
// by then, unless the machine is busy; one that advertises the request but never answers costs a
// start this much.
constexpr std::chrono::milliseconds kPatience(50);
constexpr std::chrono::microseconds kPollInterval(500);

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T> Reply<T> reply(T* r) { return Reply<T>(r, &std::free); }

// The atoms a frame-extent request needs. Every request is sent before any answer is read, so
// that a start without a window manager, the common case under test and in kiosks, costs the
// window two round trips to the X server rather than one per question.
struct Atoms {
    xcb_atom_t check = XCB_ATOM_NONE; // _NET_SUPPORTING_WM_CHECK
    xcb_atom_t supported = XCB_ATOM_NONE; // _NET_SUPPORTED
    xcb_atom_t request = XCB_ATOM_NONE; // _NET_REQUEST_FRAME_EXTENTS
    xcb_atom_t extents = XCB_ATOM_NONE; // _NET_FRAME_EXTENTS
};

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* c, const char* name)
{
    return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
}

xcb_atom_t atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    const auto r = reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_get_property_cookie_t askProperty(
    xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    return xcb_get_property(c, 0, w, name, type, 0, 1024);
}

// The values of a 32-bit property, or nothing when it is missing or of another type.
std::optional<std::vector<uint32_t>> property(
    xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_atom_t type)
{
    const auto r = reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!r || r->type != type || r->format != 32)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(r.get()) / 4);
}

std::optional<std::vector<uint32_t>> property(
    xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    return property(c, askProperty(c, w, name, type), type);
}

// A window manager is running, not merely one that left its properties behind on the root
// window, and it says it answers frame-extent requests.
bool managerAnswersRequests(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms)
{
    const auto onRoot = property(c, root, atoms.check, XCB_ATOM_WINDOW);
    if (!onRoot || onRoot->empty())
        return false;
    const auto childCookie = askProperty(c, onRoot->front(), atoms.check, XCB_ATOM_WINDOW);
    const auto supportedCookie = askProperty(c, root, atoms.supported, XCB_ATOM_ATOM);
    const auto onChild = property(c, childCookie, XCB_ATOM_WINDOW);
    const auto supported = property(c, supportedCookie, XCB_ATOM_ATOM);
    if (!onChild || onChild->empty() || onChild->front() != onRoot->front())
        return false;
    return supported
        && std::find(supported->begin(), supported->end(), atoms.request) != supported->end();
}

int independentPixels(uint32_t pixels, qreal ratio)
{
    return static_cast<int>(std::lround(pixels / ratio));
}

xcb_connection_t* connectionFor(QWidget* window)
{
    // The offscreen platform answers as an X11 application too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection()
        || window->isVisible())
        return nullptr;
    return x11->connection();
}

// The request last sent: the window it was for, and the property that carries the answer, or
// none where no window manager answers requests. One main window makes one request.
struct Sent {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
};

Sent& lastSent()
{
    static Sent sent;
    return sent;
}

Sent send(xcb_connection_t* c, xcb_window_t id)
{
    Sent sent { id, XCB_ATOM_NONE };
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto checkCookie = askAtom(c, "_NET_SUPPORTING_WM_CHECK");
    const auto supportedCookie = askAtom(c, "_NET_SUPPORTED");
    const auto requestCookie = askAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const auto extentsCookie = askAtom(c, "_NET_FRAME_EXTENTS");
    const auto geometry = reply(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const Atoms atoms { atom(c, checkCookie), atom(c, supportedCookie), atom(c, requestCookie),
        atom(c, extentsCookie) };
    if (!geometry || atoms.check == XCB_ATOM_NONE || atoms.supported == XCB_ATOM_NONE
        || atoms.request == XCB_ATOM_NONE || atoms.extents == XCB_ATOM_NONE)
        return sent;
    const xcb_window_t root = geometry->root;
    if (!managerAnswersRequests(c, root, atoms))
        return sent;

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atoms.request;
    xcb_send_event(c, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    sent.extents = atoms.extents;
    return sent;
}

} // namespace

void requestFrameExtents(QWidget* window)
{
    if (xcb_connection_t* const c = connectionFor(window))
        lastSent() = send(c, static_cast<xcb_window_t>(window->winId()));
}

std::optional<QMargins> frameExtentsBeforeShow(QWidget* window)
{
    xcb_connection_t* const c = connectionFor(window);
    if (!c)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (lastSent().window != id)
        lastSent() = send(c, id);
    const xcb_atom_t extents = lastSent().extents;
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;

    // Read the property rather than wait for its change event, which Qt's own event reader
    // would take first.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const auto v = property(c, id, extents, XCB_ATOM_CARDINAL);
        if (v && v->size() == 4) {
            // Left, right, top, bottom, in the screen's pixels.
            const qreal ratio = window->windowHandle()->devicePixelRatio();
            const auto [left, right, top, bottom] =
                std::array { (*v)[0], (*v)[1], (*v)[2], (*v)[3] };
            return QMargins(independentPixels(left, ratio), independentPixels(top, ratio),
                independentPixels(right, ratio), independentPixels(bottom, ratio));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace tandrel::platform
