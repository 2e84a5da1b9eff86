// An instance of the shell as the product builds it: availability, the controls it updates, the
// halation and input controls, and "Disable All Tools". The test builds read the fixture preset
// index (fixtures/profiles, a version-2 file): an unnamed preset, then "first" and "second", no
// default id.

#include "support.h"

#include <map>
#include <vector>

namespace korvanta::ofx::test {
namespace {

// On our host, and on one whose parameters start from the described defaults and never follow a
// default set later.
class ProductInstance : public ::testing::TestWithParam<host::HostMode> {
protected:
    // Frees the bundles that SetUp gathered, one per host mode. Clearing the map matters too: when
    // the tests are repeated in one process, SetUp finds no entry and loads again, where a stale
    // pointer would be used after its deletion.
    static void TearDownTestSuite() {
        for (auto& [mode, l] : hosts) delete l;
        hosts.clear();
    }
    void SetUp() override {
        // Indexing the map inserts a null pointer for a mode not met before. Because l is a
        // reference, the assignment below fills the map's own slot, and later tests in that mode
        // reuse the bundle.
        Loaded*& l = hosts[GetParam()];
        if (l == nullptr) l = new Loaded(KORVANTA_TEST_BUNDLE, host::host_options(GetParam()));
        loaded = l;
        instance = loaded->plugin.create_instance();
    }

    /// The render state after a render: parameter values reach the state when a frame renders.
    State render_state() {
        host::FloatImage source(4, 4), output(4, 4);
        host::RenderRequest request;
        request.images["Source"] = source.view();
        request.images["Output"] = output.view();
        instance->render(request);
        return loaded->hooks().render_state(*instance);
    }
    // The type asked for must match the stored one, since std::get throws otherwise. Switches and
    // choices are therefore read with std::get<int> or std::get<std::string> in the tests.
    double number(const std::string& name) { return std::get<double>(instance->value(name)); }
    bool secret(const std::string& name) {
        return instance->param(name).properties().get_int("OfxParamPropSecret") != 0;
    }

    static inline std::map<host::HostMode, Loaded*> hosts;
    Loaded* loaded = nullptr;
    std::unique_ptr<host::Instance> instance;
};

TEST_P(ProductInstance, OnlyInputAndHalationAreAvailable) {
    int tools[18];
    const int count = loaded->hooks().controls(&instance->effect(), tools, 18);
    // Takes just the first count entries, as the rest of the array is never initialised. The
    // comparison fixes the order as well: Input before Halation.
    EXPECT_EQ(std::vector<int>(tools, tools + count),
              (std::vector<int>{static_cast<int>(Tool::Input), static_cast<int>(Tool::Halation)}));

    const State s = loaded->hooks().render_state(*instance);  // as constructed
    EXPECT_TRUE(s.input.available);
    EXPECT_TRUE(s.input.enabled);
    EXPECT_FALSE(s.input.camera.available);
    EXPECT_TRUE(s.input.ca_reduction.available);
    EXPECT_FALSE(s.input.developer.include);
    EXPECT_TRUE(s.halation_options.available);
    EXPECT_TRUE(s.halation_options.enabled);
    // Nested tools such as color_head and false_colors have rows of their own, because each
    // carries its own flag beside that of its parent.
    const struct {
        const char* tool;
        bool available;
    } absent[] = {
        {"film", s.film.available},
        {"film_compression", s.film_compression.available},
        {"expand", s.expand.available},
        {"print_options", s.print_options.available},
        {"color_head", s.print_options.color_head.available},
        {"print_media", s.print_options.print_media.available},
        {"output", s.output.available},
        {"false_colors", s.output.false_colors.available},
        {"grain", s.grain_options.available},
        {"bloom", s.bloom_options.available},
        {"vignette", s.vignette_options.available},
        {"film_breath", s.film_breath.available},
        {"gate_weave", s.gate_weave.available},
        {"film_damage", s.film_damage.available},
        {"overscan", s.overscan.available},
        {"blur", s.blur.available},
        {"color_checker", s.color_checker.available},
    };
    for (const auto& a : absent) EXPECT_FALSE(a.available) << a.tool;

    // The parameter state already holds the values at time 0.
    const State param = loaded->hooks().param_state(*instance);
    // Both states should hold the same stored number, so the comparison is exact and needs no
    // tolerance.
    EXPECT_EQ(param.halation_options.power.value, s.halation_options.power.value);
    EXPECT_TRUE(param.input.precision_half);
}

TEST_P(ProductInstance, InputControlOfTheProduct) {
    instance->user_edit("cameraCAReductionAmount", 30.0);
    instance->user_edit("cameraCAReductionDetails", 12.0);
    instance->user_edit("inputEnabled", 1);
    const State s = render_state();
    // No edit above touches the colour spaces or the film compression, so these checks show what
    // the product supplies by itself. Compression is on even though the film tool is not
    // available.
    EXPECT_EQ(s.input.space.id, "rec_709_g22");
    EXPECT_EQ(s.input.second_space.id, "rec_709_g22");
    EXPECT_TRUE(s.film.compression_enabled);
    EXPECT_FLOAT_EQ(s.input.ca_reduction.amount.value, 30);
    EXPECT_FLOAT_EQ(s.input.ca_reduction.details.value, 12);
    EXPECT_TRUE(s.input.ca_reduction.enabled);
}

TEST_P(ProductInstance, PresetsOfferedAndTheFirstNamedIsTheDefault) {
    const auto options = instance->param("halationProfileSelector").properties().get_strings("OfxParamPropChoiceEnum");
    // The index begins with a preset that has no name. It is left out here, so "first" directly
    // follows "custom" and becomes the default.
    EXPECT_EQ(options, (std::vector<std::string>{"custom", "first", "second"}));
    EXPECT_EQ(std::get<std::string>(instance->value("halationProfileSelector")), "first");
    // Its values are the parameter defaults, and the parameters follow them.
    EXPECT_DOUBLE_EQ(number("halationExposureThresholdLow"), 10);
    EXPECT_DOUBLE_EQ(number("halationEdgeBlending"), 45);
    EXPECT_DOUBLE_EQ(number("halationPower"), 55);
}

TEST_P(ProductInstance, APresetHidesEveryDetailButPower) {
    for (const char* detail : {"halationExposureThresholdLow", "halationExposureThresholdHigh", "halationEdgeBlending",
                               "halationDiffusion", "halationSaveLights", "halationHue", "halationDefringe",
                               "halationOpacity"})
        EXPECT_TRUE(secret(detail)) << detail;
    for (const char* shown : {"halationPower", "halationMaskMode", "halationEnabled"}) EXPECT_FALSE(secret(shown)) << shown;

    instance->user_edit("halationPower", 70.0);
    // Edits a parameter that the preset has hidden. The state below must keep the preset's opacity
    // of 65, while power, which stays visible, takes its edited 70.
    instance->user_edit("halationOpacity", 3.0);  // hidden under the preset: no effect
    const State s = render_state();
    EXPECT_FLOAT_EQ(s.halation_options.power.value, 70);
    EXPECT_FLOAT_EQ(s.halation_options.opacity.value, 65);
    EXPECT_FLOAT_EQ(s.halation_options.blue_compensation.value, 25);
    EXPECT_FLOAT_EQ(s.halation_options.basic_size, 720);
    EXPECT_TRUE(s.halation_options.available);
}

TEST_P(ProductInstance, CustomAfterAPresetKeepsItsValues) {
    instance->user_edit("halationProfileSelector", std::string("second"));
    // Choosing a preset writes its numbers into the sliders. That is why the switch to "custom"
    // below has values to keep: it shows the sliders but does not reset them.
    EXPECT_DOUBLE_EQ(number("halationOpacity"), 8);
    EXPECT_DOUBLE_EQ(number("halationPower"), 4);
    instance->user_edit("halationProfileSelector", std::string("custom"));
    EXPECT_FALSE(secret("halationOpacity"));
    EXPECT_DOUBLE_EQ(number("halationOpacity"), 8);
    instance->user_edit("halationOpacity", 33.0);
    const State s = render_state();
    EXPECT_FLOAT_EQ(s.halation_options.opacity.value, 33);
    // Opacity is the one slider edited here. Smoothness 9 and blue compensation 6 still come from
    // "second"; "first" would give a blue compensation of 25.
    EXPECT_FLOAT_EQ(s.halation_options.smoothness.value, 9);
    EXPECT_FLOAT_EQ(s.halation_options.blue_compensation.value, 6);
}

TEST_P(ProductInstance, LowNeverStaysAboveHigh) {
    // The thresholds are hidden under a preset, so the test moves to "custom", where a user can
    // reach them.
    instance->user_edit("halationProfileSelector", std::string("custom"));
    instance->user_edit("halationExposureThresholdHigh", 80.0);
    instance->user_edit("halationExposureThresholdLow", 90.0);
    // The slider just edited wins and the other one follows: low goes to 90 over a high of 80, so
    // high rises to 90.
    EXPECT_DOUBLE_EQ(number("halationExposureThresholdHigh"), 90);
    // A low of 20 is under the high of 90 and moves nothing. Setting high to 10 on the next line
    // then crosses it, and low comes down from 20 to 10.
    instance->user_edit("halationExposureThresholdLow", 20.0);
    instance->user_edit("halationExposureThresholdHigh", 10.0);
    EXPECT_DOUBLE_EQ(number("halationExposureThresholdLow"), 10);
}

TEST_P(ProductInstance, MaskModeFollowsTheSwitch) {
    instance->user_edit("halationEnabled", 0);
    // This property greys the control out without hiding it, so it is separate from the secret
    // flag that presets use.
    EXPECT_EQ(instance->param("halationMaskMode").properties().get_int("OfxParamPropEnabled"), 0);
    instance->user_edit("halationEnabled", 1);
    EXPECT_EQ(instance->param("halationMaskMode").properties().get_int("OfxParamPropEnabled"), 1);
}

TEST_P(ProductInstance, DisableAllToolsActsOnUserEditsOnly) {
    instance->user_edit("inputEnabled", 1);
    // Hosts also report changes that the user did not make. The button's handler has to look at
    // the reason, or a change of time or the plugin's own edits would switch the tools off.
    for (const char* reason : {"OfxChangePluginEdited", "OfxChangeTime"}) {
        instance->notify_changed("allDisableButton", reason, 0.0);
        EXPECT_EQ(std::get<int>(instance->value("halationEnabled")), 1) << reason;
        EXPECT_TRUE(render_state().halation_options.enabled) << reason;
    }
    instance->press("allDisableButton");
    EXPECT_EQ(std::get<int>(instance->value("halationEnabled")), 0);
    EXPECT_EQ(std::get<int>(instance->value("inputEnabled")), 0);
    const State s = render_state();
    EXPECT_FALSE(s.halation_options.enabled);
    // Chromatic aberration reduction has no switch pressed here; it goes off together with
    // inputEnabled.
    EXPECT_FALSE(s.input.ca_reduction.enabled);
    // The button switches off the tools and leaves the effect's own enabled flag set.
    EXPECT_TRUE(s.enabled);
}

TEST_P(ProductInstance, PrecisionChoiceReachesTheState) {
    EXPECT_TRUE(render_state().input.precision_half);
    instance->user_edit("precisionComputation", std::string("normal"));
    // The check before the edit matters: it shows that half precision was the starting point, so
    // this result comes from the choice.
    EXPECT_FALSE(render_state().input.precision_half);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ProductInstance,
                         ::testing::Values(host::HostMode::Standard, host::HostMode::FixedDefaults),
                         [](const auto& info) {
                             std::string name = host::host_mode_name(info.param);
                             // GoogleTest accepts no hyphens in the names of parameterized tests,
                             // so they are removed from the mode name.
                             std::erase(name, '-');
                             return name;
                         });

// Halation alone, without blue compensation: the parameter is hidden at 0 and never read, and
// without the input control the precision defaults to "normal".
TEST(VariantInstance, BlueCompensationHiddenAndUnwritten) {
    Loaded variant(KORVANTA_VARIANT_BUNDLE);
    // The checks up to the instance read the described parameters, which a host sees before it
    // creates anything.
    const host::Effect& effect = variant.plugin.context("OfxImageEffectContextFilter");
    const auto& defringe = effect.params().find("halationDefringe")->properties();
    EXPECT_EQ(defringe.get_int("OfxParamPropSecret"), 1);
    EXPECT_DOUBLE_EQ(defringe.get_double("OfxParamPropDefault"), 0);
    EXPECT_EQ(effect.params().find("precisionComputation")->properties().get_string("OfxParamPropDefault"), "normal");
    // A null result means that the parameter was never defined. Without the input control its
    // group must be absent, not merely hidden.
    EXPECT_EQ(effect.params().find("inputGroup"), nullptr);

    auto instance = variant.plugin.create_instance();
    instance->user_edit("halationProfileSelector", std::string("custom"));
    const float before = variant.hooks().render_state(*instance).halation_options.blue_compensation.value;
    instance->user_edit("halationDefringe", 70.0);
    const State s = variant.hooks().render_state(*instance);
    EXPECT_FLOAT_EQ(s.halation_options.blue_compensation.value, before);
    EXPECT_FALSE(s.input.available);
    EXPECT_FALSE(s.input.precision_half);
}

}  // namespace
}  // namespace korvanta::ofx::test

namespace korvanta::ofx::test {
namespace {

// A damaged or missing preset file: the instance says so once, renders, and its halation stays
// at the values the parameters hold.
TEST(PresetProblems, AreReportedAndLeaveTheStateAlone) {
    const struct {
        const char* bundle;
        const char* message_part;
    } cases[] = {
        {KORVANTA_DAMAGED_BUNDLE, "is damaged: JSON Parsing failed - provided NVP (hue) not found"},
        {KORVANTA_BARE_BUNDLE, "Could not find profile repository: film (no file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        // The bundle is loaded anew for each case and destroyed at the end of the loop body, after
        // the instance declared below it.
        Loaded loaded(c.bundle);
        auto instance = loaded.plugin.create_instance();
        const auto messages = instance->messages();
        // Stops the test on failure, because the lines below index messages[0] and an empty list
        // has no such element. A size of 1 also rules out a repeated report.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, "OfxMessageWarning");
        // Compares a fragment of the text and, on the next line, the name of the index file, so
        // the wording and path around them are free to differ.
        EXPECT_NE(messages[0].text.find(c.message_part), std::string::npos) << messages[0].text;
        EXPECT_NE(messages[0].text.find("halation/index_film.json"), std::string::npos) << messages[0].text;

        host::FloatImage source(8, 8), output(8, 8);
        host::RenderRequest request;
        request.images["Source"] = source.view();
        request.images["Output"] = output.view();
        instance->render(request);
        const State s = loaded.hooks().render_state(*instance);
        // A default-constructed State is the reference here, so the check still holds when the
        // built-in defaults change.
        EXPECT_FLOAT_EQ(s.halation_options.opacity.value, State{}.halation_options.opacity.value);
        EXPECT_FLOAT_EQ(s.halation_options.power.value, State{}.halation_options.power.value);
    }
}

}  // namespace
}  // namespace korvanta::ofx::test

namespace korvanta::ofx::test {
namespace {

// Serves the tests below that have no fixture. A hidden parameter has a nonzero property value.
bool is_secret(host::Instance& instance, const std::string& name) {
    return instance.param(name).properties().get_int("OfxParamPropSecret") != 0;
}

// Renders one frame so that parameter edits reach the state, then reads it back. A 4 by 4 image is
// enough because the callers look at the state and never at the pixels.
State rendered_state(Loaded& loaded, host::Instance& instance) {
    host::FloatImage source(4, 4), output(4, 4);
    render(instance, source, output);
    return loaded.hooks().render_state(instance);
}

// The selector as hosts see it before and after an instance exists: its options and default are
// described, and a host that starts values from the described defaults opens on the default preset.
TEST(PresetSelector, DescribedWithItsOptionsAndTheDefaultPresetsValues) {
    // Covers hosts with and without string choices, since the selector is described differently
    // for the two, and the branch below follows that option.
    for (const host::HostMode mode : {host::HostMode::Standard, host::HostMode::FixedDefaults,
                                      host::HostMode::NoStrChoice, host::HostMode::Minimal}) {
        SCOPED_TRACE(host::host_mode_name(mode));
        const host::HostOptions options = host::host_options(mode);
        Loaded loaded(KORVANTA_TEST_BUNDLE, options);
        const host::Effect& described = loaded.plugin.context("OfxImageEffectContextFilter");
        const auto& selector = described.params().find("halationProfileSelector")->properties();
        // These are the labels shown to the user. The ids that the code works with are in the enum
        // property, where the host supports it.
        EXPECT_EQ(selector.get_strings("OfxParamPropChoiceOption"),
                  (std::vector<std::string>{"Custom", "First Look", "Second Look"}));
        if (options.str_choice) {
            EXPECT_EQ(selector.get_strings("OfxParamPropChoiceEnum"),
                      (std::vector<std::string>{"custom", "first", "second"}));
            EXPECT_EQ(selector.get_string("OfxParamPropDefault"), "first");
        } else {
            // Without string choices the default is a position: 0 is "custom", so 1 is "first",
            // the same preset as in the other branch.
            EXPECT_EQ(selector.get_int("OfxParamPropDefault"), 1);
            // A position alone would point at another preset once the list changes. The companion
            // string parameter keeps the id: hidden from the user, but persistent, so that it is
            // saved with the project.
            const auto* saved = described.params().find("halationProfileSelectorId");
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->properties().get_string("OfxParamPropDefault"), "first");
            EXPECT_EQ(saved->properties().get_int("OfxParamPropSecret"), 1);
            // The spelling of this property is the one the OFX standard uses; correcting it would
            // ask for a property that does not exist.
            EXPECT_EQ(saved->properties().get_int("OfxParamPropPersistant"), 1);
        }
        // The described default is already the preset's 45. A host that starts from described
        // defaults and ignores later changes would otherwise open with values that do not match
        // the selected preset.
        EXPECT_DOUBLE_EQ(described.params().find("halationEdgeBlending")->properties().get_double("OfxParamPropDefault"),
                         45);

        auto instance = loaded.plugin.create_instance();
        // An index that loads properly leaves nothing to report, unlike the damaged and missing
        // ones.
        EXPECT_TRUE(instance->messages().empty());
        EXPECT_DOUBLE_EQ(std::get<double>(instance->value("halationExposureThresholdLow")), 10);
        EXPECT_DOUBLE_EQ(std::get<double>(instance->value("halationPower")), 55);
        EXPECT_TRUE(is_secret(*instance, "halationOpacity"));
        const State s = rendered_state(loaded, *instance);
        EXPECT_FLOAT_EQ(s.halation_options.opacity.value, 65);
        EXPECT_FLOAT_EQ(s.halation_options.power.value, 55);
    }
}

// A project saved on a host without string choices names its preset by id: a bundle whose presets
// moved reopens it on the same look, and one that lacks the preset opens it on "custom".
TEST(PresetSelector, TheSavedIdWinsOverTheSavedPosition) {
    const host::HostOptions options = host::host_options(host::HostMode::NoStrChoice);
    Loaded loaded(KORVANTA_TEST_BUNDLE, options);
    {
        auto instance = loaded.plugin.create_instance();
        // On this host the selector takes a position, so 2 stands for "second" in the list
        // "custom", "first", "second".
        instance->user_edit("halationProfileSelector", 2);
        EXPECT_EQ(std::get<std::string>(instance->value("halationProfileSelectorId")), "second");
        EXPECT_FLOAT_EQ(rendered_state(loaded, *instance).halation_options.opacity.value, 8);
        instance->user_edit("halationProfileSelector", 0);
        // Going back to "custom" must update the id too. Since the id wins on reopening, a
        // leftover "second" would bring that preset back.
        EXPECT_EQ(std::get<std::string>(instance->value("halationProfileSelectorId")), "custom");
    }
    host::InstanceOptions moved;
    // The two saved values disagree: position 1 is "first" in this bundle, the id says "second".
    // The id wins, so the position is corrected to 2 and opacity is 8; 65 would mean that the
    // position had been followed.
    moved.saved_values = {{"halationProfileSelector", 1}, {"halationProfileSelectorId", std::string("second")}};
    auto reopened = loaded.plugin.create_instance({}, moved);
    EXPECT_EQ(std::get<int>(reopened->value("halationProfileSelector")), 2);
    EXPECT_FLOAT_EQ(rendered_state(loaded, *reopened).halation_options.opacity.value, 8);

    host::InstanceOptions gone;
    gone.saved_values = {{"halationProfileSelector", 1},
                         {"halationProfileSelectorId", std::string("retired")},
                         {"halationOpacity", 21.0}};
    auto custom = loaded.plugin.create_instance({}, gone);
    EXPECT_EQ(std::get<int>(custom->value("halationProfileSelector")), 0);
    EXPECT_FALSE(is_secret(*custom, "halationOpacity"));
    // The saved 21 is used, so the project keeps its own slider values even though its preset is
    // gone.
    EXPECT_FLOAT_EQ(rendered_state(loaded, *custom).halation_options.opacity.value, 21);
}

// Under "custom" each slider writes its own member of the state and no other.
TEST(PresetSelector, EachSliderWritesItsOwnField) {
    Loaded loaded(KORVANTA_TEST_BUNDLE);
    for (const HalationSlider& row : halation_sliders()) {
        SCOPED_TRACE(row.param);
        // A new instance for each slider keeps the edit of one row out of the baseline of the
        // next.
        auto instance = loaded.plugin.create_instance();
        instance->user_edit("halationProfileSelector", std::string("custom"));
        State before = rendered_state(loaded, *instance);
        // The value must differ from the slider's starting point to prove a write. For a threshold
        // row it must also keep low at or under high, since the plugin moves the other threshold
        // when they cross, and the loop below would count that as a stray write.
        instance->user_edit(row.param, 23.0);
        State after = rendered_state(loaded, *instance);
        EXPECT_FLOAT_EQ(row.field(after.halation_options).value, 23);
        // Puts the edited field back to its earlier value, so the loop can compare the whole table
        // without skipping this row. Any difference that remains was written by the wrong slider.
        row.field(after.halation_options).value = row.field(before.halation_options).value;
        for (const HalationSlider& other : halation_sliders())
            EXPECT_EQ(other.field(after.halation_options).value, other.field(before.halation_options).value)
                << other.param;
    }
}

// A choice that names no preset (empty, unknown, unnamed in the index) acts as "custom": the sliders
// are shown and read.
TEST(PresetSelector, AChoiceWithoutAPresetActsAsCustom) {
    Loaded loaded(KORVANTA_TEST_BUNDLE);
    // "unnamed" differs from "retired": the index does contain a preset without a name, but the
    // name cannot be used to select it.
    for (const char* choice : {"", "retired", "unnamed", "custom"}) {
        SCOPED_TRACE(choice);
        host::InstanceOptions saved;
        saved.saved_values = {{"halationProfileSelector", std::string(choice)}, {"halationOpacity", 21.0}};
        auto instance = loaded.plugin.create_instance({}, saved);
        EXPECT_FALSE(is_secret(*instance, "halationOpacity"));
        EXPECT_FALSE(is_secret(*instance, "halationExposureThresholdLow"));
        // Edits a slider after opening, beside the opacity that was saved, so the state must
        // follow both stored values and live ones.
        instance->user_edit("halationHue", 12.0);
        const State s = rendered_state(loaded, *instance);
        EXPECT_FLOAT_EQ(s.halation_options.opacity.value, 21);
        EXPECT_FLOAT_EQ(s.halation_options.hue.value, 12);
    }
}

// A damaged index offers no preset it cannot apply; a missing one says so once. Either way "custom"
// is the default and works, on every host.
TEST(PresetSelector, ADamagedOrMissingIndexLeavesAWorkingCustom) {
    for (const char* bundle : {KORVANTA_DAMAGED_BUNDLE, KORVANTA_BARE_BUNDLE}) {
        for (const host::HostMode mode : {host::HostMode::Standard, host::HostMode::Minimal}) {
            SCOPED_TRACE(std::string(bundle) + " " + host::host_mode_name(mode));
            const host::HostOptions options = host::host_options(mode);
            Loaded loaded(bundle, options);
            const auto& selector =
                loaded.plugin.context("OfxImageEffectContextFilter").params().find("halationProfileSelector");
            // Presets that could not be loaded are not offered, which leaves "Custom" as the one
            // entry and hence the default.
            EXPECT_EQ(selector->properties().get_strings("OfxParamPropChoiceOption"),
                      std::vector<std::string>{"Custom"});
            auto instance = loaded.plugin.create_instance();
            EXPECT_EQ(instance->messages().size(), 1u);
            // The sliders have to be visible from the start, as there is no preset to drive them
            // and the user could not change the look otherwise.
            EXPECT_FALSE(is_secret(*instance, "halationOpacity"));
            instance->user_edit("halationOpacity", 33.0);
            EXPECT_FLOAT_EQ(rendered_state(loaded, *instance).halation_options.opacity.value, 33);
            // The count is still 1 after an edit and a render, so the problem is reported when the
            // instance is created and not again with the frame.
            EXPECT_EQ(instance->messages().size(), 1u);
        }
    }
}

}  // namespace
}  // namespace korvanta::ofx::test
