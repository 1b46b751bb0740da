#pragma once

// The POSIX single-instance claim with its inputs passed in, so tests can point it at scratch
// directories and sessions. claimSingleInstance() passes $XDG_SESSION_ID, "/run/user/<uid>" and
// "/tmp".

#include <string>
#include <string_view>

namespace tandrel::platform::detail {

// `sessionId` names the log-on session, null when none is known; anything but 1 to 64 ASCII
// letters and digits counts as none, and the claim is then made per user. `runtimeDir` is the
// user's runtime directory. `fallbackBase` is the directory in which the private per-user
// directory is made when the runtime directory cannot be used.
bool claimSingleInstanceIn(std::string_view productName, const char* sessionId,
    const char* runtimeDir, const char* fallbackBase);

// Name of the private directory inside the fallback base for this user and product, such as
// "tandrel-1000".
std::string privateDirName(std::string_view productName);

// Name of the lock file: "Tandrel-session-3" for session "3", "Tandrel" when no valid session is
// given.
std::string lockFileName(std::string_view productName, const char* sessionId);

} // namespace tandrel::platform::detail
