/*
 * Keeps the halation settings, with the three exposure ranges nested in their own object, and
 * reads or writes both through cereal functions shared by the two directions. `available` is not
 * part of the document, so a load leaves it alone.
 */
#pragma once

#include <cereal/cereal.hpp>

#include "korvanta/states/records.h"

#include <cstdint>

namespace korvanta::states {

struct HalationExposure {
    Range threshold{80, 0, 100, 0, 1};
    Range low{0, 0, 100, 0, 0.95f};
    Range high{80, 0, 100, 0.05f, 1};

    // Takes no version, so cereal stores none for this type, and a key added here could not be
    // gated by this function.
    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("threshold", threshold), cereal::make_nvp("low", low),
                cereal::make_nvp("high", high));
    }
};

struct Halation {
    bool available = true;
    bool enabled = false;
    float basic_size = 1080;
    MaskView mask_view;
    HalationExposure exposure;
    Range local_diffusion{15, 0, 100, 0, 16};
    Range hue{50, 0, 100, 0, 1};
    Range power{40, 0, 100, -0.5f, 2};
    Range smoothness{0, 0, 100, 0, 1};
    Range blue_compensation{0, 0, 100, 0, 1};
    Range global_diffusion{15, 0, 100, 0, 1.5f};
    Range opacity{80, 0, 100, 0, 1};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("basic_size", basic_size),
                cereal::make_nvp("mask_view", mask_view), cereal::make_nvp("exposure", exposure),
                cereal::make_nvp("local_diffusion", local_diffusion), cereal::make_nvp("hue", hue),
                cereal::make_nvp("power", power), cereal::make_nvp("blue_compensation", blue_compensation),
                cereal::make_nvp("global_diffusion", global_diffusion), cereal::make_nvp("opacity", opacity));
        // A version 1 document has no "smoothness", and cereal's JSON reader throws on a missing
        // key. Skipping it leaves the member as it was, 0 in a fresh object.
        if (version >= 2) archive(cereal::make_nvp("smoothness", smoothness));
    }
};

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::Halation, 3)
