// The overscan and gate weave controls through the all-tools test bundle, whose gate weave index
// (fixtures/profiles/gate_weave) has no default id: "first-weave", then "second-weave".

#include "support.h"

#include "korvanta/assets/gate_repository.h"

#include <utility>
#include <vector>

namespace korvanta::ofx::test {
namespace {

// Checks the overscan and gate weave controls at three levels: the parameters a user sees, the
// state a rendered frame leaves behind, and the pixels. A test edits parameters on the instance,
// then calls render_state to see what reached the state, or render_pixels to compare a frame with
// its source. Pixel tests begin with overscan_alone, because halation or grain would change the
// picture as well. The cache counters come from the loaded bundle's hooks, so they are read after
// the edit or render whose effect is in question.
class GeometryControls : public AllToolsControls {
protected:
    /// Switches every tool off but the overscan.
    void overscan_alone() {
        // With halation and grain off, a difference between output and source comes from the
        // overscan. The gate weave needs no edit here because it starts at 0.
        instance->user_edit("halationEnabled", 0);
        instance->user_edit("grainEnabled", 0);
        instance->user_edit("overscanEnabled", 1);
    }
    /// A ramp whose values are exact in half floats, the default working precision.
    static host::FloatImage ramp() {
        host::FloatImage image(48, 32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                float* p = image.pixel(x, y);
                // The largest values are 47 / 64 = 0.734375 and 31 / 32 = 0.96875. A small integer
                // over a power of two fits the 11 significant bits of a half float, so an
                // untouched frame equals its source exactly and can be compared without a
                // tolerance.
                p[0] = x / 64.0f;
                p[1] = y / 32.0f;
                p[2] = 0.25f;
                p[3] = 1.0f;
            }
        return image;
    }
    /// The output of `source` rendered at `time`.
    std::vector<float> render_pixels(const host::FloatImage& source_image, double time = 0) {
        host::FloatImage source = source_image;
        // The ramp holds values from 0 to 1, so a pixel that the render leaves at -1 shows up in a
        // comparison with the source.
        auto output = filled(source.width(), source.height(), -1.0f);
        render(*instance, source, output, false, time);
        return pixels(output);
    }
    /// Gate splits and perforation strips in the bundle's gates cache.
    std::pair<std::size_t, std::size_t> cached() {
        std::pair<std::size_t, std::size_t> counts;
        // The pair starts at {0, 0}; the hook fills it through the two pointers, gates first and
        // perforations second.
        loaded->hooks().gates_cache(&counts.first, &counts.second);
        return counts;
    }
};

TEST_F(GeometryControls, GateWeaveOpensOnItsFirstPresetWithTheDetailsHidden) {
    // "custom" comes ahead of the presets although the index does not hold it, so the first preset
    // is the second entry.
    EXPECT_EQ(options("gateWeaveProfileSelector"), (std::vector<std::string>{"custom", "first-weave", "second-weave"}));
    EXPECT_EQ(text("gateWeaveProfileSelector"), "first-weave");
    const struct {
        const char* name;
        double value;
        bool hidden;
    } rows[] = {
        {"gateWeaveKeepSize", 1, true},   {"gateWeavePeriod", 4, true},  {"gateWeaveOffset_x", 12, true},
        {"gateWeaveOffset_y", 14, true},  {"gateWeaveRotate", 6, true},  {"gateWeaveImpact", 90, false},
        {"gateWeaveEnabled", 0, false},
    };
    // The preset's numbers are present in the parameters even while these are hidden. Impact and
    // the enable switch stay visible, since the user still controls them under a preset.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(number(r.name), r.value);
        EXPECT_EQ(secret(r.name), r.hidden);
    }
}

TEST_F(GeometryControls, APresetKeepsImpactLiveAndTheFrameTimeReachesTheWeave) {
    instance->user_edit("gateWeaveEnabled", 1);
    instance->user_edit("gateWeaveImpact", 30.0);
    instance->user_edit("gateWeaveOffset_x", 77.0);  // hidden under the preset: no effect
    const State s = render_state(13);
    const states::GateWeave& w = s.gate_weave;
    EXPECT_FLOAT_EQ(w.impact.value, 30);
    // 12 is the preset's own offset and not the hidden 77, while impact above is the edited 30 and
    // not the preset's 90.
    EXPECT_FLOAT_EQ(w.translate_curve_x.impact.value, 12);
    EXPECT_EQ(w.period, 4);
    EXPECT_TRUE(w.enabled);
    EXPECT_TRUE(w.available);
    EXPECT_EQ(w.time, 13);
    // The period is 4 and 13 = 3 * 4 + 1, so this frame is not a multiple of it. Choose the time
    // with the period in mind: on a key the offset might be 0 and the check would fail.
    EXPECT_NE(w.translate_x, 0.0f) << "frame 13 lies between keys";
    EXPECT_LT(w.scale, 1.0f) << "auto zoom";
}

TEST_F(GeometryControls, ChoosingAPresetReplacesAnimatedDetailsAndCustomShowsThem) {
    instance->user_edit("gateWeaveProfileSelector", std::string("custom"));
    for (const char* name : {"gateWeaveKeepSize", "gateWeavePeriod", "gateWeaveOffset_x", "gateWeaveRotate"})
        EXPECT_FALSE(secret(name)) << name;
    // Two keys, at times 0 and 10, animate the offset, so the preset chosen later has something to
    // remove.
    instance->user_edit("gateWeaveOffset_x", 5.0, 0.0);
    instance->user_edit("gateWeaveOffset_x", 50.0, 10.0);
    instance->user_edit("gateWeavePeriod", 9);
    instance->user_edit("gateWeaveKeepSize", 0);
    State s = render_state(5);
    // Time 5 is halfway between the keys: 5 + (50 - 5) * 5 / 10 = 27.5. Getting 5 or 50 would mean
    // that the render time was ignored.
    EXPECT_FLOAT_EQ(s.gate_weave.translate_curve_x.impact.value, 27.5f);
    EXPECT_EQ(s.gate_weave.period, 9);
    EXPECT_FALSE(s.gate_weave.auto_zoom);

    instance->user_edit("gateWeaveProfileSelector", std::string("second-weave"));
    // The keys have to go when the preset writes its value, otherwise the old animation would
    // still run from 5 to 50 in place of the constant 40.
    EXPECT_EQ(instance->param("gateWeaveOffset_x").num_keys(), 0);
    EXPECT_EQ(number("gateWeaveOffset_x"), 40);
    EXPECT_EQ(number("gateWeavePeriod"), 7);
    EXPECT_EQ(number("gateWeaveImpact"), 70);
    EXPECT_TRUE(secret("gateWeaveOffset_x"));
    s = render_state();
    EXPECT_FLOAT_EQ(s.gate_weave.translate_curve_y.impact.value, 50);
    EXPECT_FALSE(s.gate_weave.auto_zoom);
}

TEST_F(GeometryControls, OverscanListsTheCatalogueAndTheShapesOfTheChosenGate) {
    const gate_repo& repository = get_gate_repository();
    std::vector<std::string> gates;
    // An empty tag list filters nothing, so this walks the whole catalogue. The comparison below
    // is element by element, so the selector must also keep the repository's order.
    for (const auto id : repository.get_ids_by_tags({})) gates.push_back(repository.get(id)->id);
    EXPECT_EQ(options("overscanGateSelector"), gates);
    EXPECT_EQ(gates.size(), 7u);
    EXPECT_EQ(text("overscanGateSelector"), "film_gates_academy_super_35mm_137");
    auto shapes_of = [&](const std::string& gate) {
        std::vector<std::string> ids;
        for (const auto& shape : gate_repo::get_by_id(gate)->shapes) ids.push_back(shape.state.id);
        return ids;
    };
    EXPECT_EQ(options("overscanGateShapeShapeSelector"), shapes_of(gates[0]));

    // Moves the shape away from its first entry, so that the return to the first one after the
    // gate changes can be seen. Index 2 requires at least three shapes in gates[0].
    instance->user_edit("overscanGateShapeShapeSelector", shapes_of(gates[0])[2]);
    instance->user_edit("overscanGateSelector", gates[3]);
    // The shape list belongs to the gate: it must be rebuilt on the change, and the shape chosen
    // for the old gate gives way to the new gate's first.
    EXPECT_EQ(options("overscanGateShapeShapeSelector"), shapes_of(gates[3]));
    EXPECT_EQ(text("overscanGateShapeShapeSelector"), shapes_of(gates[3])[0]);
    const State s = render_state();
    EXPECT_EQ(s.overscan.id, gates[3]);
    EXPECT_EQ(s.overscan.gate_shape_id, shapes_of(gates[3])[0]);
}

TEST_F(GeometryControls, OverscanWritesEveryParameterAndTheFrameTime) {
    const struct {
        const char* name;
        host::Value value;
    } edits[] = {
        {"overscanExposure", 0.5},  {"overscanScale", 20.0},        {"overscanLensZoom", 60.0},
        {"overscanLensOffsetX", -10.0}, {"overscanLensOffsetY", 15.0}, {"overscanGateDefocus", 30.0},
        {"overscanGateChangingOn", 0}, {"overscanFlip", 1},          {"overscanPerforationType", 2},
        {"overscanOrientation", 1},  {"overscanEnabled", 1},
    };
    for (const auto& e : edits) instance->user_edit(e.name, e.value);
    // One render carries the whole table. The numeric settings all differ, so a value that lands
    // in a neighbour's field fails its check.
    const states::Overscan o = render_state(21).overscan;
    EXPECT_FLOAT_EQ(o.exposure, 0.5f);
    EXPECT_FLOAT_EQ(o.scale.value, 20);
    EXPECT_FLOAT_EQ(o.lens_zoom.value, 60);
    EXPECT_FLOAT_EQ(o.offset_x.value, -10);
    EXPECT_FLOAT_EQ(o.offset_y.value, 15);
    EXPECT_FLOAT_EQ(o.gate_defocus.value, 30);
    EXPECT_FALSE(o.static_gate);
    EXPECT_TRUE(o.flip);
    EXPECT_EQ(o.perforation_mode, 2);
    EXPECT_EQ(o.film_orientation, 1);
    EXPECT_TRUE(o.enabled);
    EXPECT_EQ(o.time, 21);
    // An unknown gate or shape would post a warning, so an empty list also shows that the default
    // gate was found.
    EXPECT_TRUE(instance->messages().empty());
}

TEST_F(GeometryControls, DisableAllToolsSwitchesBothOff) {
    instance->user_edit("overscanEnabled", 1);
    // The gate weave starts off, so it is switched on first; otherwise its 0 after the button
    // press would prove nothing.
    instance->user_edit("gateWeaveEnabled", 1);
    instance->press("allDisableButton");
    EXPECT_EQ(number("overscanEnabled"), 0);
    EXPECT_EQ(number("gateWeaveEnabled"), 0);
    const State s = render_state();
    EXPECT_FALSE(s.overscan.enabled);
    EXPECT_FALSE(s.gate_weave.enabled);
}

TEST_F(GeometryControls, AGateThatCannotBeDrawnShowsTheSourceWithOneWarningPerProblem) {
    overscan_alone();
    const auto source = ramp();
    // This must stop the test on failure: if the default gate left the picture unchanged, the
    // comparisons with the source below would pass without showing that a gate was dropped.
    ASSERT_NE(render_pixels(source), pixels(source)) << "the default gate frames the picture";
    const std::string gate = text("overscanGateSelector");
    const std::string caption = gate_repo::get_by_id(gate)->caption;
    const struct {
        const char* gate;
        const char* shape;  // null: the shape stays the default gate's first
        std::string warning;
    } problems[] = {
        {"no_such_gate", nullptr,
         "Overscan: the film gate \"no_such_gate\" is not known; the frame is shown without a gate."},
        {"retired_gate", nullptr,
         "Overscan: the film gate \"retired_gate\" is not known; the frame is shown without a gate."},
        {gate.c_str(), "no_such_shape",
         "Overscan: the gate shape \"no_such_shape\" of \"" + caption +
             "\" has no picture; the frame is shown without a gate."},
    };
    // Grows by one warning per row, because the instance keeps the messages of the earlier rows.
    std::vector<std::string> expected;
    for (const auto& p : problems) {
        SCOPED_TRACE(p.warning);
        // Ids the bundle lacks arrive with a saved project, not through the lists.
        instance->param("overscanGateSelector").set_value(std::string(p.gate), 0);
        // The rows depend on their order. The last one puts the valid gate back and spoils the
        // shape alone; the shape is not reset afterwards, so a row added behind it would start
        // with both.
        if (p.shape) instance->param("overscanGateShapeShapeSelector").set_value(std::string(p.shape), 0);
        // Four renders, one of them a repeat of time 2, may add a single warning: the report is
        // made per problem and not per frame.
        for (const double time : {0.0, 1.0, 2.0, 2.0}) EXPECT_EQ(render_pixels(source, time), pixels(source)) << time;
        expected.push_back(p.warning);
        std::vector<std::string> warnings;
        for (const host::Message& m : instance->messages()) {
            EXPECT_EQ(m.type, "OfxMessageWarning");
            warnings.push_back(m.text);
        }
        EXPECT_EQ(warnings, expected);
    }
}

TEST_F(GeometryControls, SwitchingOverscanOffEmptiesTheGatesCacheUntilItRendersAgain) {
    overscan_alone();
    const auto source = ramp();
    const auto full = [](std::pair<std::size_t, std::size_t> c) { return c.first > 0 && c.second > 0; };
    render_pixels(source);
    EXPECT_TRUE(full(cached())) << cached().first << " gates, " << cached().second << " perforations";
    instance->user_edit("overscanEnabled", 0);
    // No frame is rendered between the edit and this check, so it is the edit itself that empties
    // the cache.
    EXPECT_EQ(cached(), std::make_pair(std::size_t{0}, std::size_t{0}));
    render_pixels(source);
    EXPECT_EQ(cached(), std::make_pair(std::size_t{0}, std::size_t{0})) << "a frame without overscan cuts no gate";
    instance->user_edit("overscanEnabled", 1);
    render_pixels(source);
    EXPECT_TRUE(full(cached())) << cached().first << " gates, " << cached().second << " perforations";
}

}  // namespace
}  // namespace korvanta::ofx::test
