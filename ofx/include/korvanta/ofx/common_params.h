/*
 * Fixed names and display texts for the shared page, options group, precision choice and disable
 * button, as inline constants with one definition across all including sources.
 */
#pragma once

/// The options every product declares after its tools' groups.

namespace korvanta::ofx::common {

inline constexpr const char* page_name = "main_page";
inline constexpr const char* group_name = "propertiesGroup";
inline constexpr const char* group_label = "Options";
inline constexpr const char* group_long_label = "Korvanta Common Options";
inline constexpr const char* group_hint = "Options";

inline constexpr const char* precision_name = "precisionComputation";
inline constexpr const char* precision_label = "Quality";
inline constexpr const char* precision_hint = "Choose Precision Computation";
// The value "half" is shown as "Normal - fast", while "normal" is shown as "High - slow", so
// compare values, not labels.
inline constexpr const char* precision_half = "half";
inline constexpr const char* precision_half_label = "Normal - fast";
inline constexpr const char* precision_normal = "normal";
inline constexpr const char* precision_normal_label = "High - slow";

// OFX identifies a parameter by its name; the label is display text.
inline constexpr const char* all_disable_name = "allDisableButton";
inline constexpr const char* all_disable_label = "Disable All Tools";

}  // namespace korvanta::ofx::common
