#include "tandrel/platform/high_contrast.h"

namespace tandrel::platform {

bool highContrastRequested() { return false; }

} // namespace tandrel::platform
