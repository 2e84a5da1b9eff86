#pragma once

/// The tools of the system and how a product's tool mask selects them: one or more mask bits
/// per effect control, further bits that switch parts of a tool on, and the three orders in which
/// the factory and the instance walk the controls.

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvanta::ofx {

/// Control slots, in slot order.
enum class Tool : std::uint8_t {
    Input,
    FilmProfile,
    FilmExpand,
    FilmPrint,
    FilmCompression,
    MonitorColors,
    Grain,
    Halation,
    Bloom,
    Vignette,
    FilmBreath,
    GateWeave,
    FilmDamage,
    Overscan,
    Export,
    Output,
    Blur,
    ColorChecker,
};
inline constexpr std::size_t tool_count = 18;

namespace mask {
inline constexpr std::uint32_t input = 0x1;
inline constexpr std::uint32_t camera = 0x2;
inline constexpr std::uint32_t ca_reduction = 0x4;
inline constexpr std::uint32_t film_profile = 0x8;
inline constexpr std::uint32_t film_expand = 0x10;
inline constexpr std::uint32_t print = 0x20;
inline constexpr std::uint32_t print_media = 0x40;
inline constexpr std::uint32_t color_head = 0x80;
inline constexpr std::uint32_t grain = 0x100;
inline constexpr std::uint32_t halation = 0x200;
inline constexpr std::uint32_t halation_blue_compensation = 0x400;
inline constexpr std::uint32_t bloom = 0x800;
inline constexpr std::uint32_t vignette = 0x1000;
inline constexpr std::uint32_t monitor_colors = 0x2000;
inline constexpr std::uint32_t film_breath = 0x4000;
inline constexpr std::uint32_t gate_weave = 0x8000;
inline constexpr std::uint32_t output = 0x10000;
inline constexpr std::uint32_t export_lut = 0x20000;
inline constexpr std::uint32_t film_compression = 0x40000;
inline constexpr std::uint32_t developer = 0x80000;
inline constexpr std::uint32_t film_damage = 0x100000;
inline constexpr std::uint32_t overscan = 0x200000;
inline constexpr std::uint32_t blur = 0x40000000;
inline constexpr std::uint32_t color_checker = 0x80000000;
}  // namespace mask

/// The mask bits of which any one offers the tool's control.
inline constexpr std::array<std::uint32_t, tool_count> tool_bits = {
    mask::input,         mask::film_profile, mask::film_expand,
    mask::print | mask::color_head | mask::film_breath,
    mask::film_compression, mask::monitor_colors, mask::grain, mask::halation, mask::bloom, mask::vignette,
    mask::film_breath,   mask::gate_weave,   mask::film_damage, mask::overscan, mask::export_lut, mask::output,
    mask::blur,          mask::color_checker,
};

constexpr bool offers(std::uint32_t tool_mask, Tool tool) {
    return (tool_mask & tool_bits[static_cast<std::size_t>(tool)]) != 0;
}

/// The order in which the factory and the instance create the controls.
inline constexpr std::array<Tool, tool_count> creation_order = {
    Tool::Input,      Tool::FilmProfile, Tool::FilmPrint, Tool::FilmCompression, Tool::FilmExpand,
    Tool::MonitorColors, Tool::Grain,    Tool::Halation,  Tool::Bloom,           Tool::Vignette,
    Tool::FilmBreath, Tool::GateWeave,   Tool::FilmDamage, Tool::Overscan,       Tool::Output,
    Tool::Export,     Tool::Blur,        Tool::ColorChecker,
};

/// The order of the tools' groups for the user (describe-in-context).
inline constexpr std::array<Tool, tool_count> describe_order = {
    Tool::Input,     Tool::FilmProfile, Tool::FilmCompression, Tool::FilmExpand, Tool::FilmPrint,
    Tool::Grain,     Tool::Halation,    Tool::Bloom,           Tool::FilmDamage, Tool::FilmBreath,
    Tool::GateWeave, Tool::Overscan,    Tool::Vignette,        Tool::MonitorColors, Tool::Output,
    Tool::Export,    Tool::Blur,        Tool::ColorChecker,
};

/// The order in which the instance's controls read their parameters and react to changes.
inline constexpr std::array<Tool, tool_count> update_order = {
    Tool::Input,      Tool::FilmProfile, Tool::FilmCompression, Tool::FilmExpand, Tool::FilmPrint,
    Tool::Halation,   Tool::Bloom,       Tool::Grain,           Tool::FilmBreath, Tool::FilmDamage,
    Tool::GateWeave,  Tool::Overscan,    Tool::Vignette,        Tool::Blur,       Tool::ColorChecker,
    Tool::MonitorColors, Tool::Output,   Tool::Export,
};

}  // namespace korvanta::ofx
