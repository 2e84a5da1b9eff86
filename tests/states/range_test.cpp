#include "korvanta/states/state.h"

#include <gtest/gtest.h>

namespace korvanta::states {
namespace {

TEST(RangeTest, MapsLinearlyAndInverted) {
    struct Case {
        Range range;
        bool invert;
        float expected;
    };
    const Case cases[] = {
        {{0, -100, 100, -0.8f, 0.8f}, false, 0},
        {{0, -100, 100, -0.8f, 0.8f}, true, 0},
        {{50, 0, 100, 0, 6}, false, 3},
        {{100, 0, 100, 0, 1}, false, 1},
        {{100, 0, 100, 0, 1}, true, 0},
        {{-100, -100, 100, -1, 1}, false, -1},
        {{-100, -100, 100, -1, 1}, true, 1},
        {{25, 0, 100, 1, 0.5f}, false, 0.875f},  // falling output scale
        {{75, 100, 0, 0.1f, 16}, false, 4.075f},  // min above max, as grain's resolution factor
        {{75, 100, 0, 0.1f, 16}, true, 12.025f},
        {{150, 0, 100, 0, 1}, false, 1.5f},  // values outside the bounds are not clamped
        {{5, 5, 5, 0.25f, 1}, false, 0.25f},  // equal bounds: the low end, not a division by zero
        {{5, 5, 5, 0.25f, 1}, true, 0.25f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.range.map(c.invert), c.expected)
            << "{" << c.range.value << ", " << c.range.min << ", " << c.range.max << ", " << c.range.out_min
            << ", " << c.range.out_max << "} invert " << c.invert;
    }
}

TEST(RangeTest, DefaultReadingsBuiltOnMap) {
    const State d;
    struct Case {
        const char* name;
        float actual;
        float expected;
    };
    const Case cases[] = {
        {"bloom diffusion radius", Bloom::get_diffusion_radius(d.bloom_options.bloom), 8.4f},
        {"bloom wide diffusion radius", Bloom::get_diffusion_radius_wide(d.bloom_options), 25.2f},
        {"film breath exposure", d.film_breath.exposure.impact.map(), 0.02f},
        {"film breath contrast", d.film_breath.contrast.impact.map(), 0.4f},
        {"film breath colour", d.film_breath.color.impact.map(), 0.5f},
        {"film breath impact", d.film_breath.impact.map(), 1.0f},
        {"gate weave x", d.gate_weave.translate_curve_x.impact.map(), 0.00025f},
        {"gate weave y", d.gate_weave.translate_curve_y.impact.map(), 0.00025f},
        {"gate weave rotation", d.gate_weave.rotate.impact.map(), 0.0005f},
        {"gate weave impact", d.gate_weave.impact.map(), 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace
}  // namespace korvanta::states
