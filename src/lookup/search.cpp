#include "tandrel/lookup/search.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace tandrel::lookup {
namespace {

constexpr char16_t kLineBreak = u'\n';

// Units are tested a block at a time with no branch inside the block, so the compiler turns the
// test into vector compares; only a block that holds the key's first unit is looked at unit by
// unit. Most keys are rare in the table, so most of a query is this test.
constexpr std::size_t kBlock = 32;

// `a` and `b` are the two cases of one unit (the same unit twice where case does not apply).
bool blockHas(const char16_t* p, char16_t a, char16_t b)
{
    unsigned hits = 0; // not bool: GCC vectorises an unsigned OR-reduction but not a bool one
    for (std::size_t i = 0; i < kBlock; ++i)
        hits |= (p[i] == a) | (p[i] == b);
    return hits != 0;
}

bool matchesAt(const char16_t* p, std::u16string_view foldedKey)
{
    for (std::size_t i = 0; i < foldedKey.size(); ++i) {
        if (foldAsciiCase(p[i]) != foldedKey[i])
            return false;
    }
    return true;
}

} // namespace

std::vector<std::u16string_view> search(std::u16string_view lines, std::u16string_view key)
{
    std::vector<std::u16string_view> found;

    std::u16string k(key);
    std::ranges::transform(k, k.begin(), foldAsciiCase);

    // No line holds a line break, so a key with one is in none; ruling it out here means a hit
    // can never run across the end of its line.
    if (!k.empty() && k.size() <= lines.size() && k.find(kLineBreak) == std::u16string::npos) {
        const char16_t* text = lines.data();
        const char16_t upper = k.front();
        const char16_t lower = upper >= u'A' && upper <= u'Z' ? upper + 0x20 : upper;
        const std::size_t stop = lines.size() - k.size() + 1; // no match starts at or past this
        std::size_t pos = 0;
        while (pos < stop) {
            const std::size_t blockEnd = std::min(pos + kBlock, stop);
            if (blockEnd - pos == kBlock && !blockHas(text + pos, upper, lower)) {
                pos = blockEnd;
                continue;
            }
            while (pos < blockEnd
                && ((text[pos] != upper && text[pos] != lower) || !matchesAt(text + pos, k)))
                ++pos;
            if (pos == blockEnd)
                continue;
            // List the whole line once and go on after it.
            const std::size_t begin = pos == 0 ? 0 : lines.rfind(kLineBreak, pos - 1) + 1;
            const std::size_t end = std::min(lines.find(kLineBreak, pos + k.size()), lines.size());
            found.push_back(lines.substr(begin, end - begin));
            pos = end + 1;
        }
    }

    return found;
}

} // namespace tandrel::lookup
