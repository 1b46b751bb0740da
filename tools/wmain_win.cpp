// Windows hands a program its command line in UTF-16. The narrow argv of main() would pass
// through the ANSI code page, where a Chinese key is lost (1252) or not UTF-8 (936); so the
// wide arguments are taken here and handed on in UTF-8, which the tool reads on every system.

#include "tandrel/platform/wide_win.h"
#include "tandrel/text/utf.h"

#include <string>
#include <vector>

int lookupMain(int argc, char** argv);

int wmain(int argc, wchar_t** wargv)
{
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        // An argument with a lone surrogate has no UTF-8 form. It becomes the byte 0xFF, which
        // is never UTF-8, so the tool refuses it as it refuses invalid UTF-8 on other systems.
        auto arg = tandrel::text::utf16ToUtf8Strict(tandrel::platform::fromWide(wargv[i]));
        args.push_back(arg ? std::move(*arg) : std::string(1, '\xFF'));
    }
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return lookupMain(argc, argv.data());
}
