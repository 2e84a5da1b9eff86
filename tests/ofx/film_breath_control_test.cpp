// The film breath control through the all-tools test bundle, whose index
// (fixtures/profiles/film_breath) offers "first-breath" and "second-breath", the default.

#include "support.h"

#include <cmath>
#include <vector>

namespace korvanta::ofx::test {
namespace {

using FilmBreathControl = AllToolsControls;

// The two numbers are the values expected under "first-breath" and "second-breath". follows_preset
// marks the parameters that are hidden under a preset; the impact is written by a preset too but
// stays visible and editable.
struct BreathParam {
    const char* param;
    bool follows_preset;
    double first, second;
};

const std::vector<BreathParam>& breath_params() {
    static const std::vector<BreathParam> rows = {
        {"filmBreathPeriod", true, 5, 2},    {"filmBreathExposure", true, 20, 40}, {"filmBreathContrast", true, 15, 5},
        {"filmBreathColor", true, 25, 10},   {"filmBreathImpact", false, 80, 60},
    };
    return rows;
}

TEST_F(FilmBreathControl, OpensOnTheDefaultPresetWithTheDrivenParametersHidden) {
    EXPECT_EQ(options("filmBreathProfileSelector"),
              (std::vector<std::string>{"custom", "first-breath", "second-breath"}));
    EXPECT_EQ(text("filmBreathProfileSelector"), "second-breath");
    for (const BreathParam& row : breath_params()) {
        SCOPED_TRACE(row.param);
        EXPECT_EQ(number(row.param), row.second);
        EXPECT_EQ(secret(row.param), row.follows_preset);
    }
    EXPECT_EQ(number("filmBreathEnabled"), 0);
    // The range is read from the description, not from an instance. Its minimum of 1 keeps a
    // period of zero out of the host's slider.
    const auto& period = loaded->plugin.context("OfxImageEffectContextFilter").params().find("filmBreathPeriod");
    EXPECT_EQ(period->properties().get_int("OfxParamPropMin"), 1);
    EXPECT_EQ(period->properties().get_int("OfxParamPropMax"), 120);
}

// Film breath has no kernel: the random time curves turn it into each frame's print exposure and
// contrast and colour-head offsets, within the curves' amplitudes times the impact.
TEST_F(FilmBreathControl, DrivesThePrintAndColourHeadOffsetsFrameByFrame) {
    instance->user_edit("filmBreathEnabled", 1);
    // second-breath: exposure 40, contrast 5, colour 10 of 100, over 0.2 stops, 4 and 5; impact 60.
    const float impact = 0.6f;
    // With these numbers the bounds are 0.4 * 0.2 * 0.6 = 0.048 stops of exposure, 0.05 * 4 * 0.6
    // = 0.12 of contrast and 0.1 * 5 * 0.6 = 0.3 of colour. Offsets may go either way, hence the
    // absolute values below.
    const float exposure = 0.4f * 0.2f * impact, contrast = 0.05f * 4 * impact, colour = 0.1f * 5 * impact;
    std::vector<float> exposures;
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        const State s = render_state(frame);
        const states::Print& print = s.print_options;
        EXPECT_LE(std::abs(print.exposure), exposure);
        EXPECT_LE(std::abs(print.tonal_contrast.value), contrast);
        for (const states::Range* c : {&print.color_head.yellow, &print.color_head.magenta, &print.color_head.cyan})
            EXPECT_LE(std::abs(c->value), colour);
        exposures.push_back(print.exposure);
        EXPECT_EQ(s.film_breath.length, 24);
        EXPECT_TRUE(s.film_breath.available);
    }
    // The bounds alone would also hold for curves that do nothing. This check rules out offsets
    // that are all zero, and the next one rules out an offset that is the same in all twelve
    // frames.
    EXPECT_TRUE(std::any_of(exposures.begin(), exposures.end(), [](float e) { return e != 0.0f; }));
    EXPECT_TRUE(std::any_of(exposures.begin(), exposures.end(), [&](float e) { return e != exposures.front(); }));

    // Of no impact the print stays at its own settings.
    instance->user_edit("filmBreathImpact", 0.0);
    // The impact multiplies the curves, so at 0 the offsets vanish completely and the comparisons
    // can be exact.
    const State still = render_state(7);
    EXPECT_EQ(still.print_options.exposure, 0.0f);
    EXPECT_EQ(still.print_options.color_head.yellow.value, 0.0f);
}

TEST_F(FilmBreathControl, APresetBringsItsLengthAndCustomReadsTheParameters) {
    instance->user_edit("filmBreathProfileSelector", std::string("first-breath"));
    // Covers the impact as well: choosing the preset moves it from 60 to 80, although it is not
    // hidden.
    for (const BreathParam& row : breath_params()) EXPECT_EQ(number(row.param), row.first) << row.param;
    instance->user_edit("filmBreathImpact", 70.0);
    instance->user_edit("filmBreathExposure", 99.0);  // hidden under the preset: no effect
    State s = render_state();
    EXPECT_EQ(s.film_breath.period, 5);
    EXPECT_EQ(s.film_breath.length, 30);
    // The exposure is the preset's 20 and not the 99 typed above, while the overall impact follows
    // the live parameter.
    EXPECT_FLOAT_EQ(s.film_breath.exposure.impact.value, 20);
    EXPECT_FLOAT_EQ(s.film_breath.impact.value, 70);

    instance->user_edit("filmBreathProfileSelector", std::string("custom"));
    for (const BreathParam& row : breath_params()) EXPECT_FALSE(secret(row.param)) << row.param;
    instance->user_edit("filmBreathPeriod", 9);
    instance->user_edit("filmBreathColor", 4.0, 0.0);
    instance->user_edit("filmBreathColor", 14.0, 10.0);
    s = render_state(5);
    EXPECT_EQ(s.film_breath.period, 9);
    // Keys of 4 at time 0 and 14 at time 10 give 9 at frame 5.
    EXPECT_FLOAT_EQ(s.film_breath.color.impact.value, 9);
    // The value typed while the parameter was hidden was kept, and it takes effect once custom
    // reads the parameters.
    EXPECT_FLOAT_EQ(s.film_breath.exposure.impact.value, 99);
    EXPECT_EQ(s.film_breath.length, 30) << "no parameter sets the length";
}

TEST_F(FilmBreathControl, ChoosingAPresetRemovesTheDrivenKeysButNotTheImpacts) {
    instance->user_edit("filmBreathProfileSelector", std::string("custom"));
    instance->user_edit("filmBreathContrast", 1.0, 0.0);
    instance->user_edit("filmBreathContrast", 2.0, 10.0);
    instance->user_edit("filmBreathImpact", 1.0, 0.0);
    instance->user_edit("filmBreathImpact", 2.0, 10.0);
    instance->user_edit("filmBreathProfileSelector", std::string("first-breath"));
    EXPECT_EQ(instance->param("filmBreathContrast").num_keys(), 0);
    // The impact is not driven by the preset, so its animation survives a choice that clears the
    // keys of the contrast.
    EXPECT_EQ(instance->param("filmBreathImpact").num_keys(), 2);
    EXPECT_EQ(number("filmBreathContrast"), 15);
}

TEST_F(FilmBreathControl, DisableAllToolsSwitchesFilmBreathOff) {
    instance->user_edit("filmBreathEnabled", 1);
    // Takes a state with film breath on before the button is pressed, so the false below is a
    // change made by the press. The last check then reads the parameter state without another
    // frame.
    render_state();
    instance->press("allDisableButton");
    EXPECT_EQ(number("filmBreathEnabled"), 0);
    EXPECT_FALSE(loaded->hooks().param_state(*instance).film_breath.enabled);
}

}  // namespace
}  // namespace korvanta::ofx::test
