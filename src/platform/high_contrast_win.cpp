#include "tandrel/platform/high_contrast.h"

#include <windows.h>

namespace tandrel::platform {

bool highContrastRequested()
{
    HIGHCONTRASTW contrast {};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0)
        && (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

} // namespace tandrel::platform
