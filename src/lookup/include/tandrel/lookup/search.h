#pragma once

// Keyword search over a line list.
//
// A line list is passed in the packed form a multi-line box hands out: the lines joined by '\n'.
// The search never copies a line; it returns views into that text, so the caller keeps the text
// alive for as long as it uses the result. It only searches: when nothing matched the result is
// empty, and what to tell the user then is up to whoever shows the result.

#include <string_view>
#include <vector>

namespace tandrel::lookup {

// a-z become A-Z; every other code unit, full-width letters included, stays as it is.
constexpr char16_t foldAsciiCase(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
}

// Every line of `lines` that contains `key`, compared after ASCII case folding, unchanged and in
// order, each once; none when no line does. An empty key matches nothing. Never fails.
std::vector<std::u16string_view> search(std::u16string_view lines, std::u16string_view key);

} // namespace tandrel::lookup
