/*
 * Keeps the film compression settings and reads or writes them through one cereal function, so
 * both directions share the same keys; `available` stays out of the document and is left alone by
 * a load.
 */
#pragma once

#include <cereal/cereal.hpp>

#include "korvanta/states/records.h"

#include <cstdint>

namespace korvanta::states {

struct FilmCompression {
    bool available = true;
    bool enabled = false;
    Range impact{60, 0, 100, 0, 1};
    Cut white_point{100, 50, 120};
    Range range{30, 0, 100, 0, 0.9f};
    Range color_density{50, 0, 100, 0, 1};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("impact", impact),
                cereal::make_nvp("white_point", white_point), cereal::make_nvp("range", range),
                cereal::make_nvp("color_density", color_density));
    }
};

}  // namespace korvanta::states

// Must stand at global scope, since the macro specializes a cereal template.
CEREAL_CLASS_VERSION(korvanta::states::FilmCompression, 1)
