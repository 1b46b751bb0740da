#include "stdout_writer.h"

#include <cstdio>

namespace tandrel::cli {

bool writeStdout(std::string_view utf8)
{
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size();
    return std::fflush(stdout) == 0 && written;
}

} // namespace tandrel::cli
