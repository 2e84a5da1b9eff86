// The compiled-in gate formats and damage-tile tables as plain constants.
// Shared by the catalogue sources and the build-time picture generator, so the
// pictures are drawn with exactly the geometry the catalogue describes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korvanta::asset_plan {

// How the perforation holes of one picture (one frame height) are laid out.
enum class HoleLayout : std::uint8_t {
    middle,  // one hole at the vertical middle
    split,   // one hole cut in half by the top and bottom edge
    even,    // `holes` holes spaced evenly over the height
};

struct GateFormat {
    std::string_view id;
    std::string_view caption;
    float aspect_ratio;
    int width, height;                 // gate picture size
    int left, right, top, bottom;      // gate opening
    float exposure_offset;
    // Per shape (normal, sharp, rounded, OFF): the catalogue's shape parameter.
    std::array<float, 4> shape_parameter;
    std::string_view sharp_id;         // one format spells it differently
    std::string_view perforation_name;
    std::string_view perforation_id;
    bool perforation_left, perforation_right;
    int perforation_width;             // strip width; the strip is `height` tall
    HoleLayout hole_layout;
    int holes;
    float hole_width, hole_height;     // in pixels of the strip
    // Formats whose pictures are the same as another format's name it here
    // (index into gate_formats), otherwise their own index.
    int edge_pictures_of;
    int perforation_pictures_of;
};

inline constexpr std::string_view sharp = "film_gate_neat_sharp";

inline constexpr std::array<GateFormat, 7> gate_formats{{
    {"film_gates_super_8mm_133", "Super 8mm 1.33:1", 1.33f, 4096, 2254, 780, 3640, 50, 2204, 0.0f,
     {100, 25, 300, 0}, sharp, "Film Perforations Super 8mm", "film_perforations_super_8mm_133", true, false,
     1077, HoleLayout::middle, 1, 470, 600, 0, 0},
    {"film_gates_standard_16mm_137", "Standard 16mm 1.37:1", 1.37f, 4096, 2254, 620, 3490, 50, 2204, 0.0f,
     {50, 25, 175, 0}, sharp, "Film Perforation Standard 16mm", "film_perforations_standard_16mm_137", true, true,
     663, HoleLayout::split, 1, 520, 370, 1, 1},
    {"film_gates_super_16mm_166", "Super 16mm 1.66:1", 1.66f, 4420, 2254, 580, 4260, 50, 2204, 0.0f,
     {75, 25, 200, 0}, "film_gate_neat_Sharp", "Film Perforation Ultra 16mm", "film_perforations_standard_16mm_166",
     true, false, 663, HoleLayout::split, 1, 520, 370, 2, 1},
    {"film_gates_ultra_16mm_185", "Ultra 16mm 1.85:1", 1.85f, 4096, 2254, 380, 3740, 200, 2050, 0.0f,
     {50, 25, 200, 0}, sharp, "Film Perforation Ultra 16mm", "film_perforations_ultra_16mm_185", false, true,
     663, HoleLayout::split, 1, 520, 370, 3, 1},
    {"film_gates_academy_super_35mm_137", "Super 35mm 1.37:1", 1.37f, 4096, 2254, 620, 3490, 50, 2204, 1.0f,
     {50, 25, 175, 0}, sharp, "Film Perforations Academy Super 35mm", "film_perforations_academy_super_35mm_137",
     true, true, 791, HoleLayout::even, 4, 330, 235, 1, 4},
    {"film_gates_widescreen_35mm_185", "Widescreen 35mm 1.85:1", 1.85f, 4096, 1654, 624, 3490, 36, 1616, 1.0f,
     {50, 25, 175, 0}, sharp, "Film Perforations Widescreen 35mm", "film_perforations_widescreen_35mm_185", true,
     true, 790, HoleLayout::even, 3, 325, 230, 5, 5},
    {"film_gates_ultra_panavision_65mm_276", "Ultra Panavision 65mm 2.76:1", 2.76f, 8400, 2808, 590, 7800, 50, 2750,
     1.0f, {0, 25, 75, 250}, sharp, "Film Perforations Ultra Panavision 65mm",
     "film_perforations_ultra_panavision_65mm_276", true, true, 790, HoleLayout::even, 5, 330, 234, 6, 6},
}};

// Gate shapes in selector order; the second id is per format (see GateFormat::sharp_id).
struct GateShape {
    std::string_view id;
    std::string_view name;
    int pictures;
};
inline constexpr std::array<GateShape, 4> gate_shapes{{
    {"film_gate_neat_normal", "Neat Normal", 10},
    {sharp, "Neat Sharp", 10},
    {"film_gate_neat_rounded", "Neat Rounded", 10},
    {"film_gate_empty", "OFF", 1},
}};
inline constexpr int perforation_pictures = 10;

// One run of equally sized tiles in table order.
struct TileRun {
    int count;
    int width, height;
};

enum class DamageKind : std::uint8_t { dust, hairs, scratches };

inline constexpr std::array<TileRun, 4> dust_tile_runs{{{200, 128, 128}, {200, 16, 16}, {200, 32, 32}, {200, 64, 64}}};
inline constexpr std::array<TileRun, 3> hairs_tile_runs{{{200, 128, 128}, {200, 256, 256}, {200, 64, 64}}};
inline constexpr std::array<TileRun, 4> scratches_tile_runs{
    {{50, 256, 1024}, {50, 64, 128}, {50, 128, 256}, {50, 128, 512}}};

}  // namespace korvanta::asset_plan
