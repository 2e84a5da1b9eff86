#pragma once

/// The bounds every reader of outside input (documents, preferences, records, images) keeps.

#include <cstddef>

namespace korvanta {

/// Objects and arrays nested deeper than this are a parse error, whatever the thread's stack.
inline constexpr std::size_t max_nesting_depth = 256;

}  // namespace korvanta
