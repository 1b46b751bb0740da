// tandrel-lookup: the calorie search for scripts. Prints what the results box would show for a
// key, one line each, in UTF-8. Exit status: 0 lines matched, 1 none did (the window's no-match
// notice is printed instead), 2 misuse or a result that could not be written.

#include "stdout_writer.h"
#include "tandrel/data/calorie_table.h"
#include "tandrel/data/no_match_notice.h"
#include "tandrel/lookup/search.h"
#include "tandrel/text/utf.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr int kMatched = 0;
constexpr int kNoMatch = 1;
constexpr int kMisuse = 2;

constexpr std::string_view kUsage =
    "usage: tandrel-lookup [--] KEY\n"
    "Print every line of the calorie table that contains KEY (a-z compared without regard to\n"
    "case), or a notice when none does. Use -- before a KEY that starts with '-'.\n"
    "Exit status: 0 lines found, 1 none found, 2 wrong use or the result could not be\n"
    "written.\n";

int misuse(const char* what)
{
    std::fprintf(stderr, "tandrel-lookup: %s (try --help)\n", what);
    return kMisuse;
}

} // namespace

// The entry behind main() here and wmain() on Windows, with the arguments in UTF-8.
int lookupMain(int argc, char** argv)
{
    const char* keyArg = nullptr;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && (arg == "--help" || arg == "-h")) {
            return tandrel::cli::writeStdout(kUsage) ? kMatched : kMisuse;
        } else if (!optionsDone && arg.starts_with('-')) {
            return misuse("unknown option; put -- before a key that starts with '-'");
        } else if (keyArg) {
            return misuse("more than one key; quote a key that holds blanks");
        } else {
            keyArg = argv[i];
        }
    }
    if (!keyArg)
        return misuse("no key given");

    // Strict: a key with a byte changed could match lines the user never asked for.
    const auto key = tandrel::text::utf8ToUtf16Strict(keyArg);
    if (!key)
        return misuse("the key is not valid UTF-8");

    const auto lines = tandrel::lookup::search(tandrel::data::calorieTable(), *key);
    std::string out;
    // The table holds well-formed text only, so the lenient rule never has anything to replace.
    for (const auto line : lines) {
        out += tandrel::text::utf16ToUtf8Lenient(line);
        out += '\n';
    }
    if (lines.empty())
        out = tandrel::text::utf16ToUtf8Lenient(tandrel::data::kNoMatchNotice) + '\n';
    if (!tandrel::cli::writeStdout(out)) {
        std::fputs("tandrel-lookup: could not write the result\n", stderr);
        return kMisuse;
    }
    return lines.empty() ? kNoMatch : kMatched;
}

#ifndef _WIN32
int main(int argc, char** argv) { return lookupMain(argc, argv); }
#endif
