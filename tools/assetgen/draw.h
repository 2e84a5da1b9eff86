// Procedural drawing of the compiled-in pictures. Every function is a pure
// function of its arguments and the random stream it is given.
#pragma once

#include "asset_plan.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace korvanta::assetgen {

// A small deterministic random stream (splitmix64). Its output depends on
// nothing but the seed, unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int integer(int lo, int hi) { return lo + static_cast<int>(uniform() * (hi - lo + 1)); }
    bool chance(double p) { return uniform() < p; }

private:
    std::uint64_t state_;
};

enum class EdgeStyle { normal, sharp, rounded };

// A gate picture: opaque black outside the opening, transparent inside, with
// the opening's border drawn in the style's softness (BGRA, 8 bits).
cv::Mat draw_gate_edge(const asset_plan::GateFormat& format, EdgeStyle style, float corner_radius, Random& random);

// The OFF picture: transparent everywhere.
cv::Mat draw_gate_off(const asset_plan::GateFormat& format);

// A perforation strip, one frame high; holes are black (negative) or white.
cv::Mat draw_perforations(const asset_plan::GateFormat& format, bool positive, Random& random);

// A damage tile: a light grey mark on black (BGR, 8 bits, equal channels).
cv::Mat draw_damage_tile(asset_plan::DamageKind kind, int width, int height, Random& random);

// The false-colour legend, two UHD pictures (BGRA, 8 bits) drawn over the frame one after the
// other. The gradient: transparent but for an opaque vertical strip, a linear grey ramp from white
// at its top to black at its bottom.
cv::Mat draw_false_color_gradient();
// The scale beside the strip: a half-transparent grey panel with white labels "109", "50" and "0",
// each with a tick on the panel's right edge level with the ramp's top, middle and bottom.
cv::Mat draw_false_color_scale();

}  // namespace korvanta::assetgen
