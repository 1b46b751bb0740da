#include "tandrel/platform/native_placement.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace tandrel::platform {
namespace {

xcb_connection_t* connectionFor(const QWidget* window)
{
    // The offscreen platform answers as an X11 application too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection()
        || !window->internalWinId())
        return nullptr;
    return x11->connection();
}

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T> Reply<T> reply(T* r) { return Reply<T>(r, &std::free); }

} // namespace

std::optional<ScreenPixels> screenPixels(QWidget* window)
{
    xcb_connection_t* const c = connectionFor(window);
    if (!c)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    static constexpr char name[] = "_NET_FRAME_EXTENTS";
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto atomCookie = xcb_intern_atom(c, 1, std::strlen(name), name);
    const auto geometry = reply(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const auto atom = reply(xcb_intern_atom_reply(c, atomCookie, nullptr));
    if (!geometry)
        return std::nullopt;
    // The root window spans every monitor.
    const auto rootCookie = xcb_get_geometry(c, geometry->root);
    std::optional<xcb_get_property_cookie_t> extentsCookie;
    if (atom && atom->atom != XCB_ATOM_NONE)
        extentsCookie = xcb_get_property(c, 0, id, atom->atom, XCB_ATOM_CARDINAL, 0, 4);
    const auto root = reply(xcb_get_geometry_reply(c, rootCookie, nullptr));
    if (!root)
        return std::nullopt;
    ScreenPixels pixels { QRect(root->x, root->y, root->width, root->height),
        QSize(geometry->width, geometry->height), QMargins() };
    if (extentsCookie) {
        const auto extents = reply(xcb_get_property_reply(c, *extentsCookie, nullptr));
        if (extents && extents->type == XCB_ATOM_CARDINAL && extents->format == 32
            && xcb_get_property_value_length(extents.get()) == 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
            // Left, right, top, bottom.
            pixels.frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
    }
    return pixels;
}

void moveFrameTo(QWidget* window, QPoint frameTopLeft, QMargins frame)
{
    xcb_connection_t* const c = connectionFor(window);
    if (!c)
        return;
    // The client area is placed, as Qt places it: the window manager puts its frame around it.
    const QPoint client = frameTopLeft + QPoint(frame.left(), frame.top());
    const uint32_t values[] = { uint32_t(client.x()), uint32_t(client.y()) };
    xcb_configure_window(c, static_cast<xcb_window_t>(window->internalWinId()),
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(c);
}

} // namespace tandrel::platform
