#pragma once

#include <cstddef>
#include <string_view>

namespace tandrel::data {

// The calorie table in the form a multi-line box holds it: 1715 lines joined by '\n', the 858
// entry lines at even indexes and an empty line between each two. Lives for the whole program.
std::u16string_view calorieTable();

inline constexpr std::size_t kCalorieTableLineCount = 1715;

} // namespace tandrel::data
