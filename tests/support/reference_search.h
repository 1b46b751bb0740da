#pragma once

// The search done the obvious way, to hold the fast scan against: split the line list at '\n',
// fold a-z to A-Z in a copy of each line and of the key, and look for the key with find().
// Written from what the search promises, not from how it does it. No Qt, no test framework: the
// tests, the fuzzer and the benchmark all use this one.

#include "lines.h"

#include <string>
#include <string_view>
#include <vector>

namespace tandrel::test {

inline std::u16string foldedCopy(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return out;
}

// Views into `lines`, in order; none when no line holds the key, and none for the empty key.
inline std::vector<std::u16string_view> referenceSearch(
    std::u16string_view lines, std::u16string_view key)
{
    std::vector<std::u16string_view> found;
    if (key.empty())
        return found;
    const std::u16string k = foldedCopy(key);
    for (const auto line : splitLines(lines)) {
        if (foldedCopy(line).find(k) != std::u16string::npos)
            found.push_back(line);
    }
    return found;
}

} // namespace tandrel::test
