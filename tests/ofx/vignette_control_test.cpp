// The vignette control and the on-screen overlay that drags its centre, through the all-tools test
// bundle.

#include "support.h"

#include <vector>

namespace korvanta::ofx::test {
namespace {

// Checks the vignette parameters from three sides: how the plug-in describes them, what state they
// produce, and how pen events on the overlay change them. Most tests edit an instance, render a
// small frame and read the resulting state through the test bundle's hooks; the pen tests also
// read the parameter values and the host's edit log. The fixture gives each of its tests a new
// instance of a bundle loaded once, while the last test loads its own because it needs different
// host options. A drag is a pen down, motion and pen up, with a hidden flag parameter raised for
// its duration.
class VignetteControl : public AllToolsControls {
protected:
    std::vector<double> centre() { return std::get<std::vector<double>>(instance->value("vignettePosition")); }
};

TEST_F(VignetteControl, DescribesItsParametersFromTheDefaultState) {
    // These properties come from the plug-in's description of the filter context, so no edit to an
    // instance can affect them.
    const host::Effect& effect = loaded->plugin.context("OfxImageEffectContextFilter");
    auto prop = [&](const std::string& name) -> const host::PropertySet& {
        return effect.params().find(name)->properties();
    };
    const struct {
        const char* name;
        const char* label;
        double value, min, max;
    } sliders[] = {
        {"vignetteExposure", "Exposure", -0.25, -2, 2},
        {"vignetteGradientSize", "Size", 50, 0, 100},
        {"vignetteGradientFeather", "Feather", 100, 0, 100},
        {"vignetteRatio", "Aspect Ratio", 0, -100, 100},
    };
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(prop(s.name).get_string("OfxPropLabel"), s.label);
        EXPECT_DOUBLE_EQ(prop(s.name).get_double("OfxParamPropDefault"), s.value);
        EXPECT_DOUBLE_EQ(prop(s.name).get_double("OfxParamPropMin", 0), s.min);
        EXPECT_DOUBLE_EQ(prop(s.name).get_double("OfxParamPropMax", 0), s.max);
        EXPECT_EQ(prop(s.name).get_string("OfxParamPropParent"), "vignetteGroup");
    }
    // The drag flag is a real parameter that the overlay writes, but it is secret, so it is not
    // offered to the user as a control.
    EXPECT_EQ(prop("vignettePositionInteraction").get_int("OfxParamPropSecret"), 1);
    EXPECT_EQ(prop("vignettePosition").get_string("OfxParamPropDoubleType"), "OfxParamDoubleTypeXYAbsolute");
    EXPECT_EQ(prop("vignettePosition").get_string("OfxParamPropDefaultCoordinateSystem"),
              "OfxParamCoordinatesNormalised");
    EXPECT_EQ(prop("vignetteEnabled").get_int("OfxParamPropDefault"), 0);
    EXPECT_EQ(prop("vignetteEnabled").get_int("OfxParamPropAnimates"), 0);
    EXPECT_EQ(prop("vignetteGroup").get_string("OfxParamPropHint"), "Vignette");
}

TEST_F(VignetteControl, WritesEveryParameterIntoTheState) {
    instance->user_edit("vignetteEnabled", 1);
    instance->user_edit("vignetteMaskMode", 1);
    instance->user_edit("vignetteExposure", 1.5);
    // The last argument is the key's time: 20 at time 0 and 40 at time 10. The render at time 5
    // falls halfway between the keys, hence the 30 expected below. The other edits give no time.
    instance->user_edit("vignetteGradientSize", 20.0, 0.0);
    instance->user_edit("vignetteGradientSize", 40.0, 10.0);
    instance->user_edit("vignetteGradientFeather", 35.0);
    instance->user_edit("vignetteRatio", -60.0);
    instance->user_edit("vignettePosition", std::vector<double>{0.25, -0.5});
    const states::Vignette v = render_state(*instance, 5).vignette_options;
    EXPECT_TRUE(v.enabled);
    EXPECT_TRUE(v.mask_view.mode);
    EXPECT_FALSE(v.position.in_progress);
    EXPECT_FLOAT_EQ(v.exposure.value, 1.5f);
    EXPECT_FLOAT_EQ(v.gradient.value, 30.0f);
    EXPECT_FLOAT_EQ(v.gradient_feather.value, 35.0f);
    EXPECT_FLOAT_EQ(v.ratio.value, -60.0f);
    EXPECT_FLOAT_EQ(v.position.coord.x, 0.25f);
    EXPECT_FLOAT_EQ(v.position.coord.y, -0.5f);
    EXPECT_TRUE(v.available);
}

// With the film turned sideways inside the gate the centre turns with it.
TEST_F(VignetteControl, TheCentreTurnsWithTheFilmOnlyWhileOverscanIsOn) {
    // When the turn applies, the new x is the old y and the new y is the negated old x: (0.2,
    // -0.4) becomes (-0.4, -0.2). The last row sets the orientation while overscan is off, and the
    // centre must pass through unchanged.
    const struct {
        const char* what;
        int overscan_on, orientation;
        float x, y;
    } cases[] = {
        {"overscan on, turned", 1, 1, -0.4f, -0.2f},
        {"overscan on, upright", 1, 0, 0.2f, -0.4f},
        {"overscan offered but off, turned", 0, 1, 0.2f, -0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance for each row keeps one row's orientation and switch from reaching the
        // next.
        auto i = loaded->plugin.create_instance();
        i->user_edit("overscanOrientation", c.orientation);
        i->user_edit("overscanEnabled", c.overscan_on);
        i->user_edit("vignettePosition", std::vector<double>{0.2, -0.4});
        const states::Vignette v = render_state(*i).vignette_options;
        EXPECT_FLOAT_EQ(v.position.coord.x, c.x);
        EXPECT_FLOAT_EQ(v.position.coord.y, c.y);
    }
}

TEST_F(VignetteControl, WithoutTheEnabledSwitchTheToolStaysOffAndTheMaskModeIsRead) {
    host::InstanceOptions options;
    // The instance is created without this parameter, so the state has no switch to read and must
    // fall back to off, while the mask mode still follows its own parameter.
    options.omit_params = {"vignetteEnabled"};
    auto i = loaded->plugin.create_instance({}, options);
    i->user_edit("vignetteMaskMode", 1);
    const states::Vignette v = render_state(*i).vignette_options;
    EXPECT_FALSE(v.enabled);
    EXPECT_TRUE(v.mask_view.mode);
}

TEST_F(VignetteControl, DisableAllToolsSwitchesItOffAndLeavesTheRest) {
    instance->user_edit("vignetteEnabled", 1);
    instance->user_edit("vignetteExposure", -1.0);
    render_state();
    instance->press("allDisableButton");
    EXPECT_EQ(std::get<int>(instance->value("vignetteEnabled")), 0);
    // Reads the parameter state as the button press left it, with no render in between; the
    // fixture's render_state would render a frame first. The edited exposure of -1 and the default
    // size of 50 must both survive the press.
    const states::Vignette v = loaded->hooks().param_state(*instance).vignette_options;
    EXPECT_FALSE(v.enabled);
    EXPECT_FLOAT_EQ(v.exposure.value, -1.0f);
    EXPECT_FLOAT_EQ(v.gradient.value, 50.0f);
}

// The pen, in canonical coordinates of a 1920 x 1080 project, drags the centre over -1 to 1.
TEST_F(VignetteControl, ThePenDragsTheCentreNormalisedToTheProject) {
    // Each axis maps as 2 * position / project size - 1. For the last row, 2 * 480 / 1920 - 1 =
    // -0.5 and 2 * 810 / 1080 - 1 = 0.5, so y keeps its direction.
    const struct {
        const char* what;
        double x, y, cx, cy;
    } cases[] = {
        {"the project's centre", 960, 540, 0, 0},
        {"the project's origin", 0, 0, -1, -1},
        {"the far corner", 1920, 1080, 1, 1},
        {"a quarter in", 480, 810, -0.5, 0.5},
    };
    host::Overlay& overlay = instance->overlay();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one instance, so the log is emptied here for the comparison below to see
        // one drag only.
        instance->clear_edit_log();
        // The pen goes down at the same spot in every row, away from the target, so the final
        // centre must come from where the pen moves and lifts.
        EXPECT_TRUE(overlay.pen_down(100, 100));
        EXPECT_EQ(std::get<int>(instance->value("vignettePositionInteraction")), 1);
        // Rendering in mid-drag shows that the raised flag reaches the state. The render must add
        // nothing to the edit log, which is compared whole.
        EXPECT_TRUE(render_state().vignette_options.position.in_progress);
        EXPECT_TRUE(overlay.pen_motion(c.x, c.y));
        EXPECT_TRUE(overlay.pen_up(c.x, c.y));
        EXPECT_EQ(std::get<int>(instance->value("vignettePositionInteraction")), 0);
        EXPECT_EQ(centre(), (std::vector<double>{c.cx, c.cy}));
        using K = host::EditEvent::Kind;
        // The flag goes up in an edit of its own, before any change of the centre. The last group
        // lowers it and sets the final centre between one Begin and one End, so both land as a
        // single edit. End events carry no name.
        const std::vector<host::EditEvent> expected = {
            {K::Begin, "vignettePositionInteraction"}, {K::Set, "vignettePositionInteraction"}, {K::End, ""},
            {K::Begin, "vignettePosition"},            {K::Set, "vignettePosition"},            {K::End, ""},
            {K::Begin, "vignettePosition"},            {K::Set, "vignettePosition"},            {K::End, ""},
            {K::Begin, "vignettePosition"},            {K::Set, "vignettePositionInteraction"},
            {K::Set, "vignettePosition"},              {K::End, ""},
        };
        EXPECT_EQ(instance->edit_log(), expected);
        const states::Vignette v = render_state().vignette_options;
        EXPECT_FALSE(v.position.in_progress);
        EXPECT_FLOAT_EQ(v.position.coord.x, static_cast<float>(c.cx));
    }
}

TEST_F(VignetteControl, APenMovingWithoutADragChangesNothing) {
    host::Overlay& overlay = instance->overlay();
    // The overlay accepts the motion even though no drag is under way. Had it moved the centre,
    // the origin would have mapped to (-1, -1), so a centre still at (0, 0) proves that nothing
    // was written.
    EXPECT_TRUE(overlay.pen_motion(0, 0));
    EXPECT_EQ(centre(), (std::vector<double>{0, 0}));
    // Losing the focus in a drag lowers the flag and asks for a redraw.
    EXPECT_TRUE(overlay.pen_down(0, 0));
    // Counted after the pen went down, so that only the redraw caused by losing the focus is
    // measured.
    const int redraws = overlay.redraw_requests();
    overlay.lose_focus();
    EXPECT_EQ(std::get<int>(instance->value("vignettePositionInteraction")), 0);
    EXPECT_EQ(overlay.redraw_requests(), redraws + 1);
}

TEST_F(VignetteControl, ASecretOrDisabledCentreTakesNoPen) {
    for (const char* property : {"OfxParamPropSecret", "OfxParamPropEnabled"}) {
        SCOPED_TRACE(property);
        auto i = loaded->plugin.create_instance();
        const bool secret = std::string(property) == "OfxParamPropSecret";
        // The two properties block the pen with opposite values: secret must be 1, enabled must be
        // 0.
        i->param("vignettePosition").properties().define(property, secret ? 1 : 0);
        host::Overlay& overlay = i->overlay();
        // All three events are refused, unlike an idle motion over a usable centre, which is
        // accepted. The flag must not rise either.
        EXPECT_FALSE(overlay.pen_down(0, 0));
        EXPECT_FALSE(overlay.pen_motion(0, 0));
        EXPECT_FALSE(overlay.pen_up(0, 0));
        EXPECT_EQ(std::get<int>(i->value("vignettePositionInteraction")), 0);
        EXPECT_EQ(std::get<std::vector<double>>(i->value("vignettePosition")), (std::vector<double>{0, 0}));
    }
}

TEST(VignetteOverlay, AHostWithItsOwnHandleKeepsThePen) {
    host::HostOptions options;
    // This is fixed when the host is built, so the test cannot use the fixture's shared bundle.
    options.host_overlay_handles = true;
    Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE, options);
    auto instance = loaded.plugin.create_instance();
    host::Overlay& overlay = instance->overlay();
    instance->clear_edit_log();
    EXPECT_FALSE(overlay.pen_down(0, 0));
    EXPECT_FALSE(overlay.pen_motion(0, 0));
    EXPECT_FALSE(overlay.pen_up(0, 0));
    // An empty log is stricter than unchanged values: it also rules out a flag that was raised and
    // lowered again.
    EXPECT_TRUE(instance->edit_log().empty());
    EXPECT_EQ(std::get<std::vector<double>>(instance->value("vignettePosition")), (std::vector<double>{0, 0}));
}

}  // namespace
}  // namespace korvanta::ofx::test
