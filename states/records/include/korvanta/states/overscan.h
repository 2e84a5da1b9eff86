#pragma once

/// The film-gate overscan settings: which gate format and shape frame the image, how the
/// gate picture is scaled, offset and defocused, and which perforations show beside it.

#include "korvanta/states/records.h"

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>

#include <cstdint>
#include <mutex>
#include <string>

namespace korvanta::states {

class Overscan {
public:
    /// The defaults, with `id` taken from the gate repository's default format.
    Overscan();
    /// The plain defaults (the literal default gate id, no repository lookup), then a copy.
    Overscan(const Overscan& other);
    /// Copies every member but the lock, holding both objects' locks; self-assignment is a no-op.
    Overscan& operator=(const Overscan& other);

    /// Equal when the ids, `static_gate`, `perforation_mode`, `film_orientation` and `flip`
    /// are equal, the values of the five ranges differ by less than 1e-5 and `exposure` by
    /// less than 0.001. `available`, `enabled`, `time` and the range bounds are not compared.
    bool operator==(const Overscan& other) const;

    bool available = true;
    bool enabled = false;
    std::string id = default_gate_id;
    std::string gate_shape_id = "film_gate_neat_normal";
    Range scale{0, 0, 100, 1, 2};
    Range gate_defocus{0, 0, 100, 0, 25};
    Range lens_zoom{100, 0, 100, 1, 0.5};
    Range offset_x{0, -100, 100, -0.5, 0.5};
    Range offset_y{0, -100, 100, -0.5, 0.5};
    float exposure = 0.0f;
    bool static_gate = true;
    std::int32_t perforation_mode = 0;  ///< 0 "Negative", 1 "Positive", 2 "OFF"
    std::int32_t film_orientation = 0;  ///< 0 "Vertical", 1 "Horizontal"
    bool flip = false;
    /// The frame time (in frames) the gate is drawn for: it picks the frame's gate and perforation
    /// pictures. The control writes it at each render; not serialized, not compared.
    double time = 0.0;

    static constexpr const char* default_gate_id = "film_gates_academy_super_35mm_137";

private:
    mutable std::mutex lock_;
};

template <class Archive>
void serialize(Archive& archive, Overscan& o, std::uint32_t version) {
    archive(cereal::make_nvp("enabled", o.enabled), cereal::make_nvp("id", o.id),
            cereal::make_nvp("gate_shape_id", o.gate_shape_id), cereal::make_nvp("scale", o.scale),
            cereal::make_nvp("gate_defocus", o.gate_defocus), cereal::make_nvp("exposure", o.exposure),
            cereal::make_nvp("static_gate", o.static_gate), cereal::make_nvp("perforation_mode", o.perforation_mode),
            cereal::make_nvp("flip", o.flip));
    if (version >= 2)
        archive(cereal::make_nvp("lens_zoom", o.lens_zoom), cereal::make_nvp("offset_x", o.offset_x),
                cereal::make_nvp("offset_y", o.offset_y), cereal::make_nvp("film_orientation", o.film_orientation));
}

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::Overscan, 2)
