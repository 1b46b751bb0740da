#pragma once

// The frame that the window manager draws around a top-level window, known before the window is
// first shown, so that the window can be placed frame included without moving once it is up.

#include <QMargins>
#include <functional>
#include <optional>

class QWidget;

namespace tandrel::platform {

// Asks the window manager now for the frame it will draw, so that it answers while the rest of
// the window is built. Creates the native window: call it once the window's flags are final.
void requestFrameExtents(QWidget* window);

// The frame's width on each side, in the window's own (device-independent) pixels. Creates the
// native window if it does not exist yet, and asks unless requestFrameExtents did. Nothing when
// the system does not say within a few milliseconds: no window manager, one that does not answer,
// answers late or with an empty frame, or a system that places windows itself (Wayland). Where a
// window manager runs, `toldLater` is called if it tells a frame that is not empty within a
// second after all, whether in answer or when it frames the window.
std::optional<QMargins> frameExtentsBeforeShow(
    QWidget* window, std::function<void(QMargins)> toldLater = {});

} // namespace tandrel::platform
