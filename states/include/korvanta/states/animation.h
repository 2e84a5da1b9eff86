#pragma once

/// Film breath and gate weave: the tools animated frame by frame by random time curves.

#include <cereal/cereal.hpp>

#include "korvanta/states/records.h"

#include <cstdint>

namespace korvanta::states {

/// The amplitude of one animated quantity: its mapped `impact` is the half-width of the random
/// range, in the units of the quantity.
struct TimeCurve {
    Range impact;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("impact", impact));
    }
};

struct FilmBreath {
    bool available = false;
    bool enabled = false;
    std::int32_t period = 3;  ///< frames between two random keys
    std::int32_t length = 24;  ///< keys per generated cycle
    TimeCurve exposure{{10, 0, 100, 0, 0.2f}};
    TimeCurve contrast{{10, 0, 100, 0, 4}};
    TimeCurve color{{10, 0, 100, 0, 5}};
    Range impact{100, 0, 100, 0, 1};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("period", period),
                cereal::make_nvp("length", length), cereal::make_nvp("exposure", exposure),
                cereal::make_nvp("contrast", contrast), cereal::make_nvp("color", color),
                cereal::make_nvp("impact", impact));
    }
};

struct GateWeave {
    bool available = false;
    bool enabled = false;
    bool auto_zoom = true;
    std::int32_t period = 3;
    std::int32_t length = 24;
    // The animated frame's transform, written by the random time curves for every frame.
    float scale = 1.0f;
    float translate_x = 0;
    float translate_y = 0;
    float angle = 0;
    TimeCurve translate_curve_x{{10, 0, 100, 0, 0.0025f}};
    TimeCurve translate_curve_y{{10, 0, 100, 0, 0.0025f}};
    TimeCurve rotate{{5, 0, 100, 0, 0.01f}};
    Range impact{100, 0, 100, 0, 1};
    /// The frame time (in frames) the motion above is computed for; the control writes it at each
    /// render. Not serialized.
    double time = 0.0;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("auto_zoom", auto_zoom),
                cereal::make_nvp("period", period), cereal::make_nvp("length", length),
                cereal::make_nvp("scale", scale), cereal::make_nvp("translate_x", translate_x),
                cereal::make_nvp("translate_y", translate_y), cereal::make_nvp("angle", angle),
                cereal::make_nvp("translate_curve_x", translate_curve_x),
                cereal::make_nvp("translate_curve_y", translate_curve_y), cereal::make_nvp("rotate", rotate),
                cereal::make_nvp("impact", impact));
    }
};

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::TimeCurve, 0)
CEREAL_CLASS_VERSION(korvanta::states::FilmBreath, 2)
CEREAL_CLASS_VERSION(korvanta::states::GateWeave, 2)
