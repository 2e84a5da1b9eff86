/*
 * Turns the constant rows of asset_plan into the run-time list of film-gate formats and does the
 * scaling arithmetic for them. On the first call to gate_catalogue, build_catalogue pairs each row
 * with its picture sets from format_pictures, to which the definitions keep plain pointers. Both
 * are function-local statics, and the pictures are finished first, so they outlive the catalogue
 * that points at them. The fit scale computed from a format's frame feeds both zoom functions,
 * which the header's templates call.
 */
#include "korvanta/assets/gate_catalogue.h"

#include "asset_plan.h"
#include "embedded_assets.h"

#include "korvanta/common/error.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace korvanta {
namespace {

using asset_plan::gate_formats;
using asset_plan::gate_shapes;

// The picture sets of one format, each a static object of its own even where it holds the
// same pictures as another format's.
struct FormatPictures {
    std::array<GateImageSet, 4> shapes;  // normal, sharp, rounded, OFF
    GateImageSet negative;
    GateImageSet positive;
};

const std::array<FormatPictures, gate_formats.size()>& format_pictures() {
    // Indexed by the format whose pictures a set shows (asset_plan's *_pictures_of).
    static const std::array<FormatPictures, gate_formats.size()> pictures = [] {
        using namespace embedded;
        // Rows are found by asset_plan's zero-based indexes, while the picture names count from 1:
        // row 0 holds the f1 sets. An empty row keeps the later ones in place; a format that
        // pointed at it would get sets without pictures.
        const std::array<std::array<GateImageSet, 3>, gate_formats.size()> edges{{
            {gate_f1_normal(), gate_f1_sharp(), gate_f1_rounded()},
            {gate_f2_normal(), gate_f2_sharp(), gate_f2_rounded()},
            {gate_f3_normal(), gate_f3_sharp(), gate_f3_rounded()},
            {gate_f4_normal(), gate_f4_sharp(), gate_f4_rounded()},
            {},  // format 5 shows format 2's edges
            {gate_f6_normal(), gate_f6_sharp(), gate_f6_rounded()},
            {gate_f7_normal(), gate_f7_sharp(), gate_f7_rounded()},
        }};
        const std::array<GateImageSet, gate_formats.size()> off{gate_f1_off(), gate_f2_off(), gate_f3_off(),
                                                                 gate_f4_off(), gate_f5_off(), gate_f6_off(),
                                                                 gate_f7_off()};
        const std::array<std::array<GateImageSet, 2>, gate_formats.size()> perforations{{
            {perforations_f1_negative(), perforations_f1_positive()},
            {perforations_f2_negative(), perforations_f2_positive()},
            {},  // formats 3 and 4 show format 2's perforations
            {},
            {perforations_f5_negative(), perforations_f5_positive()},
            {perforations_f6_negative(), perforations_f6_positive()},
            {perforations_f7_negative(), perforations_f7_positive()},
        }};
        std::array<FormatPictures, gate_formats.size()> sets;
        for (std::size_t f = 0; f < gate_formats.size(); ++f) {
            const auto& edge = edges[static_cast<std::size_t>(gate_formats[f].edge_pictures_of)];
            const auto& perforation = perforations[static_cast<std::size_t>(gate_formats[f].perforation_pictures_of)];
            // Edges and perforations may come from another format's row, the OFF picture comes
            // from the format's own. For f = 4 the edges are row 1, the perforations row 4 and the
            // OFF picture off[4]. Only views are copied, not picture bytes.
            sets[f] = {{edge[0], edge[1], edge[2], off[f]}, perforation[0], perforation[1]};
        }
        return sets;
    }();
    return pictures;
}

states::PatchState record_state(std::string_view name, std::string_view id) {
    states::PatchState state;
    state.enabled = true;
    state.name = name;
    state.id = id;
    return state;
}

std::vector<OverscanBundleDefinition> build_catalogue() {
    const auto& pictures = format_pictures();
    std::vector<OverscanBundleDefinition> catalogue;
    catalogue.reserve(gate_formats.size());
    for (std::size_t f = 0; f < gate_formats.size(); ++f) {
        const auto& format = gate_formats[f];
        const float left = static_cast<float>(format.left), right = static_cast<float>(format.right);
        const float top = static_cast<float>(format.top), bottom = static_cast<float>(format.bottom);
        // The corners follow GateFrame's member order, down the left side and up the right. Every
        // format gets tags 0 and 1.
        OverscanBundleDefinition definition{
            .id = std::string(format.id),
            .caption = std::string(format.caption),
            .tags = {0, 1},
            .aspect_ratio = format.aspect_ratio,
            .frame = {{static_cast<float>(format.width), static_cast<float>(format.height)},
                      {left, top},
                      {left, bottom},
                      {right, bottom},
                      {right, top}},
            .shapes = {},
            .negative_perforation = {},
            .positive_perforation = {},
            .exposure_offset = format.exposure_offset,
        };
        for (std::size_t k = 0; k < gate_shapes.size(); ++k) {
            // Slot 1 takes its key from the format, since Super 16mm spells it
            // film_gate_neat_Sharp; the other keys are common to all formats.
            const std::string_view id = k == 1 ? format.sharp_id : gate_shapes[k].id;
            definition.shapes.push_back({record_state(gate_shapes[k].name, id), &pictures[f].shapes[k], true, true,
                                         format.shape_parameter[k]});
        }
        const auto perforation = record_state(format.perforation_name, format.perforation_id);
        // The two records differ only in their pictures, so the key alone cannot tell negative
        // from positive.
        definition.negative_perforation = {perforation, &pictures[f].negative, format.perforation_left,
                                           format.perforation_right, 0.0f};
        definition.positive_perforation = {perforation, &pictures[f].positive, format.perforation_left,
                                           format.perforation_right, 0.0f};
        catalogue.push_back(std::move(definition));
    }
    return catalogue;
}

}  // namespace

float remap_range(const states::Range& range, bool inverted) {
    return range.map(inverted);
}

float get_raw_value(const states::Range& range) {
    return range.value;
}

// Averages opposite sides and divides by the picture size: for Super 8mm, x is (3640 + 780) / 2 /
// 4096, about 0.54, and y is 1127 / 2254 = 0.5. The resolution must not be zero.
math::float2 GateFrame::get_center() const {
    const float x = ((top_right.x + top_left.x) * 0.5f) / resolution.x;
    const float y = ((bottom_left.y + top_left.y) * 0.5f) / resolution.y;
    return {x, y};
}

math::float2 GateFrame::get_size() const {
    return {top_right.x - top_left.x, bottom_left.y - top_left.y};
}

const OverscanPatchDefinition& OverscanBundleDefinition::find_shape(const std::string& shape_id) const {
    for (const auto& shape : shapes)
        if (shape.state.id == shape_id) return shape;
    throw std::runtime_error(format_string("Gate %s not found: ", shape_id.c_str()));
}

float OverscanBundleDefinition::get_fit_scale(std::size_t a_width, std::size_t a_height, std::size_t b_width) const {
    const math::float2 size = frame.get_size();
    const math::float2 center = frame.get_center();
    const float aw = static_cast<float>(a_width), ah = static_cast<float>(a_height);
    // d is the scale that brings b to a's width, so sx reduces to b_width / size.x. With a and b
    // both 4096 x 2254 and the Standard 16mm opening of 2870 x 2154, d is 1, sx about 1.427 and sy
    // about 1.046; the larger is taken so that neither direction falls short.
    const float d = aw / static_cast<float>(b_width);
    const float sx = aw / (d * size.x);
    const float sy = ah / (size.y * d);
    const float s = sy > sx ? sy : sx;
    // The square root makes a small offset count strongly: 0.04 off centre gives 1.2, while a
    // centred opening gives exactly 1.
    const float kx = std::sqrt(std::fabs(center.x - 0.5f)) + 1.0f;
    const float ky = std::sqrt(std::fabs(center.y - 0.5f)) + 1.0f;
    const float k = ky > kx ? ky : kx;
    return s * k;
}

float OverscanBundleDefinition::zoom_for(const states::Range& scale, float fit_scale) {
    // A slider at 50 in 0 to 100 with a fit scale of 1.5 gives 1.25.
    return remap_range({scale.value, scale.min, scale.max, 1.0f, fit_scale}, false);
}

float OverscanBundleDefinition::inverse_zoom_for(const states::Range& lens_zoom, float fit_scale) {
    float v = 1.0f;
    // For a positive scale v ends up at most 1: a fit scale of 1.25 gives 0.8, and 0.8 gives 1.25,
    // which is turned back to 0.8. Zero, negative and NaN scales fail the test and leave v at 1,
    // so the slider then has no effect.
    if (fit_scale > 0) {
        v = 1.0f / fit_scale;
        if (v > 1) v = 1.0f / v;
    }
    return remap_range({lens_zoom.value, lens_zoom.min, lens_zoom.max, 1.0f, v}, true);
}

std::size_t OverscanBundleDefinition::to_size(float value) noexcept {
    // Converting a non-finite or out-of-range float to an integer is undefined.
    constexpr float limit = static_cast<float>(std::numeric_limits<std::size_t>::max());
    // As a float, the largest std::size_t rounds up to a power of two, one past the valid range,
    // hence >= and not >. A fraction is cut off: 12.9 gives 12.
    if (!std::isfinite(value) || value < 0 || value >= limit) return 0;
    return static_cast<std::size_t>(value);
}

const std::vector<OverscanBundleDefinition>& gate_catalogue() {
    static const std::vector<OverscanBundleDefinition> catalogue = build_catalogue();
    return catalogue;
}

}  // namespace korvanta
