#pragma once

// UTF-8, which the command line, the console and file names speak, and UTF-16, which the search
// and the wide Win32 calls work in, under two rules for text that is ill-formed: bytes that are
// not UTF-8 (overlong forms, encoded surrogates, values above U+10FFFF, sequences cut short), or
// a surrogate without its partner.
//
// Strict: ill-formed input has no result at all, so a caller never passes on a text other than
// the one it was given. Use it for what goes on to be looked up or named: a key, an object name.
//
// Lenient: each ill-formed part becomes U+FFFD (one for each maximal ill-formed subsequence, as
// Unicode recommends), so there is always a result. Use it for what is only shown.
//
// Empty input gives an empty result under both.

#include <optional>
#include <string>
#include <string_view>

namespace tandrel::text {

std::optional<std::u16string> utf8ToUtf16Strict(std::string_view utf8);
std::optional<std::string> utf16ToUtf8Strict(std::u16string_view utf16);

std::u16string utf8ToUtf16Lenient(std::string_view utf8);
std::string utf16ToUtf8Lenient(std::u16string_view utf16);

} // namespace tandrel::text
