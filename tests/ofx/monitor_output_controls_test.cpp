// The monitor colours, output, LUT export, blur and colour-checker controls
// through the all-tools test bundle, and the render modes the blur and the
// colour checker select.

#include "support.h"

#include "korvanta/common/globals.h"

#include <cmath>
#include <optional>

namespace korvanta::ofx::test {
namespace {

// std::get throws when the parameter holds another type, so a wrong kind of parameter fails the
// test and is not converted. Switches are read this way too, as 0 or 1.
int integer(host::Instance &instance, const std::string &name) {
  return std::get<int>(instance.value(name));
}
double number(host::Instance &instance, const std::string &name) {
  return std::get<double>(instance.value(name));
}

/// A grey frame with a bright patch and a black one.
host::FloatImage frame() {
  // The bright patch covers columns and rows 4 to 7, and the black one has the same rows in
  // columns 14 to 17. Pixel (5, 5) is therefore bright, (15, 5) black and (0, 0) grey.
  auto image = filled(24, 16, 0.25f);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) {
      // Fills three of the four channels, so the fourth stays at 0.25 across the whole frame.
      std::fill(image.pixel(x, y), image.pixel(x, y) + 3, 4.0f);
      std::fill(image.pixel(x + 10, y), image.pixel(x + 10, y) + 3, 0.0f);
    }
  return image;
}

// Renders once and fails the test if the instance posts a message. The default is a final render,
// while interactive stands for the viewer. The output starts at -1 so that unwritten pixels stand
// out.
host::FloatImage render_frame(host::Instance &instance,
                              bool interactive = false,
                              const host::FloatImage &source_image = frame()) {
  host::FloatImage source = source_image;
  auto output = filled(source.width(), source.height(), -1.0f);
  host::RenderRequest request;
  request.images["Source"] = source.view();
  request.images["Output"] = output.view();
  request.interactive = interactive;
  instance.render(request);
  EXPECT_TRUE(instance.messages().empty()) << instance.messages().front().text;
  return output;
}

class ToolControls : public ::testing::Test {
protected:
  ToolControls() : loaded(KORVANTA_ALL_TOOLS_BUNDLE), hooks(loaded.hooks()) {}

  /// An instance with only the tool under test acting on the frame.
  std::unique_ptr<host::Instance>
  quiet_instance(host::InstanceOptions options = {}) {
    auto instance = loaded.plugin.create_instance({}, std::move(options));
    instance->user_edit("halationEnabled", 0);
    instance->user_edit("grainEnabled", 0);
    return instance;
  }

  // Must stay before hooks, which is taken from it. Instances are locals of the test bodies, so
  // they go before the plug-in they came from.
  Loaded loaded;
  Hooks hooks;
};

TEST_F(ToolControls, SwitchingOneMonitorViewOnSwitchesTheOtherOff) {
  auto instance = quiet_instance();
  instance->user_edit("clippingColorsEnabled", 1);
  instance->user_edit("falseColorEnabled", 1);
  // Read straight after the edit, with no render between: the edit itself switches the other view
  // off.
  EXPECT_EQ(integer(*instance, "clippingColorsEnabled"), 0);
  instance->user_edit("clippingColorsEnabled", 1);
  EXPECT_EQ(integer(*instance, "falseColorEnabled"), 0);
  instance->user_edit("falseColorEnabled",
                      0); // switching one off leaves the other
  EXPECT_EQ(integer(*instance, "clippingColorsEnabled"), 1);

  instance->press("allDisableButton");
  EXPECT_EQ(integer(*instance, "clippingColorsEnabled"), 0);
  EXPECT_FALSE(hooks.param_state(*instance).output.clipping_colors.enabled);
}

TEST_F(ToolControls, BothMonitorViewsRestoredOnStayOnUntilTheUserEditsOne) {
  host::InstanceOptions options;
  // Such a saved state cannot arise through edits, since each edit switches the other view off.
  // Loading it must not repair it.
  options.saved_values = {{"falseColorEnabled", 1},
                          {"clippingColorsEnabled", 1},
                          {"halationEnabled", 0}};
  auto instance = loaded.plugin.create_instance({}, options);
  // Reports a change made by the plug-in, not by the user, so the rule that switches the other
  // view off must not apply.
  instance->notify_changed("falseColorEnabled", "OfxChangePluginEdited", 0);
  EXPECT_EQ(integer(*instance, "clippingColorsEnabled"), 1);
  // Interactive, because only then do the monitor views enter the render state.
  render_frame(*instance, true);
  const State state = hooks.render_state(*instance);
  EXPECT_TRUE(state.output.false_colors.enabled);
  EXPECT_TRUE(state.output.clipping_colors.enabled);
}

TEST_F(ToolControls, FalseColoursShowEachPixelsZoneInTheViewerOnly) {
  auto instance = quiet_instance();
  const auto plain = pixels(render_frame(*instance));
  instance->user_edit("falseColorEnabled", 1);
  EXPECT_EQ(pixels(render_frame(*instance)), plain)
      << "a final render never carries the monitor view";
  EXPECT_FALSE(hooks.render_state(*instance).output.false_colors.enabled);

  const auto shown = render_frame(*instance, true);
  EXPECT_TRUE(hooks.render_state(*instance).output.false_colors.enabled);
  // The palette is one flat list with three floats per zone, so zone 4 starts at index 12 and zone
  // 15 at index 45.
  const std::vector<float> palette = make_false_colors_palette();
  const struct {
    int x, y;
    std::size_t zone;
  } cases[] = {
      {23, 0, 4}, {5, 5, 15}, {15, 5, 0}}; // 25 IRE, above 109 IRE, black
  for (const auto &c : cases) {
    SCOPED_TRACE(c.zone);
    const float *p = shown.pixel(c.x, c.y);
    for (std::size_t channel = 0; channel < 3; ++channel)
      EXPECT_NEAR(p[channel], palette[3 * c.zone + channel], 1e-3f);
    // The view recolours three channels and passes the source's fourth one through exactly.
    EXPECT_EQ(p[3], 0.25f);
  }

  instance->user_edit("monitorInFinalRender", 1);
  EXPECT_EQ(pixels(render_frame(*instance)), pixels(shown))
      << "asked for, final renders carry it too";
}

// The legend at the left of the frame: the grey ramp false-coloured with the picture, from the
// top zone down to the bottom one, beside the half-transparent scale.
TEST_F(ToolControls, FalseColoursCarryTheirLegend) {
  auto instance = quiet_instance();
  instance->user_edit("falseColorEnabled", 1);
  // The picture is one flat grey that falls in zone 4, so pixels of zone 15 or zone 0 can come
  // only from the legend.
  const auto shown = render_frame(*instance, true, filled(384, 216, 0.25f));
  const std::vector<float> palette = make_false_colors_palette();
  // All three channels must agree within 0.001 with the palette colour of the zone.
  auto is_zone = [&](int x, int y, std::size_t zone) {
    const float *p = shown.pixel(x, y);
    return std::abs(p[0] - palette[3 * zone]) < 1e-3f &&
           std::abs(p[1] - palette[3 * zone + 1]) < 1e-3f &&
           std::abs(p[2] - palette[3 * zone + 2]) < 1e-3f;
  };
  EXPECT_TRUE(is_zone(300, 100, 4)); // the picture's own zone
  EXPECT_TRUE(is_zone(19, 17, 15));  // the ramp's white top
  EXPECT_TRUE(is_zone(19, 199, 0));  // its black bottom
  // Without a legend this pixel would show zone 4 like the rest of the picture, so any other
  // colour here means that the panel was drawn.
  EXPECT_FALSE(is_zone(8, 100, 4));  // the scale's panel
}

TEST_F(ToolControls, ClippingMarksTheBrightAndTheCrushedPixels) {
  auto instance = quiet_instance();
  instance->user_edit("clippingColorsEnabled", 1);
  const auto shown = render_frame(*instance, true);
  const float *bright = shown.pixel(5, 5);
  const float *black = shown.pixel(15, 5);
  const float *grey = shown.pixel(0, 0);
  // The marks are exact: pure red for the patch at 4.0 and pure blue for the one at 0. The grey
  // lies between the limits and needs only to keep its value, within a small tolerance.
  EXPECT_EQ((std::vector<float>{bright[0], bright[1], bright[2]}),
            (std::vector<float>{1, 0, 0}));
  EXPECT_EQ((std::vector<float>{black[0], black[1], black[2]}),
            (std::vector<float>{0, 0, 1}));
  EXPECT_NEAR(grey[0], 0.25f, 1e-3f);
}

TEST_F(ToolControls,
       OutputImpactMixesTheFrameBackAndIsFullWithoutItsParameter) {
  // Halation stays on so that there is an effect to mix back. The first render must differ from
  // the source, or the equality at impact 0 would prove nothing.
  auto instance = loaded.plugin.create_instance();
  instance->user_edit("grainEnabled", 0);
  const auto source = frame();
  EXPECT_NE(pixels(render_frame(*instance)), pixels(source));
  instance->user_edit("outputImpact", 0.0);
  EXPECT_EQ(pixels(render_frame(*instance)), pixels(source));
  // The button leaves the impact alone, so 0 stays 0 and is not put back to a default.
  instance->press("allDisableButton");
  EXPECT_EQ(number(*instance, "outputImpact"), 0.0);

  host::InstanceOptions without;
  without.omit_params = {"outputImpact"};
  auto bare = loaded.plugin.create_instance({}, without);
  // Without the parameter the state holds 100, so a host that lacks the control still gets the
  // full effect.
  EXPECT_EQ(hooks.param_state(*bare).output.opacity.value, 100.0f);
}

TEST_F(ToolControls, ExportSettingsWriteTheStateAndRenderNothing) {
  auto instance = quiet_instance();
  State state = hooks.param_state(*instance);
  EXPECT_EQ(state.export_options.options.resolution, 0)
      << "the size choice starts on the small LUT";
  EXPECT_TRUE(state.export_options.enabled.camera_profile);
  // With this OFX property at 0 the host is told that a change of the parameter does not call for
  // a new render.
  EXPECT_EQ(instance->param("exportDisableInputTransform")
                .properties()
                .get_int("OfxParamPropEvaluateOnChange"),
            0);
  EXPECT_EQ(instance->param("sizeSelector")
                .properties()
                .get_int("OfxParamPropEvaluateOnChange"),
            0);

  instance->user_edit("exportDisableInputTransform", 1);
  instance->user_edit("sizeSelector", 1);
  // Holds while camera_profile is still true. The parameter disables and the state field enables,
  // so the edit to 1 must later turn the field false.
  EXPECT_FALSE(
      hooks.param_state(*instance).export_options.enabled.camera_profile ==
      false)
      << "an edit alone renders nothing and writes nothing yet";
  // This render carries the edits into the state. The earlier copy does not follow by itself, so
  // the state is fetched again afterwards.
  render_frame(*instance);
  state = hooks.param_state(*instance);
  EXPECT_FALSE(state.export_options.enabled.camera_profile);
  EXPECT_EQ(state.export_options.options.resolution, 1);
}

TEST_F(ToolControls, GangedRadiiFollowTheEditedOne) {
  auto instance = quiet_instance();
  // The gang is on from the start, so one edit sets all three radii, whichever of them is edited.
  instance->user_edit("blurRRadius", 10.0);
  EXPECT_EQ(number(*instance, "blurGRadius"), 10.0);
  EXPECT_EQ(number(*instance, "blurBRadius"), 10.0);
  instance->user_edit("blurBRadius", 3.0);
  EXPECT_EQ(number(*instance, "blurRRadius"), 3.0);

  // With the gang off only green changes, giving red 3, green 7 and blue 3. These unequal values
  // let the next step show that switching the gang on copies nothing.
  instance->user_edit("blurGang", 0);
  instance->user_edit("blurGRadius", 7.0);
  EXPECT_EQ(number(*instance, "blurRRadius"), 3.0);
  instance->user_edit("blurGang", 1); // switching gang on equalises nothing yet
  EXPECT_EQ(number(*instance, "blurGRadius"), 7.0);
  EXPECT_EQ(number(*instance, "blurBRadius"), 3.0);

  instance->user_edit("blurEnabled", 1);
  // The button does not reach the blur: it stays enabled, and the radii of 7 and 3 survive both
  // the button and the render.
  instance->press("allDisableButton");
  render_frame(*instance);
  const State state = hooks.param_state(*instance);
  EXPECT_TRUE(state.blur.enabled);
  EXPECT_EQ(state.blur.g_radius.value, 7.0f);
  EXPECT_EQ(state.blur.b_radius.value, 3.0f);
}

TEST_F(ToolControls, BlurModeBlursTheFrameInsteadOfTheFilmTools) {
  auto instance =
      loaded.plugin.create_instance(); // halation on: the blur replaces it
  instance->user_edit("grainEnabled", 0);
  const auto source = frame();
  // The reference with halation on. Each pass has to differ from it with the blur on and return to
  // it exactly with the blur off, which also resets the instance for the next pass.
  const auto film = pixels(render_frame(*instance));
  for (const int legacy : {0, 1}) {
    SCOPED_TRACE(legacy);
    instance->user_edit("blurLegacy", legacy);
    instance->user_edit("blurEnabled", 1);
    const auto blurred = render_frame(*instance);
    EXPECT_NE(pixels(blurred), film);
    // Column 9 lies two columns outside the bright patch, on grey of 0.25, so a higher value can
    // only have spread from the patch. Inside the patch the value drops below 4 in return.
    EXPECT_GT(blurred.pixel(9, 5)[0], 0.25f)
        << "the bright patch spreads beside it";
    EXPECT_LT(blurred.pixel(5, 5)[0], 4.0f);
    instance->user_edit("blurEnabled", 0);
    EXPECT_EQ(pixels(render_frame(*instance)), film)
        << "the blur off, the film tools run again";
  }
}

TEST_F(ToolControls, TheChosenChartReplacesTheFrame) {
  auto instance = loaded.plugin.create_instance();
  instance->user_edit("cc_Enabled", 1);
  std::vector<std::vector<float>> charts;
  for (int chart = 0; chart < 3; ++chart) {
    SCOPED_TRACE(chart);
    instance->user_edit("cc_Selector", chart);
    charts.push_back(pixels(render_frame(*instance)));
    EXPECT_EQ(hooks.param_state(*instance).color_checker.chart, chart);
    // The same chart is rendered over a flat frame of 0.8. Equal pixels show that nothing of the
    // source comes through.
    EXPECT_EQ(pixels(render_frame(*instance, false, filled(24, 16, 0.8f))),
              charts.back())
        << "the chart does not depend on the frame";
  }
  EXPECT_NE(charts[0], charts[1]);
  EXPECT_NE(charts[1], charts[2]);
  // The colour checker is another control that this button leaves on.
  instance->press("allDisableButton");
  render_frame(*instance);
  EXPECT_TRUE(hooks.param_state(*instance).color_checker.enabled);

  host::InstanceOptions without;
  // Without the selector the chart falls back to number 0, so the render must match the first one
  // collected above.
  without.omit_params = {"cc_Selector"};
  without.saved_values = {{"cc_Enabled", 1}};
  auto bare = loaded.plugin.create_instance({}, without);
  EXPECT_EQ(pixels(render_frame(*bare)), charts[0]);
  EXPECT_EQ(hooks.param_state(*bare).color_checker.chart, 0);
}

} // namespace
} // namespace korvanta::ofx::test
