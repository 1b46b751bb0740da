#pragma once

namespace tandrel {

// The window's caption, the application title and the single-instance name: one text for all.
inline constexpr char kProductName[] = "Tandrel";

// The product's name as an ASCII identifier, carried in the query of the web links.
inline constexpr char kProductWord[] = "Pelvora";

} // namespace tandrel
