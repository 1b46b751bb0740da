#pragma once

#include <span>
#include <string_view>

namespace tandrel::data {

// The 34 lines of notes on daily energy needs, in the order they are shown.
std::span<const std::u16string_view> referenceNotes();

} // namespace tandrel::data
