#pragma once

// The frame that the window manager draws around a top-level window, known before the window is
// first shown, so that the window can be placed frame included without moving once it is up.

#include <QMargins>
#include <optional>

class QWidget;

namespace tandrel::platform {

// The frame's width on each side, in the window's own (device-independent) pixels. Creates the
// native window if it does not exist yet. Nothing when the system does not say in time: no window
// manager, one that does not answer, or a system that places windows itself (Wayland).
std::optional<QMargins> frameExtentsBeforeShow(QWidget* window);

} // namespace tandrel::platform
