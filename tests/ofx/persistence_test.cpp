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

/// What a host saves for a choice: the id, or without string choices the position and the id.
void save_choice(host::InstanceOptions& saved, const host::HostOptions& options, const std::string& param,
                 const std::string& id, int position) {
    if (options.str_choice) {
        saved.saved_values[param] = id;
    } else {
        saved.saved_values[param] = position;
        saved.saved_values[param + "Id"] = id;
    }
}

struct SavedChoice {
    const char* what;
    struct Saved {
        const char* param;
        std::string id;
        /// The option's position in the list of the bundle that saved the project.
        int position;
    };
    std::vector<Saved> saved;
    /// What the last saved choice shows once reopened: its value with string choices, its position
    /// without.
    std::string shown_id;
    int shown_position;
    std::function<void(const State&)> check;
};

std::vector<SavedChoice> saved_choices() {
    const gate_repo& repository = get_gate_repository();
    const std::vector<std::uint64_t> ids = repository.get_ids_by_tags({});
    const auto& gate = *repository.get(ids.at(3));
    const std::string& last_shape = gate.shapes.back().state.id;
    const std::string& first_shape = gate.shapes.front().state.id;
    const int shapes = static_cast<int>(gate.shapes.size());
    const int default_gate =
        static_cast<int>(std::find(ids.begin(), ids.end(), default_gate_id_hash()) - ids.begin());
    return {
        {"halation preset", {{"halationProfileSelector", "second", 2}}, "second", 2,
         [](const State& s) { EXPECT_FLOAT_EQ(s.halation_options.opacity.value, 8); }},
        {"halation custom", {{"halationProfileSelector", "custom", 0}}, "custom", 0,
         [](const State& s) { EXPECT_FLOAT_EQ(s.halation_options.opacity.value, 65); }},
        {"grain preset", {{"grainProfileSelector", "coarse", 2}}, "coarse", 2,
         [](const State& s) { EXPECT_FLOAT_EQ(s.grain_options.scale.value, 10); }},
        {"gate weave preset", {{"gateWeaveProfileSelector", "second-weave", 2}}, "second-weave", 2,
         [](const State& s) { EXPECT_FLOAT_EQ(s.gate_weave.translate_curve_y.impact.value, 50); }},
        {"bloom preset", {{"bloomProfileSelector", "second-bloom", 2}}, "second-bloom", 2,
         [](const State& s) { EXPECT_FLOAT_EQ(s.bloom_options.saturation.value, 40); }},
        {"film breath preset", {{"filmBreathProfileSelector", "first-breath", 1}}, "first-breath", 1,
         [](const State& s) { EXPECT_EQ(s.film_breath.length, 30); }},
        {"print", {{"printProfileList", "cineon:film-log", 1}}, "cineon:film-log", 1,
         [](const State& s) { EXPECT_TRUE(s.print_options.cineon_print_space); }},
        {"overscan gate", {{"overscanGateSelector", gate.id, 3}}, gate.id, 3,
         [&gate](const State& s) { EXPECT_EQ(s.overscan.id, gate.id); }},
        {"source", {{"inputSource", "apple_gamma", 2}}, "apple_gamma", 2,
         [](const State& s) { EXPECT_EQ(s.input.space.id, "apple_gamma"); }},
        // Saved by a bundle whose list had the option elsewhere: the saved id wins over the position.
        {"a gate that moved", {{"overscanGateSelector", gate.id, 5}}, gate.id, 3,
         [&gate](const State& s) { EXPECT_EQ(s.overscan.id, gate.id); }},
        {"a shape that moved", {{"overscanGateSelector", gate.id, 5}, {"overscanGateShapeShapeSelector", last_shape, 0}},
         last_shape, shapes - 1, [last_shape](const State& s) { EXPECT_EQ(s.overscan.gate_shape_id, last_shape); }},
        {"a source that moved", {{"inputSource", "apple_gamma", 0}}, "apple_gamma", 2,
         [](const State& s) { EXPECT_EQ(s.input.space.id, "apple_gamma"); }},
        // Saved by a bundle whose list had an option this one lacks. A gate renders as none under its
        // own id and the choice shows the default gate; a shape gives way to the gate's first; a
        // source renders from the default space.
        {"a gate the bundle lacks", {{"overscanGateSelector", "retired_gate", 3}}, "retired_gate", default_gate,
         [](const State& s) { EXPECT_EQ(s.overscan.id, "retired_gate"); }},
        {"a shape the gate lacks",
         {{"overscanGateSelector", gate.id, 3}, {"overscanGateShapeShapeSelector", "retired_shape", shapes - 1}},
         first_shape, 0, [first_shape](const State& s) { EXPECT_EQ(s.overscan.gate_shape_id, first_shape); }},
        {"a source the list lacks", {{"inputSource", "retired_space", 2}}, "retired_space", 0,
         [](const State& s) { EXPECT_EQ(s.input.space.id, "rec_709_g22"); }},
    };
}

// A reopened project opens on the choice's id in every host mode, also when the reopening bundle
// lists the option elsewhere or not at all.
TEST(Persistence, AReopenedProjectKeepsTheChosenOptions) {
    for (const host::HostMode mode : {host::HostMode::Standard, host::HostMode::NoStrChoice,
                                      host::HostMode::FixedDefaults, host::HostMode::Minimal}) {
        SCOPED_TRACE(host::host_mode_name(mode));
        const host::HostOptions options = host::host_options(mode);
        Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE, options);
        for (const SavedChoice& c : saved_choices()) {
            SCOPED_TRACE(c.what);
            host::InstanceOptions saved;
            for (const auto& choice : c.saved) save_choice(saved, options, choice.param, choice.id, choice.position);
            auto instance = loaded.plugin.create_instance({}, saved);
            const std::string param = c.saved.back().param;
            if (options.str_choice) EXPECT_EQ(std::get<std::string>(instance->value(param)), c.shown_id);
            else EXPECT_EQ(std::get<int>(instance->value(param)), c.shown_position);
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
            saved.saved_values = {{"overscanGateSelector", 3},
                                  {"overscanGateSelectorId", gate.id},
                                  {"overscanGateShapeShapeSelector", shape},
                                  {"overscanGateShapeShapeSelectorId", gate.shapes.back().state.id}};
        auto instance = loaded.plugin.create_instance({}, saved);
        host::FloatImage source(4, 4), output(4, 4);
        render(*instance, source, output);
        const State s = loaded.hooks().render_state(*instance);
        EXPECT_EQ(s.overscan.id, gate.id);
        EXPECT_EQ(s.overscan.gate_shape_id, gate.shapes.back().state.id);
    }
}

/// The string choices whose options come from data a later bundle, library or flag can change.
const std::vector<std::string>& choices_of_outside_options() {
    static const std::vector<std::string> names = {
        "halationProfileSelector",   "grainProfileSelector", "gateWeaveProfileSelector",
        "bloomProfileSelector",      "filmBreathProfileSelector", "filmDamageGlobalPresetSelector",
        "profileList",               "printProfileList",     "overscanGateSelector",
        "overscanGateShapeShapeSelector", "inputSource"};
    return names;
}

// Without string choices each such choice has a hidden id saved with the project, described with
// the default a host with string choices reads; with string choices the choice's value is the id.
TEST(Persistence, ChoicesOfOutsideOptionsSaveTheirIdWithoutStringChoices) {
    Loaded standard(KORVANTA_ALL_TOOLS_BUNDLE);
    Loaded integer(KORVANTA_ALL_TOOLS_BUNDLE, host::host_options(host::HostMode::NoStrChoice));
    const host::Effect& with = standard.plugin.context("OfxImageEffectContextFilter");
    const host::Effect& without = integer.plugin.context("OfxImageEffectContextFilter");
    for (const std::string& name : choices_of_outside_options()) {
        SCOPED_TRACE(name);
        ASSERT_NE(with.params().find(name), nullptr);
        EXPECT_EQ(with.params().find(name + "Id"), nullptr);
        const auto* saved = without.params().find(name + "Id");
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->type(), "OfxParamTypeString");
        EXPECT_EQ(saved->properties().get_int("OfxParamPropSecret"), 1);
        EXPECT_EQ(saved->properties().get_int("OfxParamPropPersistant"), 1);
        EXPECT_EQ(saved->properties().get_string("OfxParamPropDefault"),
                  with.params().find(name)->properties().get_string("OfxParamPropDefault"));
    }
}

// Without string choices the user's choice saves its id, and so does the plug-in's own (a new
// gate's first shape).
TEST(Persistence, AChoiceSavesTheIdOfTheChosenOption) {
    const gate_repo& repository = get_gate_repository();
    const auto& gate = *repository.get(repository.get_ids_by_tags({}).at(3));
    Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE, host::host_options(host::HostMode::NoStrChoice));
    auto instance = loaded.plugin.create_instance();
    const auto saved_id = [&](const std::string& param) {
        return std::get<std::string>(instance->value(param + "Id"));
    };
    instance->user_edit("inputSource", 1);
    EXPECT_EQ(saved_id("inputSource"), "rec_2020_g22");
    instance->user_edit("overscanGateSelector", 3);
    EXPECT_EQ(saved_id("overscanGateSelector"), gate.id);
    EXPECT_EQ(saved_id("overscanGateShapeShapeSelector"), gate.shapes.front().state.id);
    instance->user_edit("overscanGateShapeShapeSelector", 1);
    EXPECT_EQ(saved_id("overscanGateShapeShapeSelector"), gate.shapes.at(1).state.id);
    instance->user_edit("printProfileList", 1);
    EXPECT_EQ(saved_id("printProfileList"), "cineon:film-log");
    host::FloatImage source(4, 4), output(4, 4);
    render(*instance, source, output);
    const State s = loaded.hooks().render_state(*instance);
    EXPECT_EQ(s.input.space.id, "rec_2020_g22");
    EXPECT_EQ(s.overscan.gate_shape_id, gate.shapes.at(1).state.id);
    EXPECT_TRUE(s.print_options.cineon_print_space);
}

}  // namespace
}  // namespace korvanta::ofx::test
