#pragma once

#include <cereal/cereal.hpp>

#include "korvanta/states/records.h"

#include <cstdint>

namespace korvanta::states {

struct CanvasSize {
    float width = 0;
    float height = 0;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("width", width), cereal::make_nvp("height", height));
    }
};

struct Grain {
    static constexpr Range default_scale{1, 1, 48, 1, 2.5f};
    static constexpr Range default_resolution_factor{75, 100, 0, 0.1f, 16};  // min above max

    bool available = true;
    bool enabled = true;
    CanvasSize canvas_size{5200, 3100};
    Range scale = default_scale;
    Bounded amount{20, 0, 100};
    Bounded shadows{50, 0, 100};
    Bounded midtones{75, 0, 100};
    Bounded highlights{50, 0, 100};
    Bounded color{50, 0, 100};
    Range resolution_factor = default_resolution_factor;
    float cluster_size = 1.6f;
    float rotation = 1.0f;
    bool is_colored = true;
    bool is_clustered = true;
    std::int32_t resolution_type = 0;
    std::int32_t type = 0;  ///< 0 film grain, 1 scan grain
    /// The frame the grain is drawn for, the render time the grain control writes; not part of the
    /// document. It picks the grain's random field, so a frame gets the same grain on every render.
    double frame_time = 0;

    /// Reading starts from the defaults, so that what an older document lacks is the default,
    /// and takes only the values of `scale` and `resolution_factor`: their bounds are fixed.
    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        if constexpr (Archive::is_loading::value) *this = Grain{};
        archive(cereal::make_nvp("scale", scale));
        if constexpr (Archive::is_loading::value) scale = with_value(default_scale, scale.value);
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("canvas_size", canvas_size),
                cereal::make_nvp("amount", amount), cereal::make_nvp("shadows", shadows),
                cereal::make_nvp("midtones", midtones), cereal::make_nvp("highlights", highlights),
                cereal::make_nvp("color", color), cereal::make_nvp("cluster_size", cluster_size),
                cereal::make_nvp("rotation", rotation), cereal::make_nvp("is_colored", is_colored),
                cereal::make_nvp("is_clustered", is_clustered));
        if (version >= 2) {
            archive(cereal::make_nvp("resolution_factor", resolution_factor));
            if constexpr (Archive::is_loading::value) {
                resolution_factor = with_value(default_resolution_factor, resolution_factor.value);
            }
            archive(cereal::make_nvp("resolution_type", resolution_type));
        }
        if (version >= 3) archive(cereal::make_nvp("type", type));
    }

private:
    static constexpr Range with_value(Range range, float value) {
        range.value = value;
        return range;
    }
};

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::Grain, 5)
