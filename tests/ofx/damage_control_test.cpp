// The film damage control through the all-tools test bundle, whose damage index
// (fixtures/profiles/damage) has no default id: "first-dirt" (every kind), then "second-dirt"
// (period 7, hairs off, no scratches).

#include "support.h"

#include <vector>

namespace korvanta::ofx::test {
namespace {

// Adds two lookups to the shared all-tools fixture: whether the host shows a parameter as usable
// or greyed out, and the entry of one damage kind in a state, found by id so that no test depends
// on the order of the kinds.
class DamageControl : public AllToolsControls {
protected:
    bool enabled(const std::string& name) {
        return instance->param(name).properties().get_int("OfxParamPropEnabled") != 0;
    }
    // The result refers into the given state, so that state must outlive it. An absent kind throws
    // with its id in the text, which fails the test with a readable reason.
    static const states::PatchState& entry(const State& s, const char* id) {
        for (const auto& e : s.film_damage.damage_types)
            if (e.id == id) return e;
        throw std::runtime_error(std::string("no entry ") + id);
    }
};

TEST_F(DamageControl, NamesEveryKindsParametersAndOpensOnTheFirstPresetWithTheDetailsHidden) {
    EXPECT_EQ(options("filmDamageGlobalPresetSelector"),
              (std::vector<std::string>{"custom", "first-dirt", "second-dirt"}));
    EXPECT_EQ(text("filmDamageGlobalPresetSelector"), "first-dirt");
    // The first preset: dust 12, hairs 4, scratches 2; total 10, period 2, opacity 90, chroma 50.
    const struct {
        // The hidden column is true for values that the preset supplies. The total amount stays
        // visible although it opens on the preset's 10, because it can be changed under a preset,
        // as can the jitter and the main switch.
        std::string name;
        double value;
        bool hidden;
    } rows[] = {
        {"filmDamageGroupDust_amount", 12, true},     {"filmDamageGroupDust_scale", 55, true},
        {"filmDamageGroupDust_size_balance", 50, true}, {"filmDamageGroupDust_negative_balance", 20, true},
        {"filmDamageGroupDust_enabled", 1, true},     {"filmDamageGroupHairs_amount", 4, true},
        {"filmDamageGroupScratches_amount", 2, true}, {"filmDamageGroupScratches_scale", 25, true},
        {"amountImpactDamageGroup", 10, false},       {"filmDamageGlobalPeriod", 2, true},
        {"filmDamageGlobalOpacity", 90, true},        {"filmDamageGlobalChromaticity", 50, true},
        {"filmDamageAmountJitter", 1, false},         {"filmDamageEnabled", 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Stops at a missing parameter before its value and properties are read.
        ASSERT_TRUE(instance->has_param(r.name));
        EXPECT_EQ(number(r.name), r.value);
        EXPECT_EQ(secret(r.name), r.hidden);
    }
}

TEST_F(DamageControl, APresetAppliesWholeUnderTheLiveGlobals) {
    instance->user_edit("filmDamageEnabled", 1);
    instance->user_edit("amountImpactDamageGroup", -30.0);
    instance->user_edit("filmDamageGroupDust_amount", 99);  // hidden under the preset: no effect
    const State s = render_state(17);
    const states::FilmDamage& d = s.film_damage;
    EXPECT_TRUE(d.enabled);
    EXPECT_TRUE(d.available);
    // The total follows the edit to -30, while the kinds keep the preset's values: dust stays at
    // 12 and not at the 99 typed into its hidden parameter.
    EXPECT_FLOAT_EQ(d.total_amount.value, -30);
    EXPECT_EQ(d.period, 2);
    EXPECT_EQ(d.frame_time, 17);
    ASSERT_EQ(d.damage_types.size(), 3u);
    EXPECT_FLOAT_EQ(entry(s, "dust").amount.value, 12);
    EXPECT_FLOAT_EQ(entry(s, "scratches").scale.value, 25);
}

TEST_F(DamageControl, ChoosingAPresetWritesItsValuesAndCustomReadsThemBack) {
    instance->user_edit("filmDamageGlobalPresetSelector", std::string("custom"));
    for (const char* name : {"filmDamageGroupHairs_amount", "filmDamageGlobalPeriod", "filmDamageGlobalOpacity"})
        EXPECT_FALSE(secret(name)) << name;
    instance->user_edit("filmDamageGroupDust_scale", 10.0, 0.0);
    // The third argument is the key's time, which leaves keys of 10 at time 0 and 30 at time 10.
    // The state taken at frame 5 lies halfway and reads 20, so custom follows animated parameters.
    instance->user_edit("filmDamageGroupDust_scale", 30.0, 10.0);
    instance->user_edit("filmDamageGroupHairs_amount", 7);
    instance->user_edit("filmDamageGroupScratches_enabled", 0);
    instance->user_edit("filmDamageGlobalPeriod", 9);
    State s = render_state(5);
    EXPECT_FLOAT_EQ(entry(s, "dust").scale.value, 20);
    EXPECT_FLOAT_EQ(entry(s, "hairs").amount.value, 7);
    EXPECT_FALSE(entry(s, "scratches").enabled);
    EXPECT_EQ(s.film_damage.period, 9);

    instance->user_edit("filmDamageGlobalPresetSelector", std::string("second-dirt"));
    // The preset's value replaces the animation. Keys left at 0 and 10 would still give 20 at
    // frame 5, whatever the preset holds.
    EXPECT_EQ(instance->param("filmDamageGroupDust_scale").num_keys(), 0);
    EXPECT_EQ(number("filmDamageGroupDust_amount"), 30);
    EXPECT_EQ(number("filmDamageGlobalPeriod"), 7);
    EXPECT_EQ(number("amountImpactDamageGroup"), 40);
    EXPECT_TRUE(secret("filmDamageGroupDust_amount"));
    // Hairs are off in the preset: their switch greys out. Scratches are not in it: they keep theirs.
    EXPECT_FALSE(enabled("filmDamageGroupHairs_enabled"));
    EXPECT_TRUE(enabled("filmDamageGroupScratches_enabled"));
    // The 25 of the opening preset remains, since nothing in the newly chosen one overwrites it.
    EXPECT_EQ(number("filmDamageGroupScratches_scale"), 25);
    s = render_state();
    // Dust and hairs: a kind that is switched off keeps its entry in the state, whereas a kind
    // that the preset lacks has none.
    EXPECT_EQ(s.film_damage.damage_types.size(), 2u);
    EXPECT_FALSE(entry(s, "hairs").enabled);

    // Back to custom: the preset's values stay in the parameters and drive the state.
    instance->user_edit("filmDamageGlobalPresetSelector", std::string("custom"));
    s = render_state();
    EXPECT_FLOAT_EQ(entry(s, "dust").amount.value, 30);
    EXPECT_EQ(s.film_damage.period, 7);
}

// Switching damage off clears the patch textures; switched on again, the frame draws the same
// damage from rebuilt ones.
TEST_F(DamageControl, DamageSwitchedOffAndOnAgainDrawsTheSameFrame) {
    // Halation and grain are switched off so that damage alone can change the grey; otherwise the
    // frame with damage off could not equal the plain source.
    instance->user_edit("halationEnabled", 0);
    instance->user_edit("grainEnabled", 0);
    instance->user_edit("filmDamageGlobalPresetSelector", std::string("custom"));
    instance->user_edit("filmDamageAmountJitter", 0);
    instance->user_edit("filmDamageGroupDust_amount", 60);
    instance->user_edit("filmDamageGroupDust_scale", 100.0);
    // Each call renders into an output newly filled with -1, so pixels left unwritten, or left
    // over from the previous frame, cannot pass for a correct result.
    const auto frame = [&] {
        host::FloatImage source = filled(192, 108, 0.5f), output = filled(192, 108, -1.0f);
        render(*instance, source, output);
        return pixels(output);
    };
    const std::vector<float> grey = pixels(filled(192, 108, 0.5f));
    instance->user_edit("filmDamageEnabled", 1);
    const std::vector<float> first = frame();
    // Guards the last comparison: if the damage drew nothing, the first and third frames would be
    // equal without proving anything.
    EXPECT_NE(first, grey);
    instance->user_edit("filmDamageEnabled", 0);
    EXPECT_EQ(frame(), grey);
    instance->user_edit("filmDamageEnabled", 1);
    EXPECT_EQ(frame(), first);
    EXPECT_TRUE(instance->messages().empty());
}

TEST_F(DamageControl, DisableAllToolsSwitchesDamageAndItsJitterOff) {
    instance->user_edit("filmDamageEnabled", 1);
    instance->press("allDisableButton");
    // The jitter opens at 1, so the 0 below comes from the button. The state is checked as well as
    // the parameters, since it is what a frame is rendered from.
    EXPECT_EQ(number("filmDamageEnabled"), 0);
    EXPECT_EQ(number("filmDamageAmountJitter"), 0);
    const State s = render_state();
    EXPECT_FALSE(s.film_damage.enabled);
    EXPECT_FALSE(s.film_damage.amount_jitter);
}

}  // namespace
}  // namespace korvanta::ofx::test
