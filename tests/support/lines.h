#pragma once

#include "tandrel/text/utf.h"

#include <string>
#include <string_view>
#include <vector>

namespace tandrel::test {

// The lines of a packed line list, as a box would count them.
inline std::vector<std::u16string_view> splitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    for (;;) {
        const auto end = text.find(u'\n');
        lines.push_back(text.substr(0, end));
        if (end == std::u16string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

// Readable failure messages for UTF-16 text, whatever it holds.
inline std::string utf8(std::u16string_view s) { return tandrel::text::utf16ToUtf8Lenient(s); }

} // namespace tandrel::test
