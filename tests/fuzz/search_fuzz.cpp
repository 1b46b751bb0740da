// Differential fuzzing of the search: the input's bytes, taken as UTF-16 code units (little
// endian, any value), are the key. The fast scan over the real table must give exactly what a
// plain line-by-line search gives, as views into the table itself or the notice alone.
//
// The plain search below is written from the search's contract, not from its code: split the
// table at '\n', fold a-z to A-Z on both sides, std::u16string::find in each line.

#include "tandrel/data/calorie_table.h"
#include "tandrel/lookup/search.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Line {
    std::size_t offset; // in the table
    std::size_t size;
};

std::u16string upper(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return out;
}

struct Table {
    std::u16string_view text = tandrel::data::calorieTable();
    std::vector<Line> lines;
    std::vector<std::u16string> folded;

    Table()
    {
        std::size_t begin = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'\n') {
                lines.push_back({ begin, i - begin });
                folded.push_back(upper(text.substr(begin, i - begin)));
                begin = i + 1;
            }
        }
    }
};

const Table& table()
{
    static const Table t;
    return t;
}

// Empty: the notice alone.
std::vector<Line> plainSearch(std::u16string_view key)
{
    std::vector<Line> found;
    if (key.empty())
        return found;
    const std::u16string k = upper(key);
    for (std::size_t i = 0; i < table().lines.size(); ++i) {
        if (table().folded[i].find(k) != std::u16string::npos)
            found.push_back(table().lines[i]);
    }
    return found;
}

[[noreturn]] void disagree(const char* what, std::size_t index)
{
    std::fprintf(stderr, "search disagrees with the plain search: %s (result %zu)\n", what, index);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string key(size / 2, u'\0');
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    const auto text = table().text;
    const auto got = tandrel::lookup::search(text, key);
    const auto want = plainSearch(key);

    if (want.empty()) {
        if (got.size() != 1)
            disagree("expected the notice alone", got.size());
        // By text: each translation unit may hold its own copy of the notice's literal.
        if (got[0] != tandrel::lookup::kNoMatchNotice)
            disagree("not the notice", 0);
        return 0;
    }
    if (got.size() != want.size())
        disagree("a different number of lines", got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Compared by address, not by text: each result must be the table's own line.
        const char16_t* p = got[i].data();
        if (p < text.data() || p + got[i].size() > text.data() + text.size())
            disagree(got[i] == tandrel::lookup::kNoMatchNotice ? "the notice where lines match"
                                                               : "a view outside the table",
                i);
        if (static_cast<std::size_t>(p - text.data()) != want[i].offset
            || got[i].size() != want[i].size)
            disagree("a different line", i);
    }
    return 0;
}
