#pragma once

/// Output settings with their two overlays, the LUT-export options, and the two render modes
/// that replace the film pipeline (blur, colour checker), which the document does not hold.

#include <cereal/cereal.hpp>

#include "korvanta/states/records.h"

#include <cstdint>

namespace korvanta::states {

struct FalseColors {
    bool available = true;
    bool enabled = false;
    bool scale_enabled = true;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        archive(cereal::make_nvp("enabled", enabled));
        if (version >= 2) archive(cereal::make_nvp("scale_enabled", scale_enabled));
    }
};

struct ClippingColors {
    bool available = true;
    bool enabled = false;
    float low_limit = 5.0f / 255.0f;  ///< not in the document
    float high_limit = 250.0f / 255.0f;  ///< not in the document

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled));
    }
};

struct Output {
    bool available = true;
    bool space_active = true;  ///< convert back from the working space to the output stream
    FalseColors false_colors;
    ClippingColors clipping_colors;
    Range opacity{100, 0, 100, 0, 1};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        archive(cereal::make_nvp("false_colors", false_colors), cereal::make_nvp("opacity", opacity));
        if (version >= 2) archive(cereal::make_nvp("space_active", space_active));
        if (version >= 3) archive(cereal::make_nvp("clipping_colors", clipping_colors));
    }
};

/// What an exported LUT bakes in; both groups are written flat under dotted keys.
struct Export {
    struct Options {
        std::int32_t resolution = 1;  ///< index of the LUT size choice: 0 17^3, 1 33^3
    };
    /// The export's switch for each tool it names.
    struct Enabled {
        bool grain = false;
        bool bloom = false;
        bool halation = false;
        bool vignette = false;
        bool film_damage = false;
        bool auto_expand = false;
        bool film_breath = false;
        bool gate_weave = false;
        bool overscan = false;
        bool camera_profile = true;
        bool film_compression = true;
        bool developer = true;
    };

    Options options;
    Enabled enabled;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        archive(cereal::make_nvp("options.resolution", options.resolution),
                cereal::make_nvp("enabled.grain", enabled.grain), cereal::make_nvp("enabled.bloom", enabled.bloom),
                cereal::make_nvp("enabled.halation", enabled.halation),
                cereal::make_nvp("enabled.vignette", enabled.vignette),
                cereal::make_nvp("enabled.auto_expand", enabled.auto_expand),
                cereal::make_nvp("enabled.film_breath", enabled.film_breath),
                cereal::make_nvp("enabled.gate_weave", enabled.gate_weave),
                cereal::make_nvp("enabled.camera_profile", enabled.camera_profile));
        if (version >= 3) {
            archive(cereal::make_nvp("enabled.film_damage", enabled.film_damage),
                    cereal::make_nvp("enabled.film_compression", enabled.film_compression),
                    cereal::make_nvp("enabled.developer", enabled.developer));
        }
        if (version >= 4) archive(cereal::make_nvp("enabled.overscan", enabled.overscan));
    }
};

/// With `available` set, the render runs a blur instead of the film pipeline: with `enabled`
/// and `legacy` a Gaussian blur of the three channel radii, with `enabled` alone the fast blur
/// of the red radius.
struct Blur {
    bool available = false;
    bool enabled = false;
    bool legacy = false;
    bool gang = true;
    Range r_radius{4, 0, 120, 0, 1};
    Range g_radius{4, 0, 120, 0, 1};
    Range b_radius{4, 0, 120, 0, 1};
};

/// With `available` and `enabled` set, the render draws reference chart number `chart`
/// instead of processing the source.
struct ColorChecker {
    bool available = false;
    bool enabled = false;
    std::int32_t chart = 0;
};

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::Output, 4)
CEREAL_CLASS_VERSION(korvanta::states::FalseColors, 3)
CEREAL_CLASS_VERSION(korvanta::states::ClippingColors, 1)
CEREAL_CLASS_VERSION(korvanta::states::Export, 4)
