#include "tandrel/lookup/search.h"

#include <algorithm>
#include <string>

namespace tandrel::lookup {

std::vector<std::u16string_view> search(std::u16string_view lines, std::u16string_view key)
{
    std::vector<std::u16string_view> found;
    if (key.empty())
        return found;

    std::u16string folded(key);
    std::ranges::transform(folded, folded.begin(), foldAsciiCase);

    // Line by line, so a match can never run across the end of its line.
    for (std::size_t begin = 0; begin < lines.size();) {
        const std::size_t end = std::min(lines.find(u'\n', begin), lines.size());
        const std::u16string_view line = lines.substr(begin, end - begin);
        const auto hit = std::search(line.begin(), line.end(), folded.begin(), folded.end(),
            [](char16_t unit, char16_t keyUnit) { return foldAsciiCase(unit) == keyUnit; });
        if (hit != line.end())
            found.push_back(line);
        begin = end + 1;
    }
    return found;
}

} // namespace tandrel::lookup
