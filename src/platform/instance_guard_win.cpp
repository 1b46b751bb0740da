#include "tandrel/platform/instance_guard.h"
#include "tandrel/platform/wide_win.h"
#include "tandrel/text/utf.h"

#include <windows.h>

namespace tandrel::platform {

bool claimSingleInstance(std::string_view productName)
{
    // The product name is ASCII; anything else is widened from UTF-8 so the name stays the same
    // object name whichever code page the system runs. A name that is not UTF-8 is no claim.
    const auto name = text::utf8ToUtf16Strict(productName);
    if (!name || name->empty())
        return false;

    const HANDLE mutex = CreateMutexW(nullptr, TRUE, toWide(*name).c_str());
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
