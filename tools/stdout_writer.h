#pragma once

// Writing the result where the user reads it. A pipe or a file gets the UTF-8 bytes as they are
// on every system; a Windows console gets UTF-16 through WriteConsoleW, because it would show
// UTF-8 bytes through the console's code page (936 on a Chinese system) as mojibake.

#include <string_view>

namespace tandrel::cli {

// False when not everything could be written (a full disk, a closed pipe).
bool writeStdout(std::string_view utf8);

} // namespace tandrel::cli
