#pragma once

/// The value records most tool settings are built from.

#include <cereal/cereal.hpp>

#include <cstdint>

namespace korvanta::states {

/// A setting in the host parameter's scale (`value` within `min`..`max`) together with the
/// bounds of the internal scale the kernels work in (`out_min`..`out_max`). The document holds
/// value, min and max only. Bounds may be inverted (`min` above `max`).
struct Range {
    float value = 0;
    float min = 0;
    float max = 0;
    float out_min = 0;
    float out_max = 0;

    /// The value converted linearly to the internal scale; with `invert` the scale runs from
    /// `max` down to `min`. Equal bounds give `out_min` rather than a division by zero.
    float map(bool invert = false) const noexcept {
        const float span = max - min;
        if (span == 0) return out_min;
        const float t = invert ? (max - value) / span : (value - min) / span;
        return out_min + (out_max - out_min) * t;
    }

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("value", value), cereal::make_nvp("min", min), cereal::make_nvp("max", max));
    }
};

/// A value with its bounds and no internal scale.
struct Cut {
    float value = 0;
    float min = 0;
    float max = 0;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("value", value), cereal::make_nvp("min", min), cereal::make_nvp("max", max));
    }
};

/// The same three values as a `Cut`, written without a class version.
struct Bounded {
    float value = 0;
    float min = 0;
    float max = 0;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("value", value), cereal::make_nvp("min", min), cereal::make_nvp("max", max));
    }
};

/// Shows a tool's mask instead of its result.
struct MaskView {
    bool mode = false;
    float level = 1.0f;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("mode", mode), cereal::make_nvp("level", level));
    }
};

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::Cut, 1)
