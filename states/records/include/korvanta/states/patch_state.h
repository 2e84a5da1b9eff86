#pragma once

/// The settings of one damage kind (dust, hairs, scratches), or of one gate shape or
/// perforation record of the gate catalogue.

#include "korvanta/common/hash.h"
#include "korvanta/states/records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvanta::states {

struct PatchState {
    bool enabled = true;
    std::string name;  ///< caption shown to the user
    std::string id;    ///< key of the kind; entries are matched by it
    /// Per-frame factor of the amount, written by the random time curves.
    float amount_factor = 1.0f;
    /// Frame width in pixels the patch sizes refer to.
    std::int32_t reference_size = 3840;
    /// Random variation of: the second axis, the first axis, perspective, one further value.
    std::array<bool, 4> switches{true, true, true, true};
    Range amount{4, 0, 128, 0, 128};
    Range negative_balance{0, 0, 100, 0, 1};
    Range size_balance{50, 0, 100, 0, 1};
    Range opacity{100, 0, 100, 0, 1};
    Range scale{50, 0, 100, 0, 2};
    Range chromaticity{100, 0, 100, 0, 1};

    /// FNV-1a of `id`: the in-memory key of the kind in the damage-patch repository.
    std::size_t get_id_hash() const noexcept { return fnv1a64(id); }
};

}  // namespace korvanta::states
