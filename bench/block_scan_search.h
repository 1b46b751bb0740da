#pragma once

// The search as it was until the plain loop replaced it: units are tested a block at a time
// with no branch inside the block, so the compiler turns the test into vector compares, and only
// a block that holds the key's first unit is looked at unit by unit. Kept here so the benchmark
// keeps showing what the plain loop gives up (tens of microseconds inside a query that takes a
// millisecond from click to paint; see docs/PERFORMANCE.md).

#include "tandrel/lookup/search.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel::bench {

inline std::vector<std::u16string_view> blockScanSearch(
    std::u16string_view lines, std::u16string_view key)
{
    constexpr std::size_t kBlock = 32;
    constexpr char16_t kLineBreak = u'\n';
    using lookup::foldAsciiCase;

    // `a` and `b` are the two cases of one unit (the same unit twice where case does not apply).
    const auto blockHas = [](const char16_t* p, char16_t a, char16_t b) {
        unsigned hits = 0; // not bool: GCC vectorises an unsigned OR-reduction but not a bool one
        for (std::size_t i = 0; i < kBlock; ++i)
            hits |= (p[i] == a) | (p[i] == b);
        return hits != 0;
    };
    const auto matchesAt = [](const char16_t* p, std::u16string_view foldedKey) {
        for (std::size_t i = 0; i < foldedKey.size(); ++i) {
            if (foldAsciiCase(p[i]) != foldedKey[i])
                return false;
        }
        return true;
    };

    std::vector<std::u16string_view> found;
    std::u16string k(key);
    std::ranges::transform(k, k.begin(), foldAsciiCase);

    // A key with a line break is in no line; ruling it out here means a hit can never run across
    // the end of its line.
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

} // namespace tandrel::bench
