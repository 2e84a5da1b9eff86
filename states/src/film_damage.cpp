/*
 * Builds, copies and updates the film-damage settings and their list of damage kinds. A new object
 * takes one entry per kind from the patch repository; later changes replace entries by `id`.
 * Assignment, `get_damage_types` and `update_damage_type` hold the object's lock, while
 * `restore_unwritten_members` works on a bare entry and takes none.
 */
#include "korvanta/states/film_damage.h"

#include "korvanta/assets/patch_repository.h"

#include <algorithm>

namespace korvanta::states {

FilmDamage::FilmDamage() {
    const auto& repository = get_patch_repository();
    for (const std::size_t id : repository->get_ids_by_types({}))
        if (const auto bundle = repository->get(id)) damage_types.push_back(bundle->get_state());
}

FilmDamage::FilmDamage(const FilmDamage& other) {
    *this = other;
}

FilmDamage& FilmDamage::operator=(const FilmDamage& other) {
    // Must precede the locks, as one mutex cannot be locked twice by the same thread.
    if (this == &other) return *this;
    // Both locks at once: two threads assigning a = b and b = a must not deadlock.
    std::scoped_lock both(lock_, other.lock_);
    available = other.available;
    enabled = other.enabled;
    period = other.period;
    length = other.length;
    period_jitter = other.period_jitter;
    amount_jitter = other.amount_jitter;
    freeze = other.freeze;
    opacity = other.opacity;
    chromaticity = other.chromaticity;
    total_amount = other.total_amount;
    frame_time = other.frame_time;
    damage_types = other.damage_types;
    return *this;
}

// Returns a copy made under the lock, so the caller can go through it while others update the
// list.
std::vector<PatchState> FilmDamage::get_damage_types() const {
    std::lock_guard guard(lock_);
    return damage_types;
}

void FilmDamage::update_damage_type(const PatchState& entry) {
    std::lock_guard guard(lock_);
    const auto found = std::find_if(damage_types.begin(), damage_types.end(),
                                    [&](const PatchState& p) { return p.id == entry.id; });
    if (found != damage_types.end())
        *found = entry;
    else
        damage_types.push_back(entry);
}

// Needs `entry.id` to be set already, since the kind is found by its hash; an entry of an unknown
// kind is left as it is.
void restore_unwritten_members(PatchState& entry) {
    const auto bundle = get_patch_repository()->get(entry.get_id_hash());
    if (!bundle) return;
    const PatchState& kind = bundle->get_state();
    entry.amount_factor = kind.amount_factor;
    entry.reference_size = kind.reference_size;
    entry.switches = kind.switches;
    // Copies the output bounds only; value, min and max come from the document. Without this, a
    // "scratches" entry read over a "dust" one would keep a `scale.out_max` of 2 instead of 1.
    auto output_scale = [](Range& range, const Range& from) {
        range.out_min = from.out_min;
        range.out_max = from.out_max;
    };
    output_scale(entry.amount, kind.amount);
    output_scale(entry.negative_balance, kind.negative_balance);
    output_scale(entry.size_balance, kind.size_balance);
    output_scale(entry.opacity, kind.opacity);
    output_scale(entry.scale, kind.scale);
    output_scale(entry.chromaticity, kind.chromaticity);
}

}  // namespace korvanta::states
