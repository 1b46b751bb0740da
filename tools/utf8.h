#pragma once

// UTF-8 at the edge of the command-line tool; the search itself works in UTF-16 code units.

#include <optional>
#include <string>
#include <string_view>

namespace tandrel::cli {

// Strict decoding: overlong forms, encoded surrogates, values above U+10FFFF and truncated
// sequences are refused rather than replaced, so a key is never silently changed.
std::optional<std::u16string> utf8ToUtf16(std::string_view in);

// A lone surrogate, which no result line holds, becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view in);

} // namespace tandrel::cli
