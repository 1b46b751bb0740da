#pragma once

// Whether the user has asked the system to draw every window in high contrast. Only Windows has
// such a switch for all programs; elsewhere the answer is no, and the desktop's own palette is
// the user's choice to honour or not.

namespace tandrel::platform {

bool highContrastRequested();

} // namespace tandrel::platform
