// The bloom control through the all-tools test bundle, whose bloom index (fixtures/profiles/bloom)
// has no default id: "first-bloom", then "second-bloom".

#include "support.h"

#include <vector>

namespace korvanta::ofx::test {
namespace {

using BloomControl = AllToolsControls;

// The sliders in describe order, the bloom_options value each writes, and each preset's value.
struct BloomSlider {
    const char* param;
    // Returns a reference into the Bloom passed in, so one row can read its value from the state's
    // defaults and from a rendered state alike.
    float& (*field)(states::Bloom&);
    // True when a chosen preset hides the slider and overrides its value; false for
    // bloomAmplifyBrightness alone, which stays visible and is read under a preset too.
    bool follows_preset;
    float first, second;
};

// Row order matters: the defaults test pairs these rows by index with its own array of state
// defaults, so a row added or moved here needs the same change there.
const std::vector<BloomSlider>& bloom_sliders() {
    using B = states::Bloom;
    // The lambdas capture nothing, so they convert to the plain function pointer in field. The
    // explicit float& return type is needed: without it a lambda would return a copy and the
    // conversion would not compile.
    static const std::vector<BloomSlider> rows = {
        {"bloomHighlightsThreshold", [](B& b) -> float& { return b.bloom.thresholds.upper_value; }, true, 70, 55},
        {"bloomFalloff", [](B& b) -> float& { return b.falloff.value; }, true, 40, 20},
        {"bloomDetails", [](B& b) -> float& { return b.edges_mask.details_radius.value; }, true, 30, 65},
        {"bloomDiffusionDepth", [](B& b) -> float& { return b.bloom.diffusion_amount.value; }, true, 60, 85},
        {"bloomAmplifyBrightness", [](B& b) -> float& { return b.bloom.brightness_amplify.value; }, false, 45, 70},
        {"bloomLightsMaskLevel", [](B& b) -> float& { return b.lights_mask_level.value; }, true, 90, 75},
        {"bloomSaturation", [](B& b) -> float& { return b.saturation.value; }, true, 80, 40},
        {"bloomImpact", [](B& b) -> float& { return b.impact.value; }, true, 50, 90},
    };
    return rows;
}

TEST_F(BloomControl, DescribesTheStatesRangesAndTheDefaultPresetsValues) {
    const host::Effect& effect = loaded->plugin.context("OfxImageEffectContextFilter");
    states::Bloom defaults;
    for (const BloomSlider& row : bloom_sliders()) {
        SCOPED_TRACE(row.param);
        const auto& props = effect.params().find(row.param)->properties();
        // The described default comes from the first preset, not from the state: the threshold
        // slider shows 70, while a default-constructed state holds 80.
        EXPECT_DOUBLE_EQ(props.get_double("OfxParamPropDefault"), row.first);
        EXPECT_DOUBLE_EQ(props.get_double("OfxParamPropMin"), 0);
        EXPECT_DOUBLE_EQ(props.get_double("OfxParamPropMax"), 100);
        EXPECT_EQ(props.get_string("OfxParamPropParent"), "bloomGroup");
    }
    // The state's own defaults, which a bundle without bloom presets describes.
    const float state_defaults[] = {80, 30, 50, 70, 50, 100, 100, 60};
    for (std::size_t i = 0; i < bloom_sliders().size(); ++i)
        EXPECT_FLOAT_EQ(bloom_sliders()[i].field(defaults), state_defaults[i]) << bloom_sliders()[i].param;
    EXPECT_EQ(effect.params().find("bloomCorrectionEnabled")->properties().get_int("OfxParamPropDefault"), 0);
    EXPECT_EQ(effect.params().find("bloomGroup")->properties().get_string("OfxPropLabel"), "Bloom");
}

TEST_F(BloomControl, OpensOnItsFirstPresetWithTheDrivenSlidersHidden) {
    EXPECT_EQ(options("bloomProfileSelector"), (std::vector<std::string>{"custom", "first-bloom", "second-bloom"}));
    EXPECT_EQ(text("bloomProfileSelector"), "first-bloom");
    for (const BloomSlider& row : bloom_sliders()) {
        SCOPED_TRACE(row.param);
        // Amplify opens on the preset's number as well, 45, although it does not follow the preset
        // afterwards.
        EXPECT_EQ(number(row.param), row.first);
        EXPECT_EQ(secret(row.param), row.follows_preset);
    }
}

// The whole preset reaches the state, the fields without a slider too; only "Amplify" is live.
TEST_F(BloomControl, APresetBringsItsWholeProfileAndKeepsAmplifyLive) {
    instance->user_edit("bloomCorrectionEnabled", 1);
    instance->user_edit("bloomAmplifyBrightness", 12.0);
    instance->user_edit("bloomImpact", 3.0);  // hidden under the preset: no effect
    states::Bloom b = render_state().bloom_options;
    EXPECT_TRUE(b.enabled);
    EXPECT_TRUE(b.available);
    // basic_size and edge_radius have no row in the slider table, so these values show that the
    // profile is applied beyond the sliders.
    EXPECT_FLOAT_EQ(b.basic_size, 900);
    EXPECT_FLOAT_EQ(b.edges_mask.edge_radius, 7);
    for (const BloomSlider& row : bloom_sliders()) {
        SCOPED_TRACE(row.param);
        // Amplify must give the edited 12, while bloomImpact must give the preset's 50 and not the
        // 3 typed into the hidden slider.
        EXPECT_FLOAT_EQ(row.field(b), row.follows_preset ? row.first : 12.0f);
    }

    // Back on "custom" every slider is read; what no slider sets keeps the preset's value.
    instance->user_edit("bloomProfileSelector", std::string("custom"));
    for (const BloomSlider& row : bloom_sliders()) EXPECT_FALSE(secret(row.param)) << row.param;
    // The last argument is the key's time. Keys of 33 at 0 and 53 at 10 give 33 + 20 * 5 / 10 = 43
    // at time 5, so the slider is read at the render's time and not just once.
    instance->user_edit("bloomImpact", 33.0, 0.0);
    instance->user_edit("bloomImpact", 53.0, 10.0);
    b = render_state(5).bloom_options;
    EXPECT_FLOAT_EQ(b.impact.value, 43);
    EXPECT_FLOAT_EQ(b.bloom.thresholds.upper_value, 70);
    EXPECT_FLOAT_EQ(b.basic_size, 900);
}

TEST_F(BloomControl, ChoosingAPresetWritesItsValuesAndRemovesTheDrivenKeys) {
    // The edits start from "custom", where bloomFalloff is live, so its two keys are animation the
    // preset must clear.
    instance->user_edit("bloomProfileSelector", std::string("custom"));
    instance->user_edit("bloomFalloff", 5.0, 0.0);
    instance->user_edit("bloomFalloff", 15.0, 10.0);
    instance->user_edit("bloomAmplifyBrightness", 5.0, 0.0);
    instance->user_edit("bloomAmplifyBrightness", 15.0, 10.0);
    instance->user_edit("bloomProfileSelector", std::string("second-bloom"));
    EXPECT_EQ(instance->param("bloomFalloff").num_keys(), 0);
    EXPECT_EQ(instance->param("bloomAmplifyBrightness").num_keys(), 2) << "Amplify keeps its animation";
    // Amplify is skipped because it keeps its own keys, 5 and 15, and does not take the preset's
    // number.
    for (const BloomSlider& row : bloom_sliders())
        if (row.follows_preset) EXPECT_EQ(number(row.param), row.second) << row.param;
    const states::Bloom b = render_state().bloom_options;
    EXPECT_FLOAT_EQ(b.saturation.value, 40);
    // The field without a slider changes with the preset too, from 900 under the first to 1080
    // under the second.
    EXPECT_FLOAT_EQ(b.basic_size, 1080);

    // On "custom" again the sliders are read.
    instance->user_edit("bloomProfileSelector", std::string("custom"));
    instance->user_edit("bloomSaturation", 22.0);
    EXPECT_FLOAT_EQ(render_state().bloom_options.saturation.value, 22);
}

TEST_F(BloomControl, SwitchingItOffGreysOutTheMaskModeAtOnceAndInTheNextInstance) {
    // Takes the instance as an argument because the same check runs on the edited instance and on
    // the reopened one.
    auto enabled = [&](host::Instance& i) {
        return i.param("bloomMaskMode").properties().get_int("OfxParamPropEnabled") != 0;
    };
    // Bloom is off by default, so the mask mode starts greyed out before any edit.
    EXPECT_FALSE(enabled(*instance));
    instance->user_edit("bloomCorrectionEnabled", 1);
    EXPECT_TRUE(enabled(*instance));
    instance->user_edit("bloomMaskMode", 1);
    EXPECT_TRUE(render_state().bloom_options.mask_view.mode);
    instance->user_edit("bloomCorrectionEnabled", 0);
    EXPECT_FALSE(enabled(*instance));

    host::InstanceOptions saved;
    // The reopened instance gets the switch as a saved value, with no user edit after creation, so
    // the mask mode must be enabled while the instance is being created.
    saved.saved_values = {{"bloomCorrectionEnabled", 1}};
    auto reopened = loaded->plugin.create_instance({}, saved);
    EXPECT_TRUE(enabled(*reopened));
}

TEST_F(BloomControl, DisableAllToolsSwitchesBloomOff) {
    instance->user_edit("bloomCorrectionEnabled", 1);
    render_state();
    instance->press("allDisableButton");
    EXPECT_EQ(number("bloomCorrectionEnabled"), 0);
    // The parameter and the state are checked separately: the button must clear the switch the
    // user sees and the flag in the state, here read through the hooks with no render_state call
    // after the press.
    EXPECT_FALSE(loaded->hooks().param_state(*instance).bloom_options.enabled);
}

}  // namespace
}  // namespace korvanta::ofx::test
