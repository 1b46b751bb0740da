#include "tandrel/platform/utf16_win.h"

#include <climits>
#include <cstddef>
#include <windows.h>

namespace tandrel::platform {

// The strict flags make both calls fail on ill-formed input instead of putting U+FFFD in its
// place. The calls count in int, so a longer text is refused too.

std::optional<std::wstring> utf8ToUtf16(std::string_view utf8)
{
    if (utf8.empty())
        return std::wstring();
    if (utf8.size() > INT_MAX)
        return std::nullopt;
    const int size = static_cast<int>(utf8.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length)
        != length)
        return std::nullopt;
    return wide;
}

std::optional<std::string> utf16ToUtf8(std::wstring_view utf16)
{
    if (utf16.empty())
        return std::string();
    if (utf16.size() > INT_MAX)
        return std::nullopt;
    const int size = static_cast<int>(utf16.size());
    const int length = WideCharToMultiByte(
        CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, narrow.data(),
            length, nullptr, nullptr)
        != length)
        return std::nullopt;
    return narrow;
}

} // namespace tandrel::platform
