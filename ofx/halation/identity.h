#pragma once

/// The product: Korvanta Halation, the input and halation tools, halation on by default.

#include <cstdint>

namespace korvanta::ofx::KorvantaHalationCuda_x86_64::v7 {

inline constexpr const char* plugin_identifier = "com.korvanta.halation.v7";
inline constexpr const char* identifier_prefix = "com.korvanta.halation.";
inline constexpr const char* plugin_label = "Korvanta Halation";
inline constexpr const char* plugin_description =
    "Korvanta Halation OFX Plugin is a tool for create realistic film halation emulation.";
inline constexpr const char* version_label = "v7";
inline constexpr unsigned version_major = 7;
inline constexpr unsigned version_minor = 3;
inline constexpr int version_micro = 1;
inline constexpr int version_build = 614;
inline constexpr const char* version_suffix = " 7.3.1";
inline constexpr const char* plugin_grouping = "Film Emulation";
inline constexpr std::uint32_t tool_mask = 1541;      // 0x605: input, defringe, halation, blue compensation
inline constexpr std::uint32_t default_on_mask = 512;  // 0x200: halation
/// The user object's flags: its profile storages are read-only.
inline constexpr std::int32_t user_flags = 12;

}  // namespace korvanta::ofx::KorvantaHalationCuda_x86_64::v7
