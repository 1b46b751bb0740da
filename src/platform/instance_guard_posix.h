#pragma once

// The POSIX single-instance claim with its two places passed in, so tests can point them at
// scratch directories. claimSingleInstance() passes $XDG_RUNTIME_DIR and "/tmp".

#include <string>
#include <string_view>

namespace tandrel::platform::detail {

// `runtimeDir` is the value of $XDG_RUNTIME_DIR, null when unset. `fallbackBase` is the
// directory in which the private per-user directory is made when the runtime directory cannot
// be used.
bool claimSingleInstanceIn(
    std::string_view productName, const char* runtimeDir, const char* fallbackBase);

// Name of the private directory inside the fallback base for this user and product, such as
// "tandrel-1000".
std::string privateDirName(std::string_view productName);

} // namespace tandrel::platform::detail
