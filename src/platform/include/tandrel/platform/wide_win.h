#pragma once

// The wide Win32 calls take UTF-16 as wchar_t, which is a 16-bit code unit on Windows; the
// program's UTF-16 is char16_t. These change the type and leave every code unit as it is, lone
// surrogates included: turning text into UTF-8 or back is tandrel/text/utf.h's, under its rules.

#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 on Windows only");

namespace tandrel::platform {

inline std::wstring toWide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

inline std::u16string fromWide(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace tandrel::platform
