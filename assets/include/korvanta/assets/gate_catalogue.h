#pragma once

/// The compiled-in catalogue of film-gate formats: their geometry, gate shapes and
/// perforation records with the pictures each draws from, and the geometry that turns a
/// format into the numbers the overscan kernels render with.

#include "korvanta/assets/png_info.h"
#include "korvanta/common/math.h"
#include "korvanta/states/overscan.h"
#include "korvanta/states/patch_state.h"

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvanta {

/// The pictures of one gate shape or perforation record, in order; all of one size.
using GateImageSet = std::vector<EncodedImage>;

/// The geometry of one gate format in pixels of its gate pictures (x to the right, y down).
/// The opening is an axis-aligned rectangle given by its four corners.
struct GateFrame {
    math::float2 resolution;
    math::float2 top_left;
    math::float2 bottom_left;
    math::float2 bottom_right;
    math::float2 top_right;

    /// Centre of the opening as a fraction of the picture; (0.5, 0.5) when centred.
    math::float2 get_center() const;
    /// Width and height of the opening in picture pixels.
    math::float2 get_size() const;
};

/// A width and height, as of a texture descriptor.
template <typename T>
concept ImageExtent = requires(T t) {
    { t.width } -> std::convertible_to<std::size_t>;
    { t.height } -> std::convertible_to<std::size_t>;
};

/// The range record {value, min, max} of `range` mapped linearly onto [out_min, out_max]
/// (from max downward when `inverted`), as `states::Range::map`: no clamping; min == max gives out_min.
float remap_range(const states::Range& range, bool inverted);
/// The value of a range record, unmapped.
float get_raw_value(const states::Range& range);

/// One gate shape (edge style) or one perforation record.
struct OverscanPatchDefinition {
    /// `enabled` true, caption in `name`, key in `id`, every other member at its default.
    states::PatchState state;
    const GateImageSet* images = nullptr;  ///< not owned; a static picture set
    bool left_side = false;                ///< perforations along the frame's left edge
    bool right_side = false;               ///< and along its right edge
    float shape_parameter = 0.0f;
};

/// One film-gate format.
struct OverscanBundleDefinition {
    std::string id;
    std::string caption;
    std::vector<int> tags;
    float aspect_ratio = 0.0f;
    GateFrame frame;
    std::vector<OverscanPatchDefinition> shapes;  ///< in selector order
    OverscanPatchDefinition negative_perforation;
    OverscanPatchDefinition positive_perforation;
    /// Added to the overscan state's exposure for this format.
    float exposure_offset = 0.0f;

    /// The shape whose `state.id` equals `shape_id` exactly (case matters). Throws
    /// std::runtime_error "Gate <id> not found: " when the format has none.
    const OverscanPatchDefinition& find_shape(const std::string& shape_id) const;

    /// The scale at which the gate picture covers `a` when the opening is fitted to `b`,
    /// enlarged for an opening off the centre of its picture.
    template <ImageExtent A, ImageExtent B>
    float get_fit_scale(const A& a, const B& b) const {
        return get_fit_scale(a.width, a.height, b.width);
    }

    /// 1 at the minimum of the overscan's `scale` slider, the fit scale at its maximum.
    template <ImageExtent A, ImageExtent B>
    float get_zoom(const states::Overscan& overscan, const A& a, const B& b) const {
        return zoom_for(overscan.scale, get_fit_scale(a, b));
    }

    /// 1 at the maximum of the overscan's `lens_zoom` slider, the smaller of the fit scale
    /// and its inverse at its minimum.
    template <ImageExtent A, ImageExtent B>
    float get_inverse_zoom(const states::Overscan& overscan, const A& a, const B& b) const {
        return inverse_zoom_for(overscan.lens_zoom, get_fit_scale(a, b));
    }

    /// `b` resized to keep its aspect: to the height of `a` (`fit_height`, perforation
    /// strips) or to the width of `a` enlarged by the zoom (gate pictures). Every other field
    /// of `b` is kept. A size that comes out non-finite or negative (degenerate ranges or
    /// sizes) is returned as 0 rather than converted.
    template <ImageExtent A, ImageExtent B>
    B get_fit_desc(const states::Overscan& overscan, const A& a, B b, bool fit_height) const {
        const float aw = static_cast<float>(a.width), ah = static_cast<float>(a.height);
        const float bw = static_cast<float>(b.width), bh = static_cast<float>(b.height);
        float width = 0, height = 0;
        if (fit_height) {
            width = std::floor((ah / bh) * bw);
            height = ah;
        } else {
            const float z = get_zoom(overscan, a, b);
            height = std::floor(((aw / bw) * bh) * z);
            width = std::floor(z * aw);
        }
        b.width = to_size(width);
        b.height = to_size(height);
        return b;
    }

private:
    float get_fit_scale(std::size_t a_width, std::size_t a_height, std::size_t b_width) const;
    static float zoom_for(const states::Range& scale, float fit_scale);
    static float inverse_zoom_for(const states::Range& lens_zoom, float fit_scale);
    static std::size_t to_size(float value) noexcept;
};

/// The seven gate formats in selector order; built on first use, read-only afterwards.
const std::vector<OverscanBundleDefinition>& gate_catalogue();

}  // namespace korvanta
