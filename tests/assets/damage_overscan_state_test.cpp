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
    expect_range(p.scale, 50, 0, 100, 0, 2);
    expect_range(p.chromaticity, 100, 0, 100, 0, 1);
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
    expect_range(d.total_amount, 0, -50, 50, 0.5f, 1.5f);
    const auto entries = d.get_damage_types();
    ASSERT_EQ(ids(entries), (std::vector<std::string>{"dust", "hairs", "scratches"}));
    EXPECT_EQ(entries[0].name, "Dust");
    EXPECT_EQ(entries[1].name, "Hairs");
    EXPECT_EQ(entries[2].name, "Scratches");
    expect_range(entries[0].scale, 50, 0, 100, 0, 2);
    expect_range(entries[2].amount, 2, 0, 128, 0, 128);
    expect_range(entries[2].size_balance, 25, 0, 100, 0, 1);
    expect_range(entries[2].scale, 20, 0, 100, 0, 1);
    EXPECT_EQ(entries[2].switches, (std::array<bool, 4>{true, true, false, false}));
}

TEST(FilmDamage, CopiesTheListWithoutTheRepository) {
    FilmDamage source;
    source.enabled = true;
    source.freeze = true;
    source.period = 4;
    source.total_amount.value = 12;
    source.damage_types[1].amount_factor = 0.25f;
    const FilmDamage copy(source);
    EXPECT_TRUE(copy.enabled);
    EXPECT_TRUE(copy.freeze);
    EXPECT_EQ(copy.period, 4);
    EXPECT_EQ(copy.total_amount.value, 12);
    EXPECT_EQ(ids(copy.damage_types), ids(source.damage_types));
    EXPECT_EQ(copy.damage_types[1].amount_factor, 0.25f);

    FilmDamage empty;
    empty.damage_types.clear();
    EXPECT_TRUE(FilmDamage(empty).damage_types.empty());
    FilmDamage assigned;
    assigned = empty;
    EXPECT_TRUE(assigned.damage_types.empty());
    assigned = assigned;
    EXPECT_TRUE(assigned.damage_types.empty());
}

TEST(FilmDamage, UpdateReplacesByIdOrAppends) {
    FilmDamage d;
    PatchState hairs = d.damage_types[1];
    hairs.amount_factor = 0.5f;
    d.update_damage_type(hairs);
    EXPECT_EQ(d.get_damage_types().size(), 3u);
    EXPECT_EQ(d.get_damage_types()[1].amount_factor, 0.5f);
    PatchState lint;
    lint.id = "lint";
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
    expect_range(o.lens_zoom, 100, 0, 100, 1, 0.5f);
    expect_range(o.offset_x, 0, -100, 100, -0.5f, 0.5f);
    expect_range(o.offset_y, 0, -100, 100, -0.5f, 0.5f);
    EXPECT_EQ(o.exposure, 0.0f);
    EXPECT_TRUE(o.static_gate);
    EXPECT_EQ(o.perforation_mode, 0);
    EXPECT_EQ(o.film_orientation, 0);
    EXPECT_FALSE(o.flip);
}

TEST(Overscan, CopyAndAssignmentCopyEveryMember) {
    Overscan source;
    source.enabled = true;
    source.id = "film_gates_super_8mm_133";
    source.gate_shape_id = "film_gate_empty";
    source.offset_y.value = -20;
    source.film_orientation = 1;
    source.flip = true;
    const Overscan copy(source);
    Overscan assigned;
    assigned = source;
    for (const Overscan* o : std::initializer_list<const Overscan*>{&copy, &assigned}) {
        EXPECT_TRUE(o->enabled);
        EXPECT_EQ(o->id, "film_gates_super_8mm_133");
        EXPECT_EQ(o->gate_shape_id, "film_gate_empty");
        EXPECT_EQ(o->offset_y.value, -20);
        EXPECT_EQ(o->film_orientation, 1);
        EXPECT_TRUE(o->flip);
        EXPECT_TRUE(*o == source);
    }
    assigned = assigned;
    EXPECT_EQ(assigned.id, "film_gates_super_8mm_133");
}

TEST(Overscan, EqualityHasFloatTolerances) {
    const struct {
        const char* what;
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
        Overscan changed;
        c.change(changed);
        EXPECT_EQ(changed == Overscan(), c.equal) << c.what;
    }
}

TEST(DamageAndOverscanLocks, CrossAssignmentFromTwoThreadsDoesNotDeadlock) {
    FilmDamage damage_a, damage_b;
    Overscan overscan_a, overscan_b;
    damage_b.period = 7;
    overscan_b.exposure = 2;
    constexpr int rounds = 2000;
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
    forward.join();
    backward.join();
    EXPECT_EQ(damage_a.period, damage_b.period);
    EXPECT_EQ(overscan_a.exposure, overscan_b.exposure);
    EXPECT_EQ(damage_a.get_damage_types().size(), 3u);
}

}  // namespace
}  // namespace korvanta::states
