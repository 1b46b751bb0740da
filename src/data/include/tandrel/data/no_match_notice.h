#pragma once

#include <string_view>

namespace tandrel::data {

// Shown alone in place of the results when no line of the calorie table holds the key, by the
// window and by tandrel-lookup alike, so a script sees what a user would. ASCII comma and full
// stop. The search itself never returns it: it only finds lines.
inline constexpr std::u16string_view kNoMatchNotice = u"对不起,没有查到您要的信息.";

} // namespace tandrel::data
