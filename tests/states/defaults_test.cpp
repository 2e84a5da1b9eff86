// Every default of the state's structures, checked against the tables the controls describe
// their parameters from.

#include "korvanta/states/state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvanta {
namespace {

using R = std::array<float, 5>;  // a Range: value, min, max, out_min, out_max
using V3 = std::array<float, 3>;  // a Cut or Bounded: value, min, max
using Value = std::variant<bool, std::int64_t, float, std::string, R, V3>;

// The overloads of v bring a member and its expected literal to the same alternative of Value.
// Variants are equal only if they hold the same alternative, so a float member needs a float
// literal: 0.0f matches, while 0 becomes an int64_t and fails. A double literal does not compile,
// because its conversions to bool, int32_t and float rank equally.
Value v(bool b) { return b; }
// Naming int64_t picks the integer alternative outright instead of leaving the variant to choose
// one for an int.
Value v(std::int32_t i) { return std::int64_t{i}; }
Value v(float f) { return f; }
// Without this overload a string literal would go to v(bool), since the built-in conversion from
// pointer to bool is preferred to the user-defined one to std::string.
Value v(const char* s) { return std::string(s); }
Value v(const std::string& s) { return s; }
Value v(const R& r) { return r; }
Value v(const V3& c) { return c; }
// The order of the fields has to be that of the R literals in the tables. With max and out_min
// swapped, a range expected as R{50, 0, 100, 0, 6} would arrive as 50, 0, 0, 100, 6.
Value v(const states::Range& r) { return R{r.value, r.min, r.max, r.out_min, r.out_max}; }
// Cut and Bounded both become a V3, so a row checks the three numbers but not which of the two
// types the member has.
Value v(const states::Cut& c) { return V3{c.value, c.min, c.max}; }
Value v(const states::Bounded& b) { return V3{b.value, b.min, b.max}; }

// One comparison held as data. Both sides are stored as Value, so rows for members of different
// types fit in one list.
struct Row {
    // Full dotted path of the member, printed when the row fails.
    std::string field;
    Value actual;
    Value expected;
};

// A row for `member` of `object`, named `prefix` + member.
#define ROW_OF(prefix, object, member, ...) Row{std::string(prefix) + #member, v((object).member), v(__VA_ARGS__)}

// Builds the rows for one StreamSpace, so each space of the state can reuse them under its own
// prefix. Of the transforms only the is_identity flags are compared here;
// StreamSpaceTransformIsTheIdentity looks at the data behind them.
std::vector<Row> stream_space_rows(const std::string& prefix, const StreamSpace& space) {
// The expected value is variadic because the preprocessor splits at commas inside braces: R{100,
// 0, 100, 0, 1} arrives as five arguments, and __VA_ARGS__ joins them again. ROW is undefined
// after each table, which lets the next one define it for another object and prefix.
#define ROW(member, ...) ROW_OF(prefix + ".", space, member, __VA_ARGS__)
    return {
        ROW(type, 0),
        ROW(expandable, false),
        ROW(transform_func.is_identity, true),
        ROW(transform_lut.is_identity, true),
        ROW(id, "rec_709_g22"),
        ROW(name, "Rec.709"),
    };
#undef ROW
}

// The film profile and the print film share a type and differ in `compression_enabled`.
std::vector<Row> film_profile_rows(const std::string& prefix, const states::FilmProfile& film,
                                   bool compression_enabled) {
// The dot is added here, so a caller passes "film" and a failure reads film.iso_index.
#define ROW(member, ...) ROW_OF(prefix + ".", film, member, __VA_ARGS__)
    // In the compression_enabled row the first name is the member, used both as text and as an
    // access, and the second is the function's parameter.
    return {
        ROW(available, true),
        ROW(enabled, true),
        ROW(compensate_paper, false),
        ROW(iso_index, 0.0f),
        ROW(aux_range, R{100, 0, 100, 0, 1}),
        ROW(compression_enabled, compression_enabled),
        ROW(compression_impact, R{100, 0, 100, 0, 1}),
        ROW(aux_value, 0.0f),
    };
#undef ROW
}

// Collects the rows first and compares them at the end with a non-fatal check, so one run reports
// every wrong default in the table and not just the first. The profile references are left to
// ProfileReferencesAreEmptyWithAllBitsHash.
TEST(DefaultsTest, EveryMemberHasItsDefault) {
    const State d;
// The object is the State itself and the prefix is empty, so a member can be a whole path:
// expand.value.mode becomes (d).expand.value.mode and is also the name that gets printed.
#define ROW(member, ...) ROW_OF("", d, member, __VA_ARGS__)
    // Floats are compared exactly, so a literal must round to the very float of the default:
    // 0.019607844f is the float nearest 5/255 and 0.98039216f the one nearest 250/255. The first
    // number of a Range is on the scale of min and max, not of out_min and out_max:
    // film_compression.impact is 60 between 0 and 100, while its out bounds are 0 and 1. Bounds
    // need not ascend: grain_options.resolution_factor has min 100 and max 0. Whoever changes a
    // default in the state has to change its row here as well.
    std::vector<Row> rows = {
        ROW(enabled, true),

        ROW(input.available, true),
        ROW(input.enabled, false),
        ROW(input.precision_half, true),
        ROW(input.space_active, true),
        ROW(input.camera.available, true),
        ROW(input.camera.enabled, true),
        ROW(input.camera.exposure.enabled, true),
        ROW(input.camera.exposure.compensation, 0.0f),
        ROW(input.camera.exposure.min, -3.0f),
        ROW(input.camera.exposure.max, 3.0f),
        ROW(input.camera.exposure.delim, 4.0f),
        ROW(input.wb.temperature, R{0, -100, 100, -0.8f, 0.8f}),
        ROW(input.wb.tint, R{0, -100, 100, -0.8f, 0.8f}),
        ROW(input.ca_reduction.available, true),
        ROW(input.ca_reduction.enabled, false),
        ROW(input.ca_reduction.basic_size, 720.0f),
        ROW(input.ca_reduction.amount, R{50, 0, 100, 0, 1}),
        ROW(input.ca_reduction.details, R{50, 0, 100, 0, 6}),
        ROW(input.developer.include, true),
        ROW(input.developer.enabled, false),
        ROW(input.developer.contrast, R{0, -100, 100, -1, 1}),
        ROW(input.developer.midtone_point, R{0, -50, 50, -0.5f, 0.5f}),
        ROW(input.developer.color_contrast, R{100, 0, 100, 0, 1}),
        ROW(input.developer.color_boost, R{0, -100, 100, -1, 1}),

        ROW(film_compression.available, true),
        ROW(film_compression.enabled, false),
        ROW(film_compression.impact, R{60, 0, 100, 0, 1}),
        ROW(film_compression.white_point, V3{100, 50, 120}),
        ROW(film_compression.range, R{30, 0, 100, 0, 0.9f}),
        ROW(film_compression.color_density, R{50, 0, 100, 0, 1}),

        ROW(expand.available, true),
        ROW(expand.enabled, true),
        ROW(expand.auto_enabled, false),
        ROW(expand.blacks, V3{0, -20, 30}),
        ROW(expand.whites, V3{100, 30, 120}),
        ROW(expand.value.mode, 0),
        ROW(expand.value.impact, 1.0f),
        ROW(expand.clipping.low, 0.001f),
        ROW(expand.clipping.high, 0.001f),

        ROW(print_options.available, true),
        ROW(print_options.enabled, true),
        ROW(print_options.cineon_print_space, false),
        ROW(print_options.print_density, 4.0f),
        ROW(print_options.exposure, 0.0f),
        ROW(print_options.tonal_contrast, R{0, -50, 50, -0.5f, 0.5f}),
        ROW(print_options.color_density, R{0, -100, 100, -1, 1}),
        ROW(print_options.saturation, R{100, 0, 100, 0, 1}),
        ROW(print_options.print_film_emulation, false),
        ROW(print_options.print_model, 200),
        ROW(print_options.color_head.available, true),
        ROW(print_options.color_head.enabled, false),
        ROW(print_options.color_head.yellow, R{0, -50, 50, -1, 1}),
        ROW(print_options.color_head.magenta, R{0, -50, 50, -1, 1}),
        ROW(print_options.color_head.cyan, R{0, -50, 50, -1, 1}),
        ROW(print_options.color_head.preserve_exposure, R{100, 0, 100, 0, 1}),
        ROW(print_options.color_head.blending.mode, 0),
        ROW(print_options.color_head.blending.opacity, R{100, 0, 100, 0, 1}),
        ROW(print_options.color_head.preserve_density, false),
        ROW(print_options.color_head.colors_gang, false),
        ROW(print_options.toning.enabled, false),
        ROW(print_options.toning.shadows, R{0, -100, 100, -0.8f, 0.8f}),
        ROW(print_options.toning.midtones, R{0, -100, 100, -0.65f, 0.65f}),
        ROW(print_options.toning.highlights, R{0, -100, 100, -0.8f, 0.8f}),

        ROW(grain_options.available, true),
        ROW(grain_options.enabled, true),
        ROW(grain_options.canvas_size.width, 5200.0f),
        ROW(grain_options.canvas_size.height, 3100.0f),
        ROW(grain_options.scale, R{1, 1, 48, 1, 2.5f}),
        ROW(grain_options.amount, V3{20, 0, 100}),
        ROW(grain_options.shadows, V3{50, 0, 100}),
        ROW(grain_options.midtones, V3{75, 0, 100}),
        ROW(grain_options.highlights, V3{50, 0, 100}),
        ROW(grain_options.color, V3{50, 0, 100}),
        ROW(grain_options.resolution_factor, R{75, 100, 0, 0.1f, 16}),
        ROW(grain_options.cluster_size, 1.6f),
        ROW(grain_options.rotation, 1.0f),
        ROW(grain_options.is_colored, true),
        ROW(grain_options.is_clustered, true),
        ROW(grain_options.resolution_type, 0),
        ROW(grain_options.type, 0),

        ROW(halation_options.available, true),
        ROW(halation_options.enabled, false),
        ROW(halation_options.basic_size, 1080.0f),
        ROW(halation_options.mask_view.mode, false),
        ROW(halation_options.mask_view.level, 1.0f),
        ROW(halation_options.exposure.threshold, R{80, 0, 100, 0, 1}),
        ROW(halation_options.exposure.low, R{0, 0, 100, 0, 0.95f}),
        ROW(halation_options.exposure.high, R{80, 0, 100, 0.05f, 1}),
        ROW(halation_options.local_diffusion, R{15, 0, 100, 0, 16}),
        ROW(halation_options.hue, R{50, 0, 100, 0, 1}),
        ROW(halation_options.power, R{40, 0, 100, -0.5f, 2}),
        ROW(halation_options.smoothness, R{0, 0, 100, 0, 1}),
        ROW(halation_options.blue_compensation, R{0, 0, 100, 0, 1}),
        ROW(halation_options.global_diffusion, R{15, 0, 100, 0, 1.5f}),
        ROW(halation_options.opacity, R{80, 0, 100, 0, 1}),

        ROW(bloom_options.available, true),
        ROW(bloom_options.enabled, false),
        ROW(bloom_options.basic_size, 1080.0f),
        ROW(bloom_options.mask_view.mode, false),
        ROW(bloom_options.mask_view.level, 1.0f),
        ROW(bloom_options.lights_mask_level, R{100, 0, 100, 0, 1}),
        ROW(bloom_options.edges_mask.edge_radius, 5.0f),
        ROW(bloom_options.edges_mask.edge_width, 4.0f),
        ROW(bloom_options.edges_mask.edge_strength, 2.0f),
        ROW(bloom_options.edges_mask.details_radius, R{50, 0, 100, 0, 1}),
        ROW(bloom_options.bloom.thresholds.upper_value, 80.0f),
        ROW(bloom_options.bloom.thresholds.min, 0.0f),
        ROW(bloom_options.bloom.thresholds.max, 100.0f),
        ROW(bloom_options.bloom.diffusion_amount, R{70, 0, 100, 0, 1}),
        ROW(bloom_options.bloom.brightness_amplify, R{50, 0, 100, 0, 1.1f}),
        ROW(bloom_options.bloom.inverse_mask.edge_radius, 32.0f),
        ROW(bloom_options.falloff, R{30, 0, 100, 0, 1}),
        ROW(bloom_options.saturation, R{100, 0, 100, 0, 1}),
        ROW(bloom_options.impact, R{60, 0, 100, 0, 1}),

        ROW(vignette_options.available, true),
        ROW(vignette_options.enabled, false),
        ROW(vignette_options.mask_view.mode, false),
        ROW(vignette_options.mask_view.level, 1.0f),
        ROW(vignette_options.gradient, R{50, 0, 100, 0, 1}),
        ROW(vignette_options.gradient_feather, R{100, 0, 100, 0, 1}),
        ROW(vignette_options.exposure, R{-0.25f, -2, 2, 0, 1}),
        ROW(vignette_options.position.coord.x, 0.0f),
        ROW(vignette_options.position.coord.y, 0.0f),
        ROW(vignette_options.position.in_progress, false),
        ROW(vignette_options.ratio, R{0, -100, 100, 0, 1}),
        ROW(vignette_options.opacity, R{100, 0, 100, 0, 1}),

        ROW(film_breath.available, false),
        ROW(film_breath.enabled, false),
        ROW(film_breath.period, 3),
        ROW(film_breath.length, 24),
        ROW(film_breath.exposure.impact, R{10, 0, 100, 0, 0.2f}),
        ROW(film_breath.contrast.impact, R{10, 0, 100, 0, 4}),
        ROW(film_breath.color.impact, R{10, 0, 100, 0, 5}),
        ROW(film_breath.impact, R{100, 0, 100, 0, 1}),

        ROW(gate_weave.available, false),
        ROW(gate_weave.enabled, false),
        ROW(gate_weave.auto_zoom, true),
        ROW(gate_weave.period, 3),
        ROW(gate_weave.length, 24),
        ROW(gate_weave.scale, 1.0f),
        ROW(gate_weave.translate_x, 0.0f),
        ROW(gate_weave.translate_y, 0.0f),
        ROW(gate_weave.angle, 0.0f),
        ROW(gate_weave.translate_curve_x.impact, R{10, 0, 100, 0, 0.0025f}),
        ROW(gate_weave.translate_curve_y.impact, R{10, 0, 100, 0, 0.0025f}),
        ROW(gate_weave.rotate.impact, R{5, 0, 100, 0, 0.01f}),
        ROW(gate_weave.impact, R{100, 0, 100, 0, 1}),

        ROW(blur.available, false),
        ROW(blur.enabled, false),
        ROW(blur.legacy, false),
        ROW(blur.gang, true),
        ROW(blur.r_radius, R{4, 0, 120, 0, 1}),
        ROW(blur.g_radius, R{4, 0, 120, 0, 1}),
        ROW(blur.b_radius, R{4, 0, 120, 0, 1}),

        ROW(color_checker.available, false),
        ROW(color_checker.enabled, false),
        ROW(color_checker.chart, 0),

        ROW(output.available, true),
        ROW(output.space_active, true),
        ROW(output.false_colors.available, true),
        ROW(output.false_colors.enabled, false),
        ROW(output.false_colors.scale_enabled, true),
        ROW(output.clipping_colors.available, true),
        ROW(output.clipping_colors.enabled, false),
        ROW(output.clipping_colors.low_limit, 0.019607844f),
        ROW(output.clipping_colors.high_limit, 0.98039216f),
        ROW(output.opacity, R{100, 0, 100, 0, 1}),

        ROW(export_options.options.resolution, 1),
        ROW(export_options.enabled.grain, false),
        ROW(export_options.enabled.bloom, false),
        ROW(export_options.enabled.halation, false),
        ROW(export_options.enabled.vignette, false),
        ROW(export_options.enabled.film_damage, false),
        ROW(export_options.enabled.auto_expand, false),
        ROW(export_options.enabled.film_breath, false),
        ROW(export_options.enabled.gate_weave, false),
        ROW(export_options.enabled.overscan, false),
        ROW(export_options.enabled.camera_profile, true),
        ROW(export_options.enabled.film_compression, true),
        ROW(export_options.enabled.developer, true),
    };
#undef ROW
    // Types that occur in two places are appended once for each place, under that place's prefix.
    // Elements of an initializer list are const, so each vector is copied into more rather than
    // moved.
    for (std::vector<Row> more : {stream_space_rows("input.space", d.input.space),
                                  stream_space_rows("input.second_space", d.input.second_space),
                                  film_profile_rows("film", d.film, true),
                                  film_profile_rows("print_options.print_media", d.print_options.print_media, false)})
        rows.insert(rows.end(), more.begin(), more.end());
    // Arrays compare element by element, so a Range row fails as soon as one of its five numbers
    // differs.
    for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.field;
}

// Assignment recomputes id_hash from the id, while construction leaves the all-bits value alone.
// If a constructor of State assigned these references in its body instead of initialising them,
// they would carry the hash of the empty string and this test would fail.
TEST(DefaultsTest, ProfileReferencesAreEmptyWithAllBitsHash) {
    const State d;
    // Pointers let the loop examine the members themselves and not copies of them, whose hash
    // would depend on how the copy was made.
    for (const states::CLutFile* profile :
         {&d.input.camera.profile, &d.film.profile, &d.print_options.print_media.profile}) {
        EXPECT_EQ(profile->id, "");
        EXPECT_FALSE(profile->is_exist);
        EXPECT_TRUE(profile->normalize);
        EXPECT_EQ(profile->id_hash, 18446744073709551615ull);
        EXPECT_EQ(profile->local_path, "");
        EXPECT_EQ(profile->cache_dir_path, "");
        EXPECT_EQ(profile->storage_dir_path, "");
    }
}

// Ties the is_identity flags to the data they describe. A flag alone does not show that the
// matrices, parameters and LUTs behind it are neutral, so a default StreamSpace is checked here
// down to its numbers.
TEST(DefaultsTest, StreamSpaceTransformIsTheIdentity) {
    const StreamSpace space;
    // Compared without tolerance against the class's own identity constant, so the two matrices
    // must hold exactly its elements.
    EXPECT_EQ(space.transform_func.matrix_a, StreamSpace::identity_matrix);
    EXPECT_EQ(space.transform_func.matrix_b, StreamSpace::identity_matrix);
    // The parameter values must be zero even though the flag is 0 too, so a value left without an
    // initialiser can show up here.
    EXPECT_EQ(space.transform_func.params_a.flag, 0);
    for (const float value : space.transform_func.params_a.values) EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(space.transform_func.params_b.flag, 0);
    for (const float value : space.transform_func.params_b.values) EXPECT_EQ(value, 0.0f);
    // An absent LUT still describes itself as one point of four channels and has a data pointer.
    // Code that reads size, channels or data therefore finds defined values even when present is
    // false.
    for (const CompiledLut* lut : {&space.transform_lut.inverse, &space.transform_lut.forward}) {
        EXPECT_FALSE(lut->present);
        EXPECT_EQ(lut->size, 1);
        EXPECT_EQ(lut->channels, 4);
        // Compares addresses, not contents: both directions have to point at the one shared
        // empty_lut_point instead of owning storage of their own.
        ASSERT_EQ(lut->data, empty_lut_point.data());
    }
    // Both LUTs were just shown to point at this object, so checking its contents once covers the
    // two of them.
    for (const float value : empty_lut_point) EXPECT_EQ(value, 0.0f);
}

}  // namespace
}  // namespace korvanta
