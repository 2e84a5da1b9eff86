/*
 * Holds the bloom effect's settings and writes or reads them through cereal. Bloom is the root: it
 * nests the edge mask and the glow, which in turn nests its thresholds and inverse mask, and each
 * nested struct becomes a JSON object of its own. The two radius helpers derive blur sizes from
 * the glow's diffusion amount and store nothing.
 */
#pragma once

#include <cereal/cereal.hpp>

#include "korvanta/states/records.h"

#include <cstdint>

namespace korvanta::states {

struct BloomEdgesMask {
    float edge_radius = 5;
    float edge_width = 4;
    float edge_strength = 2;
    Range details_radius{50, 0, 100, 0, 1};

    // Takes no version, so a member added here cannot be made conditional on the document's age;
    // cereal's JSON reader throws when a requested name is absent.
    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("edge_radius", edge_radius), cereal::make_nvp("edge_width", edge_width),
                cereal::make_nvp("edge_strength", edge_strength), cereal::make_nvp("details_radius", details_radius));
    }
};

struct BloomThresholds {
    float upper_value = 80;
    float min = 0;
    float max = 100;

    // The limits are stored beside the value, so reading a document replaces 0 and 100 too.
    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("upper_value", upper_value), cereal::make_nvp("min", min),
                cereal::make_nvp("max", max));
    }
};

struct InverseMask {
    float edge_radius = 32;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("edge_radius", edge_radius));
    }
};

struct BloomGlow {
    BloomThresholds thresholds;
    Range diffusion_amount{70, 0, 100, 0, 1};
    Range brightness_amplify{50, 0, 100, 0, 1.1f};
    InverseMask inverse_mask;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("thresholds", thresholds), cereal::make_nvp("diffusion_amount", diffusion_amount),
                cereal::make_nvp("brightness_amplify", brightness_amplify),
                cereal::make_nvp("inverse_mask", inverse_mask));
    }
};

struct Bloom {
    // Not archived: reading a document leaves it as it was.
    bool available = true;
    bool enabled = false;
    float basic_size = 1080;
    MaskView mask_view;
    Range lights_mask_level{100, 0, 100, 0, 1};
    BloomEdgesMask edges_mask;
    BloomGlow bloom;
    Range falloff{30, 0, 100, 0, 1};
    Range saturation{100, 0, 100, 0, 1};
    Range impact{60, 0, 100, 0, 1};

    /// The glow's diffusion radius: its mapped diffusion amount times 12.
    static float get_diffusion_radius(const BloomGlow& glow) noexcept { return glow.diffusion_amount.map() * 12; }
    /// The wide diffusion radius: the mapped diffusion amount of `bloom.bloom` times 36.
    static float get_diffusion_radius_wide(const Bloom& bloom) noexcept {
        // Uses the same amount as `get_diffusion_radius`, so the wide radius is three times the
        // other: a mapped 0.5 gives 6 and 18.
        return bloom.bloom.diffusion_amount.map() * 36;
    }

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("mask_view", mask_view),
                cereal::make_nvp("basic_size", basic_size), cereal::make_nvp("lights_mask_level", lights_mask_level),
                cereal::make_nvp("edges_mask", edges_mask), cereal::make_nvp("bloom", bloom),
                cereal::make_nvp("falloff", falloff), cereal::make_nvp("saturation", saturation),
                cereal::make_nvp("impact", impact));
    }
};

}  // namespace korvanta::states

// The macro opens cereal's own namespace, so it has to stand outside `korvanta::states`.
CEREAL_CLASS_VERSION(korvanta::states::Bloom, 2)
