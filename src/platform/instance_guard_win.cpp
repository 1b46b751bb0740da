#include "tandrel/platform/instance_guard.h"

#include <cstddef>
#include <string>
#include <windows.h>

namespace tandrel::platform {
namespace {

// The product name is ASCII; anything else is widened from UTF-8 so the name stays the same
// object name whichever code page the system runs.
std::wstring widen(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

} // namespace

bool claimSingleInstance(std::string_view productName)
{
    const std::wstring name = widen(productName);
    if (name.empty())
        return false;

    const HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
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
