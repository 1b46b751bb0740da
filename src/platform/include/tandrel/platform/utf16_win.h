#pragma once

// UTF-8, which the program uses everywhere, and UTF-16, which the wide Win32 calls take (Windows
// only: there wchar_t is a UTF-16 code unit).
//
// Ill-formed input, bytes that are not UTF-8 or a surrogate without its partner, has no result at
// all: nothing is replaced or dropped, so a caller never passes on a text other than the one it
// was given. Empty input gives an empty result.

#include <optional>
#include <string>
#include <string_view>

namespace tandrel::platform {

std::optional<std::wstring> utf8ToUtf16(std::string_view utf8);
std::optional<std::string> utf16ToUtf8(std::wstring_view utf16);

} // namespace tandrel::platform
