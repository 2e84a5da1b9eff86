/*
 * Checks the arithmetic that places a gate opening over a picture: size and centre, fit scale, the
 * two zooms, fitted sizes and the mapping of a control value to its output range. The fit scale
 * feeds both zooms, and the zoom in turn feeds the fitted size, so a change to the first shifts
 * the numbers in several tests. Most cases use format 5 with a 1920 by 1080 target. Empty and
 * not-a-number inputs have tests of their own.
 */
#include "korvanta/assets/gate_repository.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvanta {
namespace {

// Stands for a texture descriptor: a size plus fields the fitting must keep.
struct Extent {
    std::size_t width = 0;
    std::size_t height = 0;
    // The default differs from the 3 used in the fitting cases, so a result of 3 proves that the
    // field came from the picture and not from the target.
    int format = 7;
};

// Numbers formats from 1. A 0 wraps to the largest size_t, which `at` rejects.
const OverscanBundleDefinition& format(std::size_t number) {
    return gate_catalogue().at(number - 1);
}

// About three float steps for values just above 0.5.
constexpr float tolerance = 2e-7f;

// The centre is the middle of the opening divided by the picture size: for format 1, x is (780 +
// 3640) / 2 / 4096 = 0.53955.
TEST(GateGeometry, SizeAndCentreOfTheOpening) {
    const struct {
        std::size_t format;
        float width, height, x, y;
    } cases[] = {
        {1, 2860, 2154, 0.53955078125f, 0.5f},
        {5, 2870, 2154, 0.501708984375f, 0.5f},
        {7, 7210, 2700, 0.4994048f, 0.4985755f},
    };
    for (const auto& c : cases) {
        const auto size = format(c.format).frame.get_size();
        const auto centre = format(c.format).frame.get_center();
        EXPECT_EQ(size.x.get(), c.width) << c.format;
        EXPECT_EQ(size.y.get(), c.height) << c.format;
        EXPECT_NEAR(centre.x.get(), c.x, tolerance) << c.format;
        EXPECT_NEAR(centre.y.get(), c.y, tolerance) << c.format;
    }
}

TEST(GateGeometry, FitScaleTakesTheLargerAxisAndTheOffCentreFactor) {
    const Extent hd{1920, 1080}, opening{2870, 2154};
    EXPECT_NEAR(format(5).get_fit_scale(hd, opening), 1.0413399f, 1e-6f);
    // Swapping the arguments does not give the reciprocal: the two results multiply to about
    // 0.725, so callers must keep the order.
    EXPECT_NEAR(format(5).get_fit_scale(opening, hd), 0.6966456f, 1e-6f);
}

TEST(GateGeometry, ZoomsRunFromOneToTheFitScale) {
    const Extent hd{1920, 1080}, opening{2870, 2154};
    // The zoom runs from 1 to the fit scale, the inverse zoom from the fit scale to 1. At 50 they
    // are 1 + 0.5 * 0.0413399 = 1.0206699 and 0.6966456 + 0.5 * 0.3033544 = 0.8483228, within the
    // tolerance.
    const struct {
        float value, zoom, inverse_zoom;
    } cases[] = {{0, 1.0f, 0.6966456f}, {50, 1.0206699f, 0.8483227f}, {100, 1.0413399f, 1.0f}};
    for (const auto& c : cases) {
        states::Overscan overscan;
        overscan.scale.value = c.value;
        overscan.lens_zoom.value = c.value;
        EXPECT_NEAR(format(5).get_zoom(overscan, hd, opening), c.zoom, 1e-6f) << c.value;
        // The overscan kernel passes the descriptors swapped for the inverse zoom.
        EXPECT_NEAR(format(5).get_inverse_zoom(overscan, opening, hd), c.inverse_zoom, 1e-6f) << c.value;
    }
    // A fit scale above 1 is inverted, so the inverse zoom never enlarges.
    states::Overscan overscan;
    overscan.lens_zoom.value = 0;
    EXPECT_NEAR(format(5).get_inverse_zoom(overscan, hd, opening), 1 / 1.0413399f, 1e-6f);
    // The zoom ignores the state's own output scale of `scale`.
    overscan.scale = {100, 0, 100, 7, 9};
    EXPECT_NEAR(format(5).get_zoom(overscan, hd, opening), 1.0413399f, 1e-6f);
}

TEST(GateGeometry, InverseZoomWithoutAPositiveFitScaleStaysAtOne) {
    states::Overscan overscan;
    overscan.lens_zoom.value = 0;  // where the inverse zoom is furthest from 1
    const struct {
        const char* what;
        Extent a, b;
    } cases[] = {
        {"fit scale 0 (empty opening)", {1920, 1080}, {0, 0}},
        {"fit scale not a number (empty source)", {0, 0}, {2870, 2154}},
    };
    // Exact comparison, because 1 is expected as a fixed fallback. Inverting a fit scale of 0
    // would give infinity, and NaN would spread into later sizes.
    for (const auto& c : cases) EXPECT_EQ(format(5).get_inverse_zoom(overscan, c.a, c.b), 1.0f) << c.what;
}

TEST(GateGeometry, FitDescriptorsKeepTheAspectAndTheOtherFields) {
    const Extent hd{1920, 1080};
    states::Overscan overscan;
    const struct {
        const char* what;
        Extent picture;
        float scale;
        bool fit_height;
        // Sizes are cut to whole pixels after the zoom. The strip gives 791 * 1080 / 2254 =
        // 379.006. The gate picture gives 2254 * 1920 / 4096 = 1056.56, and at scale 100 that
        // becomes 1056.56 * 1.486177 = 1570.2; cutting before the zoom would yield 1569.
        std::size_t width, height;
    } cases[] = {
        {"perforation strip", {791, 2254, 3}, 0, true, 379, 1080},
        {"gate picture at scale 0", {4096, 2254, 3}, 0, false, 1920, 1056},
        {"gate picture at scale 100", {4096, 2254, 3}, 100, false, 2853, 1570},
    };
    for (const auto& c : cases) {
        overscan.scale.value = c.scale;
        const Extent fitted = format(5).get_fit_desc(overscan, hd, c.picture, c.fit_height);
        EXPECT_EQ(fitted.width, c.width) << c.what;
        EXPECT_EQ(fitted.height, c.height) << c.what;
        EXPECT_EQ(fitted.format, 3) << c.what;
    }
    EXPECT_NEAR(format(5).get_fit_scale(hd, Extent{4096, 2254}), 1.4861770f, 1e-6f);
}

TEST(GateGeometry, DegenerateInputGivesAnEmptySizeRatherThanAnUndefinedOne) {
    states::Overscan overscan;
    overscan.scale = {std::numeric_limits<float>::quiet_NaN(), 0, 100, 1, 2};  // the zoom is not a number
    const Extent fitted = format(5).get_fit_desc(overscan, Extent{1920, 1080}, Extent{4096, 2254}, false);
    // Converting NaN to an integer is undefined in C++, so the code has to choose 0 before the
    // cast.
    EXPECT_EQ(fitted.width, 0u);
    EXPECT_EQ(fitted.height, 0u);
    const Extent from_empty = format(5).get_fit_desc(overscan, Extent{1920, 1080}, Extent{0, 0}, true);
    EXPECT_EQ(from_empty.width, 0u);
}

TEST(GateGeometry, RemapRangeIsLinearAndUnclamped) {
    const struct {
        states::Range range;
        float plain, inverted;
    } cases[] = {
        {{50, 0, 100, 1.0f, 0.5f}, 0.75f, 0.75f},
        {{25, 0, 100, 0, 1}, 0.25f, 0.75f},
        {{150, 0, 100, 0, 1}, 1.5f, -0.5f},
        {{50, 50, 50, 1, 2}, 1.0f, 1.0f},  // equal bounds
    };
    // Inverting replaces the position t by 1 - t, so 150 in 0..100 gives 1.5 and -0.5. With equal
    // bounds t does not exist, and both directions return `out_min`.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(remap_range(c.range, false), c.plain) << c.range.value;
        EXPECT_FLOAT_EQ(remap_range(c.range, true), c.inverted) << c.range.value;
        EXPECT_EQ(get_raw_value(c.range), c.range.value);
    }
}

}  // namespace
}  // namespace korvanta
