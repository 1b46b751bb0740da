#include "tandrel/lookup/search.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace tandrel::lookup {
namespace {

constexpr char16_t kLineBreak = u'\n';

// Units are tested a block at a time with no branch inside the block, so the compiler can turn
// the test into vector compares; only a block that holds the key's first unit is looked at
// unit by unit. This keeps a full-table scan within a few times a plain memchr.
constexpr std::size_t kBlock = 32;

bool blockHas(const char16_t* p, char16_t folded)
{
    bool any = false;
    for (std::size_t i = 0; i < kBlock; ++i)
        any |= foldAsciiCase(p[i]) == folded;
    return any;
}

bool matchesAt(std::u16string_view text, std::size_t pos, std::u16string_view foldedKey)
{
    for (std::size_t i = 0; i < foldedKey.size(); ++i) {
        if (foldAsciiCase(text[pos + i]) != foldedKey[i])
            return false;
    }
    return true;
}

} // namespace

std::vector<std::u16string_view> search(std::u16string_view lines, std::u16string_view key)
{
    std::vector<std::u16string_view> found;

    std::u16string folded(key);
    std::ranges::transform(folded, folded.begin(), foldAsciiCase);
    const std::u16string_view k = folded;

    if (!k.empty() && k.size() <= lines.size()) {
        const char16_t first = k.front();
        const std::size_t last = lines.size() - k.size(); // last position a match can start at
        std::size_t pos = 0;
        while (pos <= last) {
            if (pos + kBlock <= last + 1 && !blockHas(lines.data() + pos, first)) {
                pos += kBlock;
                continue;
            }
            if (foldAsciiCase(lines[pos]) != first || !matchesAt(lines, pos, k)) {
                ++pos;
                continue;
            }
            // A hit: it counts only if it lies within one line, and that line is listed once.
            const std::size_t begin = lines.rfind(kLineBreak, pos) + 1; // npos + 1 == 0
            const std::size_t end = std::min(lines.find(kLineBreak, pos), lines.size());
            if (pos + k.size() <= end) {
                found.push_back(lines.substr(begin, end - begin));
                pos = end + 1;
            } else {
                ++pos;
            }
        }
    }

    if (found.empty())
        found.push_back(kNoMatchNotice);
    return found;
}

} // namespace tandrel::lookup
