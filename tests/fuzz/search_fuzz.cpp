// Differential fuzzing of the search: the input's bytes, taken as UTF-16 code units (little
// endian, any value), are the key. The fast scan over the real table must give exactly what the
// reference search gives: the same lines, in order, as views into the table itself.

#include "reference_search.h"
#include "tandrel/data/calorie_table.h"
#include "tandrel/lookup/search.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void disagree(const char* what, std::size_t index)
{
    std::fprintf(
        stderr, "search disagrees with the reference search: %s (result %zu)\n", what, index);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string key(size / 2, u'\0');
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    const auto text = tandrel::data::calorieTable();
    const auto got = tandrel::lookup::search(text, key);
    static const tandrel::test::ReferenceSearch reference(text);
    const auto want = reference(key);

    if (got.size() != want.size())
        disagree("a different number of lines", got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Compared by address, not by text: each result must be the table's own line.
        if (got[i].data() != want[i].data() || got[i].size() != want[i].size())
            disagree("a different line", i);
    }
    return 0;
}
