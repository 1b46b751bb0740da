#include "stdout_writer.h"
#include "tandrel/platform/wide_win.h"
#include "tandrel/text/utf.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tandrel::cli {

bool writeStdout(std::string_view utf8)
{
    if (utf8.empty())
        return std::fflush(stdout) == 0;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != INVALID_HANDLE_VALUE && out != nullptr && GetConsoleMode(out, &mode)) {
        std::fflush(stdout);
        // The tool hands over well-formed UTF-8 only; text that is not has no console form.
        const auto utf16 = tandrel::text::utf8ToUtf16Strict(utf8);
        if (!utf16)
            return false;
        const std::wstring wide = tandrel::platform::toWide(*utf16);
        // A console takes a limited amount per call on older systems; write in pieces.
        const wchar_t* p = wide.data();
        DWORD left = static_cast<DWORD>(wide.size());
        while (left > 0) {
            DWORD done = 0;
            if (!WriteConsoleW(out, p, left < 8192 ? left : 8192, &done, nullptr) || done == 0)
                return false;
            p += done;
            left -= done;
        }
        return true;
    }
    // Binary mode: the same bytes as on every other system, LF line ends included, so a
    // script reads one output whatever it runs on.
    _setmode(_fileno(stdout), _O_BINARY);
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size();
    return std::fflush(stdout) == 0 && written;
}

} // namespace tandrel::cli
