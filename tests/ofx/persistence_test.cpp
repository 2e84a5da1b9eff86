// A reopened project keeps the user's choices: every choice parameter is saved with the project,
// and an instance made from saved values opens on the saved choice and renders with it, on hosts
// with and without string choices.

#include "support.h"

#include "korvanta/assets/gate_repository.h"

#include <functional>

namespace korvanta::ofx::test {
namespace {

bool is_choice(const std::string& type) {
    return type == "OfxParamTypeChoice" || type == "OfxParamTypeStrChoice";
}

TEST(Persistence, EveryChoiceIsSavedWithTheProject) {
    for (const host::HostMode mode : {host::HostMode::Standard, host::HostMode::NoStrChoice}) {
        SCOPED_TRACE(host::host_mode_name(mode));
        Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE, host::host_options(mode));
        int choices = 0;
        for (const auto& param : loaded.plugin.context("OfxImageEffectContextFilter").params().params()) {
            if (!is_choice(param->type())) continue;
            SCOPED_TRACE(param->name());
            ++choices;
            EXPECT_EQ(param->properties().get_int("OfxParamPropPersistant"), 1);
        }
        EXPECT_GT(choices, 0);
    }
}

struct SavedChoice {
    const char* what;
    const char* param;
    std::string id;
    /// The option's position, as a host without string choices saves it.
    int index;
    /// Whether the choice names a preset, whose id such a host saves beside the position.
    bool preset;
    std::function<void(const State&)> check;
};

std::vector<SavedChoice> saved_choices() {
    const gate_repo& repository = get_gate_repository();
    const std::vector<std::uint64_t> ids = repository.get_ids_by_tags({});
    const std::string gate = repository.get(ids.at(3))->id;
    const std::string shape = repository.get(ids.at(3))->shapes.back().state.id;
    return {
        {"halation preset", "halationProfileSelector", "second", 2, true,
         [](const State& s) { EXPECT_FLOAT_EQ(s.halation_options.opacity.value, 8); }},
        {"halation custom", "halationProfileSelector", "custom", 0, true,
         [](const State& s) { EXPECT_FLOAT_EQ(s.halation_options.opacity.value, 65); }},
        {"grain preset", "grainProfileSelector", "coarse", 2, true,
         [](const State& s) { EXPECT_FLOAT_EQ(s.grain_options.scale.value, 10); }},
        {"gate weave preset", "gateWeaveProfileSelector", "second-weave", 2, true,
         [](const State& s) { EXPECT_FLOAT_EQ(s.gate_weave.translate_curve_y.impact.value, 50); }},
        {"bloom preset", "bloomProfileSelector", "second-bloom", 2, true,
         [](const State& s) { EXPECT_FLOAT_EQ(s.bloom_options.saturation.value, 40); }},
        {"film breath preset", "filmBreathProfileSelector", "first-breath", 1, true,
         [](const State& s) { EXPECT_EQ(s.film_breath.length, 30); }},
        {"print", "printProfileList", "cineon:film-log", 1, false,
         [](const State& s) { EXPECT_TRUE(s.print_options.cineon_print_space); }},
        {"overscan gate", "overscanGateSelector", gate, 3, false,
         [gate](const State& s) { EXPECT_EQ(s.overscan.id, gate); }},
    };
}

TEST(Persistence, AReopenedProjectKeepsTheChosenOptions) {
    for (const host::HostMode mode : {host::HostMode::Standard, host::HostMode::NoStrChoice,
                                      host::HostMode::FixedDefaults, host::HostMode::Minimal}) {
        SCOPED_TRACE(host::host_mode_name(mode));
        const host::HostOptions options = host::host_options(mode);
        Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE, options);
        for (const SavedChoice& c : saved_choices()) {
            SCOPED_TRACE(c.what);
            host::InstanceOptions saved;
            if (options.str_choice) {
                saved.saved_values = {{c.param, c.id}};
            } else {
                saved.saved_values = {{c.param, c.index}};
                if (c.preset) saved.saved_values[std::string(c.param) + "Id"] = c.id;
            }
            auto instance = loaded.plugin.create_instance({}, saved);
            if (options.str_choice) EXPECT_EQ(std::get<std::string>(instance->value(c.param)), c.id);
            else EXPECT_EQ(std::get<int>(instance->value(c.param)), c.index);
            host::FloatImage source(4, 4), output(4, 4);
            render(*instance, source, output);
            c.check(loaded.hooks().render_state(*instance));
            EXPECT_TRUE(instance->messages().empty());
        }
    }
}

// The shape list follows the gate: a saved shape of a saved gate stays chosen.
TEST(Persistence, AReopenedProjectKeepsTheGatesShape) {
    const gate_repo& repository = get_gate_repository();
    const auto& gate = *repository.get(repository.get_ids_by_tags({}).at(3));
    ASSERT_GT(gate.shapes.size(), 1u);
    const int shape = static_cast<int>(gate.shapes.size()) - 1;
    for (const host::HostMode mode : {host::HostMode::Standard, host::HostMode::NoStrChoice}) {
        SCOPED_TRACE(host::host_mode_name(mode));
        const host::HostOptions options = host::host_options(mode);
        Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE, options);
        host::InstanceOptions saved;
        if (options.str_choice)
            saved.saved_values = {{"overscanGateSelector", gate.id},
                                  {"overscanGateShapeShapeSelector", gate.shapes.back().state.id}};
        else
            saved.saved_values = {{"overscanGateSelector", 3}, {"overscanGateShapeShapeSelector", shape}};
        auto instance = loaded.plugin.create_instance({}, saved);
        host::FloatImage source(4, 4), output(4, 4);
        render(*instance, source, output);
        const State s = loaded.hooks().render_state(*instance);
        EXPECT_EQ(s.overscan.id, gate.id);
        EXPECT_EQ(s.overscan.gate_shape_id, gate.shapes.back().state.id);
    }
}

}  // namespace
}  // namespace korvanta::ofx::test
