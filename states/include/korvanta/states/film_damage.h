#pragma once

/// The film-damage settings: the animation of the damage amounts and one `PatchState` per
/// damage kind (dust, hairs, scratches), whose defaults come from the damage-patch repository.

#include "korvanta/states/patch_state.h"
#include "korvanta/states/records.h"

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <mutex>
#include <vector>

namespace korvanta::states {

class FilmDamage {
public:
    /// The defaults, with one entry per kind of the damage-patch repository, in its order.
    FilmDamage();
    /// The plain defaults with an empty list (no repository lookup), then a copy.
    FilmDamage(const FilmDamage& other);
    /// Copies every member and the whole list, holding both objects' locks; self-assignment
    /// is a no-op.
    FilmDamage& operator=(const FilmDamage& other);

    /// A copy of the list, taken under the lock.
    std::vector<PatchState> get_damage_types() const;
    /// Under the lock: replaces the first entry with the same `id`, or appends a copy.
    void update_damage_type(const PatchState& entry);

    bool available = true;
    bool enabled = false;
    std::int32_t period = 1;
    std::int32_t length = 120;
    bool period_jitter = true;
    bool amount_jitter = true;
    bool freeze = false;
    Range opacity{100, 0, 100, 0, 1};
    Range chromaticity{100, 0, 100, 0, 1};
    Range total_amount{0, -50, 50, 0.5, 1.5};
    /// The frame the damage is drawn for, the render time the damage control writes; not part
    /// of the document. It picks the frame's random damage, so a frame gets the same damage on
    /// every render.
    double frame_time = 0;
    /// Guarded by the lock against the render path; the serializers read it without the
    /// lock, on copies owned by one thread.
    std::vector<PatchState> damage_types;

private:
    mutable std::mutex lock_;
};

/// Gives an entry read from a document the members the document does not carry (the per-kind
/// switches and reference size, the output scales of the ranges) from the damage-patch
/// repository's default of the same kind. Entries of unknown kinds keep what they have.
void restore_unwritten_members(PatchState& entry);

/// Keys in document order; the fields without a key (`amount_factor`, `reference_size`,
/// `switches`) are neither written nor read.
template <class Archive>
void serialize(Archive& archive, PatchState& p, std::uint32_t /*version*/) {
    archive(cereal::make_nvp("enabled", p.enabled), cereal::make_nvp("id", p.id), cereal::make_nvp("name", p.name),
            cereal::make_nvp("amount", p.amount), cereal::make_nvp("opacity", p.opacity),
            cereal::make_nvp("scale", p.scale), cereal::make_nvp("size_balance", p.size_balance),
            cereal::make_nvp("negative_balance", p.negative_balance),
            cereal::make_nvp("chromaticity", p.chromaticity));
}

template <class Archive>
void save(Archive& archive, const FilmDamage& d, std::uint32_t version) {
    archive(cereal::make_nvp("enabled", d.enabled), cereal::make_nvp("opacity", d.opacity),
            cereal::make_nvp("chromaticity", d.chromaticity), cereal::make_nvp("total_amount", d.total_amount),
            cereal::make_nvp("period", d.period), cereal::make_nvp("length", d.length),
            cereal::make_nvp("period_jitter", d.period_jitter), cereal::make_nvp("damage_types", d.damage_types));
    if (version >= 2) archive(cereal::make_nvp("amount_jitter", d.amount_jitter));
    if (version >= 3) archive(cereal::make_nvp("freeze", d.freeze));
}

/// Reads the document (presets) in its key order; "period_jitter", read last, is optional
/// and becomes false when absent or not a boolean.
template <class Archive>
void load(Archive& archive, FilmDamage& d, std::uint32_t version) {
    archive(cereal::make_nvp("enabled", d.enabled), cereal::make_nvp("opacity", d.opacity),
            cereal::make_nvp("chromaticity", d.chromaticity), cereal::make_nvp("total_amount", d.total_amount),
            cereal::make_nvp("period", d.period), cereal::make_nvp("length", d.length),
            cereal::make_nvp("damage_types", d.damage_types));
    // The list is resized to the document's and read in place, so an entry would keep the
    // switches and output scales of the kind that held its position (scratches scale onto
    // 0..1, dust onto 0..2); a built-in kind takes its own instead.
    for (auto& entry : d.damage_types) restore_unwritten_members(entry);
    if (version >= 2) archive(cereal::make_nvp("amount_jitter", d.amount_jitter));
    if (version >= 3) archive(cereal::make_nvp("freeze", d.freeze));
    try {
        archive(cereal::make_nvp("period_jitter", d.period_jitter));
    } catch (const cereal::Exception&) {
        // Documents written before the switch existed lack the key; a value that is no
        // boolean counts as absent too.
        d.period_jitter = false;
    }
}

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::PatchState, 2)
CEREAL_CLASS_VERSION(korvanta::states::FilmDamage, 3)
