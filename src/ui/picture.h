#pragma once

// Pictures built into the program as plain pixels: 8-bit RGBA in the PAM format, stored without
// compression, made from the PNG sources at build time. Shown straight from the program's own
// memory, they take no image decoder at start-up, where each PNG would be inflated and
// unfiltered again at every start.

#include <QPixmap>

namespace tandrel::ui {

// `resource` names a picture such as ":/tandrel/pictures/banner.pam"; `devicePixelRatio` is
// that of the screen it was drawn for. A null pixmap when the resource is missing, compressed,
// or not an 8-bit RGBA picture that holds all of its pixels.
QPixmap builtInPicture(const QString& resource, qreal devicePixelRatio = 1.0);

} // namespace tandrel::ui
