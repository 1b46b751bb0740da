#pragma once

// The search done the obvious way, to hold the fast scan against: split the line list at '\n',
// fold a-z to A-Z in a copy of each line and of the key, and look for the key in each folded line
// with find(). Written from what the search promises, not from how it does it. No Qt, no test
// framework: the tests, the fuzzer and the benchmark all use this one.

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

// Views into the lines it was made with, in order; none when no line holds the key, and none for
// the empty key. The folded copies are made once, so a caller that asks many times (the fuzzer)
// can keep one.
class ReferenceSearch {
public:
    explicit ReferenceSearch(std::u16string_view lines)
        : m_lines(splitLines(lines))
    {
        for (const auto line : m_lines)
            m_folded.push_back(foldedCopy(line));
    }

    std::vector<std::u16string_view> operator()(std::u16string_view key) const
    {
        std::vector<std::u16string_view> found;
        if (key.empty())
            return found;
        const std::u16string k = foldedCopy(key);
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_folded[i].find(k) != std::u16string::npos)
                found.push_back(m_lines[i]);
        }
        return found;
    }

private:
    std::vector<std::u16string_view> m_lines;
    std::vector<std::u16string> m_folded;
};

inline std::vector<std::u16string_view> referenceSearch(
    std::u16string_view lines, std::u16string_view key)
{
    return ReferenceSearch(lines)(key);
}

} // namespace tandrel::test
