#pragma once
// The demo's night street, drawn in linear light: a dark sky gradient, street lamps, a neon sign,
// a car with specular glints, a skin-tone patch and fine high-contrast edges. Highlights run far
// above 1.0, as a camera's scene-referred values do.

#include <vector>

namespace korvanta::demo {

/// Linear RGBA floats, bottom row first (the OpenFX row order).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;
    float* at(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const float* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Picture draw_night_scene(int width, int height);

/// The product's input encoding, "rec_709_g22": Rec.709 primaries, a pure 2.2 power; values
/// above 1.0 are kept (odd-symmetric below 0).
void encode_g22(Picture& picture);

/// A before/after pair side by side for viewing: decoded, tone-mapped (highlights rolled off),
/// display-encoded to 0..1.
Picture side_by_side(const Picture& before, const Picture& after);

}  // namespace korvanta::demo
