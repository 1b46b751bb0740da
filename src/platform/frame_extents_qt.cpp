#include "tandrel/platform/frame_extents.h"

#include <QWidget>
#include <QWindow>

namespace tandrel::platform {

// Windows draws the frame itself, so Qt knows it as soon as the native window exists.
void requestFrameExtents(QWidget*) {}

std::optional<QMargins> frameExtentsBeforeShow(QWidget* window, std::function<void(QMargins)>)
{
    window->winId();
    if (const QWindow* handle = window->windowHandle())
        return handle->frameMargins();
    return std::nullopt;
}

} // namespace tandrel::platform
