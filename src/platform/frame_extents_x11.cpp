#include "tandrel/platform/frame_extents.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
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
// start this much. A later answer moves the window once it is up (onLateFrameExtents).
constexpr std::chrono::milliseconds kPatience(4);
constexpr std::chrono::microseconds kPollInterval(250);
// An answer later than this is not acted on: by then the user may have moved the window.
constexpr std::chrono::milliseconds kLateAnswerWindow(1000);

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
// window; whether it says it answers frame-extent requests.
struct Manager {
    bool running = false;
    bool answersRequests = false;
};

Manager manager(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms)
{
    const auto onRoot = property(c, root, atoms.check, XCB_ATOM_WINDOW);
    if (!onRoot || onRoot->empty())
        return {};
    const auto childCookie = askProperty(c, onRoot->front(), atoms.check, XCB_ATOM_WINDOW);
    const auto supportedCookie = askProperty(c, root, atoms.supported, XCB_ATOM_ATOM);
    const auto onChild = property(c, childCookie, XCB_ATOM_WINDOW);
    const auto supported = property(c, supportedCookie, XCB_ATOM_ATOM);
    if (!onChild || onChild->empty() || onChild->front() != onRoot->front())
        return {};
    return { true,
        supported
            && std::find(supported->begin(), supported->end(), atoms.request) != supported->end() };
}

int independentPixels(uint32_t pixels, qreal ratio)
{
    return static_cast<int>(std::lround(pixels / ratio));
}

// Left, right, top, bottom in the screen's pixels, as the property holds them.
std::optional<QMargins> readExtents(
    xcb_connection_t* c, xcb_window_t id, xcb_atom_t extents, const QWindow* handle)
{
    const auto v = property(c, id, extents, XCB_ATOM_CARDINAL);
    if (!v || v->size() != 4 || !handle)
        return std::nullopt;
    const qreal ratio = handle->devicePixelRatio();
    const auto [left, right, top, bottom] = std::array { (*v)[0], (*v)[1], (*v)[2], (*v)[3] };
    return QMargins(independentPixels(left, ratio), independentPixels(top, ratio),
        independentPixels(right, ratio), independentPixels(bottom, ratio));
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

// The request last sent: the window it was for, and the property that carries the frame, or none
// where no window manager runs. Where one runs but does not answer requests (KWin), nothing was
// asked, and the frame is known only once it has framed the window. One main window makes one
// request.
struct Sent {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
    bool asked = false;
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
    const Manager running = manager(c, root, atoms);
    if (!running.running)
        return sent;
    sent.extents = atoms.extents;
    if (!running.answersRequests)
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
    sent.asked = true;
    return sent;
}

} // namespace

void requestFrameExtents(QWidget* window)
{
    if (xcb_connection_t* const c = connectionFor(window))
        lastSent() = send(c, static_cast<xcb_window_t>(window->winId()));
}

namespace {

// Watches the X events for the frame extents to be set on one window, hands on the first that
// are not empty, and ends then or when it is too late for them to matter. An empty frame is not
// taken as final: mutter answers a request at once with one and sets the real frame when it
// maps the window.
class LateExtents : public QObject, public QAbstractNativeEventFilter {
public:
    LateExtents(
        QWidget* window, xcb_connection_t* c, Sent sent, std::function<void(QMargins)> known)
        : QObject(window)
        , m_window(window)
        , m_connection(c)
        , m_sent(sent)
        , m_known(std::move(known))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QTimer::singleShot(kLateAnswerWindow, this, [this] { end(); });
    }
    ~LateExtents() override
    {
        if (auto* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }
    LateExtents(const LateExtents&) = delete;
    LateExtents& operator=(const LateExtents&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_done || type != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window != m_sent.window || change->atom != m_sent.extents
            || change->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        // After Qt has seen the event too, so that it knows the frame when the window moves.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_done)
                    return;
                const auto frame = readExtents(
                    m_connection, m_sent.window, m_sent.extents, m_window->windowHandle());
                if (!frame || frame->isNull())
                    return;
                m_known(*frame);
                end();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    void end()
    {
        m_done = true;
        deleteLater();
    }

    QWidget* m_window;
    xcb_connection_t* m_connection;
    Sent m_sent;
    std::function<void(QMargins)> m_known;
    bool m_done = false;
};

} // namespace

std::optional<QMargins> frameExtentsBeforeShow(
    QWidget* window, std::function<void(QMargins)> toldLater)
{
    xcb_connection_t* const c = connectionFor(window);
    if (!c)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (lastSent().window != id)
        lastSent() = send(c, id);
    const Sent sent = lastSent();
    if (sent.extents == XCB_ATOM_NONE)
        return std::nullopt;

    // Read the property rather than wait for its change event, which Qt's own event reader
    // would take first. An empty answer ends the wait as any answer does, but the real frame
    // may follow it.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (sent.asked) {
        if (const auto frame = readExtents(c, id, sent.extents, window->windowHandle())) {
            if (!frame->isNull())
                return frame;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kPollInterval);
    }
    // Qt dispatches X events only once the event loop runs again, so a change made after the
    // last read reaches the watcher. It is owned by the window and ends itself.
    if (toldLater)
        new LateExtents(window, c, sent, std::move(toldLater));
    return std::nullopt;
}

} // namespace tandrel::platform
