#pragma once

#include <cereal/cereal.hpp>

#include "korvanta/states/records.h"

#include <cstdint>

namespace korvanta::states {

struct VignettePosition {
    /// The centre; written as two unnamed values ("value0", "value1").
    struct Coord {
        float x = 0;
        float y = 0;

        template <class Archive>
        void serialize(Archive& archive) {
            archive(x, y);
        }
    };

    Coord coord;
    bool in_progress = false;  ///< set by the control while the centre is being dragged

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("coord", coord), cereal::make_nvp("in_progress", in_progress));
    }
};

struct Vignette {
    bool available = true;
    bool enabled = false;
    MaskView mask_view;
    Range gradient{50, 0, 100, 0, 1};
    Range gradient_feather{100, 0, 100, 0, 1};  ///< from the feather parameter; never in the document
    Range exposure{-0.25f, -2, 2, 0, 1};
    VignettePosition position;
    Range ratio{0, -100, 100, 0, 1};
    Range opacity{100, 0, 100, 0, 1};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("mask_view", mask_view),
                cereal::make_nvp("gradient", gradient), cereal::make_nvp("exposure", exposure),
                cereal::make_nvp("position", position), cereal::make_nvp("ratio", ratio),
                cereal::make_nvp("opacity", opacity));
    }
};

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::Vignette, 2)
