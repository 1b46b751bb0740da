// Windows hands a program its command line in UTF-16. The narrow argv of main() would pass
// through the ANSI code page, where a Chinese key is lost (1252) or not UTF-8 (936); so the
// wide arguments are taken here and handed on in UTF-8, which the tool reads on every system.

#include <string>
#include <vector>
#include <windows.h>

int lookupMain(int argc, char** argv);

int wmain(int argc, wchar_t** wargv)
{
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        const int size = static_cast<int>(wcslen(wargv[i]));
        std::string arg;
        if (size > 0) {
            // A lone surrogate has no UTF-8 form. It is not replaced: the result is left
            // invalid, so the tool refuses the key as it refuses invalid UTF-8 elsewhere.
            const int length = WideCharToMultiByte(
                CP_UTF8, WC_ERR_INVALID_CHARS, wargv[i], size, nullptr, 0, nullptr, nullptr);
            if (length > 0) {
                arg.resize(static_cast<std::size_t>(length));
                WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wargv[i], size, arg.data(),
                    length, nullptr, nullptr);
            } else {
                arg.push_back('\xFF');
            }
        }
        args.push_back(std::move(arg));
    }
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return lookupMain(argc, argv.data());
}
