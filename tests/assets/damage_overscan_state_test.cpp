/*
 * Checks the state types behind film damage and overscan: default values, copying, list updates,
 * equality and locking. A default-built FilmDamage takes its list from the repository, while a
 * copy must take it from the source object, so the copy tests build sources that differ from a
 * default object. The `changed_` helpers make those sources and the `expect_same_` helpers compare
 * them field by field. The last test assigns pairs of objects to each other from two threads at
 * once.
 */
#include "korvanta/assets/gate_repository.h"
#include "korvanta/states/film_damage.h"
#include "korvanta/states/overscan.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvanta::states {
namespace {

std::vector<std::string> ids(const std::vector<PatchState>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
}

// `value`, `min` and `max` are on the control's own scale, `out_min` and `out_max` on the scale it
// maps to. Floats are compared exactly because these are stored constants, not computed results.
void expect_range(const Range& r, float value, float min, float max, float out_min, float out_max) {
    EXPECT_EQ(r.value, value);
    EXPECT_EQ(r.min, min);
    EXPECT_EQ(r.max, max);
    EXPECT_EQ(r.out_min, out_min);
    EXPECT_EQ(r.out_max, out_max);
}

TEST(PatchState, Defaults) {
    const PatchState p;
    EXPECT_TRUE(p.enabled);
    EXPECT_TRUE(p.name.empty());
    EXPECT_TRUE(p.id.empty());
    EXPECT_EQ(p.amount_factor, 1.0f);
    EXPECT_EQ(p.reference_size, 3840);
    EXPECT_EQ(p.switches, (std::array<bool, 4>{true, true, true, true}));
    expect_range(p.amount, 4, 0, 128, 0, 128);
    expect_range(p.negative_balance, 0, 0, 100, 0, 1);
    expect_range(p.size_balance, 50, 0, 100, 0, 1);
    expect_range(p.opacity, 100, 0, 100, 0, 1);
    // Mapped linearly, 50 in 0..100 gives 0 + 0.5 * 2 = 1, so the default sits in the middle of
    // the output.
    expect_range(p.scale, 50, 0, 100, 0, 2);
    expect_range(p.chromaticity, 100, 0, 100, 0, 1);
    // With no id characters to mix in, the result is the standard starting value of 64-bit FNV-1a.
    EXPECT_EQ(p.get_id_hash(), 14695981039346656037ull);
}

TEST(FilmDamage, DefaultsTakeOneEntryPerKindFromTheRepository) {
    const FilmDamage d;
    EXPECT_TRUE(d.available);
    EXPECT_FALSE(d.enabled);
    EXPECT_EQ(d.period, 1);
    EXPECT_EQ(d.length, 120);
    EXPECT_TRUE(d.period_jitter);
    EXPECT_TRUE(d.amount_jitter);
    EXPECT_FALSE(d.freeze);
    expect_range(d.opacity, 100, 0, 100, 0, 1);
    expect_range(d.chromaticity, 100, 0, 100, 0, 1);
    // The control is centred: 0 lies halfway between -50 and 50, which maps to 0.5 + 0.5 * 1 = 1.
    expect_range(d.total_amount, 0, -50, 50, 0.5f, 1.5f);
    const auto entries = d.get_damage_types();
    // Stops the test on a wrong list, since the lines below index the first three entries.
    ASSERT_EQ(ids(entries), (std::vector<std::string>{"dust", "hairs", "scratches"}));
    EXPECT_EQ(entries[0].name, "Dust");
    EXPECT_EQ(entries[1].name, "Hairs");
    EXPECT_EQ(entries[2].name, "Scratches");
    expect_range(entries[0].scale, 50, 0, 100, 0, 2);
    expect_range(entries[2].amount, 2, 0, 128, 0, 128);
    expect_range(entries[2].size_balance, 25, 0, 100, 0, 1);
    // Scratches map to 0..1 where dust maps to 0..2, so 20 stands for 0.2 here and would be 0.4
    // there.
    expect_range(entries[2].scale, 20, 0, 100, 0, 1);
    EXPECT_EQ(entries[2].switches, (std::array<bool, 4>{true, true, false, false}));
}

// `what` names the range in the failure text; without it, failures from different ranges would all
// point at the same lines here.
void expect_same_range(const Range& actual, const Range& expected, const char* what) {
    EXPECT_EQ(actual.value, expected.value) << what;
    EXPECT_EQ(actual.min, expected.min) << what;
    EXPECT_EQ(actual.max, expected.max) << what;
    EXPECT_EQ(actual.out_min, expected.out_min) << what;
    EXPECT_EQ(actual.out_max, expected.out_max) << what;
}

// Every member away from its default, so that a member the copy leaves out shows.
FilmDamage changed_damage() {
    FilmDamage d;
    d.available = false;
    d.enabled = true;
    d.period = 4;
    d.length = 33;
    d.period_jitter = false;
    d.amount_jitter = false;
    d.freeze = true;
    // All five fields of each range differ from the defaults, so copying `value` alone would not
    // pass.
    d.opacity = {10, 1, 90, 0.1f, 0.9f};
    d.chromaticity = {20, 2, 80, 0.2f, 0.8f};
    d.total_amount = {12, -40, 40, 0.6f, 1.4f};
    // Marks hairs, then drops scratches, which leaves dust and hairs with factors 1 and 0.25. A
    // copy that refilled its list from the repository would show three entries and a factor of 1.
    d.damage_types[1].amount_factor = 0.25f;
    d.damage_types.pop_back();
    return d;
}

void expect_same_damage(const FilmDamage& actual, const FilmDamage& expected) {
    EXPECT_EQ(actual.available, expected.available);
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_EQ(actual.period, expected.period);
    EXPECT_EQ(actual.length, expected.length);
    EXPECT_EQ(actual.period_jitter, expected.period_jitter);
    EXPECT_EQ(actual.amount_jitter, expected.amount_jitter);
    EXPECT_EQ(actual.freeze, expected.freeze);
    expect_same_range(actual.opacity, expected.opacity, "opacity");
    expect_same_range(actual.chromaticity, expected.chromaticity, "chromaticity");
    expect_same_range(actual.total_amount, expected.total_amount, "total_amount");
    // Compares order and length first and leaves this helper on a mismatch, so the loop below can
    // index both lists with one counter.
    ASSERT_EQ(ids(actual.damage_types), ids(expected.damage_types));
    for (std::size_t i = 0; i < actual.damage_types.size(); ++i)
        EXPECT_EQ(actual.damage_types[i].amount_factor, expected.damage_types[i].amount_factor) << i;
}

TEST(FilmDamage, CopiesEveryMemberAndTheListWithoutTheRepository) {
    const FilmDamage source = changed_damage();
    // Starts with the three repository entries, so the assignment has to shrink the list to two as
    // well as overwrite values.
    FilmDamage assigned;
    assigned = source;
    expect_same_damage(FilmDamage(source), source);
    expect_same_damage(assigned, source);

    FilmDamage empty;
    // An empty list is a valid state of its own. A copy must not take it as a sign to load the
    // default entries.
    empty.damage_types.clear();
    EXPECT_TRUE(FilmDamage(empty).damage_types.empty());
    assigned = empty;
    EXPECT_TRUE(assigned.damage_types.empty());
    // Self-assignment has to return and keep the list as it was. Code that locks both sides must
    // not try to take the same lock twice.
    assigned = assigned;
    EXPECT_TRUE(assigned.damage_types.empty());
}

TEST(FilmDamage, UpdateReplacesByIdOrAppends) {
    FilmDamage d;
    PatchState hairs = d.damage_types[1];
    hairs.amount_factor = 0.5f;
    // Matched by id, not position: the edited hairs entry replaces the old one at index 1 and the
    // size stays 3.
    d.update_damage_type(hairs);
    EXPECT_EQ(d.get_damage_types().size(), 3u);
    EXPECT_EQ(d.get_damage_types()[1].amount_factor, 0.5f);
    PatchState lint;
    lint.id = "lint";
    // No entry has this id, so the new one goes to the end and the existing order stays.
    d.update_damage_type(lint);
    EXPECT_EQ(ids(d.get_damage_types()), (std::vector<std::string>{"dust", "hairs", "scratches", "lint"}));
}

TEST(Overscan, Defaults) {
    const Overscan o;
    EXPECT_TRUE(o.available);
    EXPECT_FALSE(o.enabled);
    EXPECT_EQ(o.id, "film_gates_academy_super_35mm_137");
    EXPECT_EQ(o.gate_shape_id, "film_gate_neat_normal");
    expect_range(o.scale, 0, 0, 100, 1, 2);
    expect_range(o.gate_defocus, 0, 0, 100, 0, 25);
    // The output bounds run downwards: a linear map gives 1 at value 0, 0.75 at 50 and 0.5 at the
    // default of 100.
    expect_range(o.lens_zoom, 100, 0, 100, 1, 0.5f);
    expect_range(o.offset_x, 0, -100, 100, -0.5f, 0.5f);
    expect_range(o.offset_y, 0, -100, 100, -0.5f, 0.5f);
    EXPECT_EQ(o.exposure, 0.0f);
    EXPECT_TRUE(o.static_gate);
    EXPECT_EQ(o.perforation_mode, 0);
    EXPECT_EQ(o.film_orientation, 0);
    EXPECT_FALSE(o.flip);
}

// Every member away from its default, so that a member the copy leaves out shows.
Overscan changed_overscan() {
    Overscan o;
    o.available = false;
    o.enabled = true;
    o.id = "film_gates_super_8mm_133";
    o.gate_shape_id = "film_gate_empty";
    // The five ranges also differ from one another, so a copy that swaps two of them, such as the
    // offsets, shows up.
    o.scale = {10, 1, 90, 1.1f, 1.9f};
    o.gate_defocus = {20, 2, 80, 0.5f, 20};
    o.lens_zoom = {30, 3, 70, 0.9f, 0.6f};
    o.offset_x = {40, -90, 90, -0.4f, 0.4f};
    o.offset_y = {-20, -80, 80, -0.3f, 0.3f};
    o.exposure = 1.5f;
    o.static_gate = false;
    o.perforation_mode = 2;
    o.film_orientation = 1;
    o.flip = true;
    return o;
}

// Compares member by member instead of with `==`, because equality ignores `available`, `enabled`
// and the range bounds and would miss them in a copy.
void expect_same_overscan(const Overscan& actual, const Overscan& expected) {
    EXPECT_EQ(actual.available, expected.available);
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.gate_shape_id, expected.gate_shape_id);
    expect_same_range(actual.scale, expected.scale, "scale");
    expect_same_range(actual.gate_defocus, expected.gate_defocus, "gate_defocus");
    expect_same_range(actual.lens_zoom, expected.lens_zoom, "lens_zoom");
    expect_same_range(actual.offset_x, expected.offset_x, "offset_x");
    expect_same_range(actual.offset_y, expected.offset_y, "offset_y");
    EXPECT_EQ(actual.exposure, expected.exposure);
    EXPECT_EQ(actual.static_gate, expected.static_gate);
    EXPECT_EQ(actual.perforation_mode, expected.perforation_mode);
    EXPECT_EQ(actual.film_orientation, expected.film_orientation);
    EXPECT_EQ(actual.flip, expected.flip);
}

TEST(Overscan, CopyAndAssignmentCopyEveryMember) {
    const Overscan source = changed_overscan();
    Overscan assigned;
    assigned = source;
    expect_same_overscan(Overscan(source), source);
    expect_same_overscan(assigned, source);
    assigned = assigned;
    expect_same_overscan(assigned, source);
}

TEST(Overscan, EqualityHasFloatTolerances) {
    const struct {
        const char* what;
        // Each lambda captures nothing, so it converts to a plain function pointer and the table
        // needs no std::function. The 1e-6 step is tried on `scale`, whose default is 0; added to
        // a float near 100 it would be lost in rounding.
        void (*change)(Overscan&);
        bool equal;
    } cases[] = {
        {"scale by 1e-6", [](Overscan& o) { o.scale.value += 0.000001f; }, true},
        {"scale by 1e-4", [](Overscan& o) { o.scale.value += 0.0001f; }, false},
        {"lens zoom by 1e-4", [](Overscan& o) { o.lens_zoom.value -= 0.0001f; }, false},
        {"offset x by 1e-4", [](Overscan& o) { o.offset_x.value += 0.0001f; }, false},
        {"offset y by 1e-4", [](Overscan& o) { o.offset_y.value += 0.0001f; }, false},
        {"defocus by 1e-4", [](Overscan& o) { o.gate_defocus.value += 0.0001f; }, false},
        {"defocus NaN", [](Overscan& o) { o.gate_defocus.value = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"exposure by 0.0009", [](Overscan& o) { o.exposure += 0.0009f; }, true},
        {"exposure by 0.002", [](Overscan& o) { o.exposure += 0.002f; }, false},
        {"enabled", [](Overscan& o) { o.enabled = true; }, true},
        {"available", [](Overscan& o) { o.available = false; }, true},
        {"range bounds", [](Overscan& o) { o.scale.max = 50; }, true},
        {"id", [](Overscan& o) { o.id = "film_gates_super_8mm_133"; }, false},
        {"shape", [](Overscan& o) { o.gate_shape_id = "film_gate_empty"; }, false},
        {"static gate", [](Overscan& o) { o.static_gate = false; }, false},
        {"perforation mode", [](Overscan& o) { o.perforation_mode = 2; }, false},
        {"orientation", [](Overscan& o) { o.film_orientation = 1; }, false},
        {"flip", [](Overscan& o) { o.flip = true; }, false},
    };
    for (const auto& c : cases) {
        // A fresh object per case keeps the changes from adding up, so the result depends on one
        // member alone.
        Overscan changed;
        c.change(changed);
        // The NaN case needs a tolerance test that accepts small differences rather than one that
        // rejects large ones: comparisons with NaN are false, so `diff > limit` would let it
        // through as equal.
        EXPECT_EQ(changed == Overscan(), c.equal) << c.what;
    }
}

TEST(DamageAndOverscanLocks, CrossAssignmentFromTwoThreadsDoesNotDeadlock) {
    FilmDamage damage_a, damage_b;
    Overscan overscan_a, overscan_b;
    // Gives the two sides different values, 7 against the default of 1, so that the assignments
    // have something to carry across.
    damage_b.period = 7;
    overscan_b.exposure = 2;
    constexpr int rounds = 2000;
    // The threads assign in opposite directions. If assignment locked its target and then its
    // source, each thread could hold one lock while waiting for the other's.
    std::thread forward([&] {
        for (int i = 0; i < rounds; ++i) {
            damage_a = damage_b;
            overscan_a = overscan_b;
        }
    });
    std::thread backward([&] {
        for (int i = 0; i < rounds; ++i) {
            damage_b = damage_a;
            overscan_b = overscan_a;
        }
    });
    // A deadlock shows as a join that does not return, not as a failed check. Joining also makes
    // it legal to read the objects below without a lock.
    forward.join();
    backward.join();
    // Which value survives depends on the thread that assigns first, so the sides are compared
    // with each other and not with 7. Once one assignment is complete they agree, and later ones
    // keep it so.
    EXPECT_EQ(damage_a.period, damage_b.period);
    EXPECT_EQ(overscan_a.exposure, overscan_b.exposure);
    EXPECT_EQ(damage_a.get_damage_types().size(), 3u);
}

}  // namespace
}  // namespace korvanta::states
