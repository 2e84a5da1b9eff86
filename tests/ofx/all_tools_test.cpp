// Every tool of the engine through a plug-in that offers them all (the all-tools test bundle), in
// every host mode of the headless host. Each row switches one tool on with the parameters a
// colourist would touch; the frame must come back whole, finite and free of error messages.

#include "support.h"

#include <cmath>
#include <utility>
#include <vector>

namespace korvanta::ofx::test {
namespace {

struct Edit {
    std::string name;
    host::Value value;
    /// A string choice's option as its index, on hosts that hold string choices as integer ones.
    int index_without_str_choice = -1;
};

struct ToolRow {
    const char* name;
    /// Parameter edits, in order, that switch the tool on.
    std::vector<Edit> edits;
    /// Whether the tool must change the test frame.
    bool changes_frame;
    /// The frames rendered; the last is checked (animated tools start a new cycle on new settings).
    int frames = 1;
};

/// One row per tool; a tool's issue adds its row when its control lands.
const std::vector<ToolRow>& tool_rows() {
    static const std::vector<ToolRow> rows = {
        {"halation (default on)", {}, true},
        {"everything off", {{"halationEnabled", 0}}, false},
        // Film and print: without a downloaded stock the film profile copies the frame.
        {"film push/pull without a stock", {{"halationEnabled", 0}, {"indexISO", 1.0}}, false},
        {"print exposure", {{"halationEnabled", 0}, {"printCorrectionExposure", 1.0}}, true},
        {"print range limiter", {{"halationEnabled", 0}, {"printCorrectionFilmEmulation", 1}}, true},
        {"print saturation keeps greys", {{"halationEnabled", 0}, {"printCorrectionSaturation", 0.0}}, false},
        {"colour head", {{"halationEnabled", 0}, {"colorHeadEnabled", 1}, {"slideColorHeadYellow", 20.0}}, true},
        {"split toning", {{"halationEnabled", 0}, {"colorHeadEnabled", 1}, {"colorHeadShadowsHue", 50.0}}, true},
        {"film expand", {{"halationEnabled", 0}, {"blackPoint", 10.0}}, true},
        {"film compression",
         {{"halationEnabled", 0}, {"filmCompressionGroupEnabled", 1}, {"compressionLevel", 100.0}}, true},
        {"film grain", {{"halationEnabled", 0}, {"grainEnabled", 1}}, true},
        {"scan grain",
         {{"halationEnabled", 0}, {"grainEnabled", 1}, {"grainProfileSelector", "custom", 0}, {"grainTypeGenerator", 1}},
         true},
        {"gate weave", {{"halationEnabled", 0}, {"gateWeaveEnabled", 1}}, true},
        {"gate weave of no impact", {{"halationEnabled", 0}, {"gateWeaveImpact", 0.0}, {"gateWeaveEnabled", 1}}, false},
        {"overscan", {{"halationEnabled", 0}, {"overscanEnabled", 1}}, true},
        {"film damage",
         {{"halationEnabled", 0}, {"filmDamageGlobalPresetSelector", "custom", 0}, {"filmDamageAmountJitter", 0},
          {"filmDamageGroupDust_amount", 80}, {"filmDamageGroupDust_scale", 100.0}, {"filmDamageEnabled", 1}},
         true},
        {"film damage preset", {{"halationEnabled", 0}, {"filmDamageGlobalPresetSelector", "second-dirt", 2},
                                {"filmDamageAmountJitter", 0}, {"filmDamageEnabled", 1}}, true},
        {"film damage of no amount",
         {{"halationEnabled", 0}, {"filmDamageGlobalPresetSelector", "custom", 0}, {"filmDamageGroupDust_amount", 0},
          {"filmDamageGroupHairs_amount", 0}, {"filmDamageGroupScratches_amount", 0}, {"filmDamageEnabled", 1}},
         false},
        {"overscan, turned and flipped", {{"halationEnabled", 0}, {"overscanOrientation", 1}, {"overscanFlip", 1},
                                           {"overscanGateChangingOn", 0}, {"overscanEnabled", 1}}, true},
        {"vignette", {{"halationEnabled", 0}, {"vignetteEnabled", 1}}, true},
        {"vignette off centre, mask mode",
         {{"halationEnabled", 0}, {"vignettePosition", std::vector<double>{0.5, -0.25}}, {"vignetteMaskMode", 1},
          {"vignetteEnabled", 1}},
         true},
        {"bloom", {{"halationEnabled", 0}, {"bloomCorrectionEnabled", 1}}, true},
        {"bloom, custom, mask mode",
         {{"halationEnabled", 0}, {"bloomProfileSelector", "custom", 0}, {"bloomMaskMode", 1},
          {"bloomCorrectionEnabled", 1}},
         true},
        {"halation and bloom", {{"bloomCorrectionEnabled", 1}}, true},
        // New settings restart the breath on its still first key, so the second frame is checked; the
        // drift is strong enough never to round away in half floats.
        {"film breath",
         {{"halationEnabled", 0}, {"filmBreathProfileSelector", "custom", 0}, {"filmBreathExposure", 100.0},
          {"filmBreathContrast", 100.0}, {"filmBreathColor", 100.0}, {"filmBreathEnabled", 1}},
         true, 2},
        {"film breath of no impact", {{"halationEnabled", 0}, {"filmBreathImpact", 0.0}, {"filmBreathEnabled", 1}},
         false},
        {"vignette inside the gate", {{"halationEnabled", 0}, {"overscanEnabled", 1}, {"vignetteEnabled", 1}}, true},
        // Monitor views reach a final render only when asked to.
        {"false colours", {{"halationEnabled", 0}, {"monitorInFinalRender", 1}, {"falseColorEnabled", 1}}, true},
        {"clipping colours", {{"halationEnabled", 0}, {"monitorInFinalRender", 1}, {"clippingColorsEnabled", 1}}, true},
        {"monitor colours in a final render", {{"halationEnabled", 0}, {"falseColorEnabled", 1}}, false},
        {"output impact of zero", {{"outputImpact", 0.0}}, false},
        {"output impact of half", {{"outputImpact", 50.0}}, true},
        {"LUT export settings", {{"halationEnabled", 0}, {"sizeSelector", 1}, {"exportDisableInputTransform", 1}},
         false},
        {"blur", {{"blurEnabled", 1}}, true},
        {"legacy blur", {{"blurLegacy", 1}, {"blurRRadius", 2.0}, {"blurEnabled", 1}}, true},
        {"colour checker", {{"cc_Enabled", 1}}, true},
        {"colour checker, the small chart", {{"cc_Selector", 2}, {"cc_Enabled", 1}}, true},
    };
    return rows;
}

/// The tools besides halation that start on in this bundle (grain is on by default wherever it is
/// offered), switched off before each row's edits so that a row sees only the tool it is about.
const std::vector<Edit>& quiet_edits() {
    static const std::vector<Edit> edits = {{"grainEnabled", 0}};
    return edits;
}

/// A grey frame with a small bright patch, as in a night scene; its values are exact in half floats.
host::FloatImage test_frame() {
    auto source = filled(48, 32, 0.25f);
    for (int y = 14; y < 18; ++y)
        for (int x = 22; x < 26; ++x) std::fill(source.pixel(x, y), source.pixel(x, y) + 3, 4.0f);
    return source;
}

TEST(AllTools, EveryToolRendersInEveryHostMode) {
    for (const host::HostMode mode : host::all_host_modes()) {
        SCOPED_TRACE(host::host_mode_name(mode));
        const host::HostOptions options = host::host_options(mode);
        Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE, options);
        for (const ToolRow& row : tool_rows()) {
            SCOPED_TRACE(row.name);
            auto instance = loaded.plugin.create_instance();
            std::vector<Edit> edits = quiet_edits();
            edits.insert(edits.end(), row.edits.begin(), row.edits.end());
            for (const Edit& edit : edits) {
                ASSERT_TRUE(instance->has_param(edit.name)) << edit.name;
                const bool as_index = !options.str_choice && edit.index_without_str_choice >= 0;
                instance->user_edit(edit.name, as_index ? host::Value{edit.index_without_str_choice} : edit.value);
            }
            auto source = test_frame();
            auto output = filled(source.width(), source.height(), -1.0f);
            for (int frame = 0; frame < row.frames; ++frame) {
                host::RenderRequest request;
                request.images["Source"] = source.view();
                request.images["Output"] = output.view();
                request.cuda = options.cuda;
                request.time = frame;
                instance->render(request);
            }
            EXPECT_TRUE(instance->messages().empty()) << instance->messages().front().text;
            const std::vector<float> in = pixels(source), out = pixels(output);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
            EXPECT_EQ(out != in, row.changes_frame);
        }
    }
}

}  // namespace
}  // namespace korvanta::ofx::test
