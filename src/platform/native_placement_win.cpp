#include "tandrel/platform/native_placement.h"

#include <QCoreApplication>
#include <QWidget>
#include <windows.h>

namespace tandrel::platform {

std::optional<ScreenPixels> screenPixels(QWidget* window)
{
    const auto hwnd = reinterpret_cast<HWND>(window->internalWinId());
    RECT outer {};
    RECT client {};
    POINT origin {};
    if (!hwnd || !GetWindowRect(hwnd, &outer) || !GetClientRect(hwnd, &client)
        || !ClientToScreen(hwnd, &origin))
        return std::nullopt;
    // The program is aware of each monitor's density (Qt makes it so), so the system answers in
    // screen pixels.
    const QRect desktop(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    const QMargins frame(origin.x - outer.left, origin.y - outer.top,
        outer.right - (origin.x + client.right), outer.bottom - (origin.y + client.bottom));
    return ScreenPixels { desktop, QSize(client.right, client.bottom), frame };
}

void moveFrameTo(QWidget* window, QPoint frameTopLeft, QMargins)
{
    // The window's rectangle is its frame.
    const auto hwnd = reinterpret_cast<HWND>(window->internalWinId());
    if (!hwnd)
        return;
    SetWindowPos(hwnd, nullptr, frameTopLeft.x(), frameTopLeft.y(), 0, 0,
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Qt hears of the move at once but tells the widget only from its event queue; shown before
    // then, the widget would hand its old place back to the window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace tandrel::platform
