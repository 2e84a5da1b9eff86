#pragma once

/// The sliders of the animated preset-driven tools (film breath, gate weave) as table rows: one row
/// per double parameter names it, says how it is shown and which range of the tool's `State`
/// structure it writes; a row that `follows_preset` is hidden and set by a chosen preset.

#include "korvanta/states/records.h"

namespace korvanta::ofx::detail {

template <class Tool>
struct RangeSlider {
    const char* name;
    const char* label;
    const char* hint;
    states::Range& (*field)(Tool&);
    bool follows_preset;

    const states::Range& of(const Tool& tool) const { return field(const_cast<Tool&>(tool)); }
};

/// The bounds of the animation period parameters, in frames.
inline constexpr int period_min = 1;
inline constexpr int period_max = 120;

}  // namespace korvanta::ofx::detail
