#pragma once

// The window's place in the screen's own pixels.
//
// Qt's coordinates are the screen's divided by the scale factor, rounded: at a scale of 2 a
// window moves in steps of two screen pixels, and at 1.5 Qt cannot name one screen pixel in three.
// A window centred in them lands a pixel off the middle that the screen's own sizes give. Here the
// sizes are read, and the window placed, in screen pixels, below Qt.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

namespace tandrel::platform {

struct ScreenPixels {
    QRect desktop; // all screens together
    QSize client; // the window's client area
    QMargins frame; // as the system tells it now; none where it tells none yet
};

// Nothing where windows are not placed in screen pixels by the program (Wayland, offscreen), or
// where the native window does not exist yet.
std::optional<ScreenPixels> screenPixels(QWidget* window);

// Puts the frame's top-left corner at `frameTopLeft`, given the frame's sides, in screen pixels.
void moveFrameTo(QWidget* window, QPoint frameTopLeft, QMargins frame);

} // namespace tandrel::platform
