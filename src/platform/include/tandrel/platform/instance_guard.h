#pragma once

// One running copy per log-on session (per user where no session is known).
//
// The window calls this before anything else; a second copy started while the first runs simply
// ends with exit code 0, without a window or a message.

#include <string_view>

namespace tandrel::platform {

// True when no other process of this user's log-on session holds `productName` and this process
// now does; false when another one holds it, or when the claim cannot be made safely (the caller
// then ends quietly as well). The claim lasts until the process ends and is never given back by
// hand: the operating system drops it when the process goes, however it goes, crashes and kills
// included. Call it once per process.
bool claimSingleInstance(std::string_view productName);

} // namespace tandrel::platform
