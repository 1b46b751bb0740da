#include "tandrel/platform/instance_guard.h"
#include "tandrel/platform/utf16_win.h"

#include <windows.h>

namespace tandrel::platform {

bool claimSingleInstance(std::string_view productName)
{
    // The product name is ASCII; anything else is widened from UTF-8 so the name stays the same
    // object name whichever code page the system runs. A name that is not UTF-8 is no claim.
    const auto name = utf8ToUtf16(productName);
    if (!name || name->empty())
        return false;

    const HANDLE mutex = CreateMutexW(nullptr, TRUE, name->c_str());
    if (mutex == nullptr)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    // Deliberately never closed: the open handle is the claim, and Windows closes it when the
    // process ends, however it ends.
    return true;
}

} // namespace tandrel::platform
