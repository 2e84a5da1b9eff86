// The overscan and gate weave controls through the all-tools test bundle, whose gate weave index
// (fixtures/profiles/gate_weave) has no default id: "first-weave", then "second-weave".

#include "support.h"

#include "korvanta/assets/gate_repository.h"

#include <vector>

namespace korvanta::ofx::test {
namespace {

using GeometryControls = AllToolsControls;

TEST_F(GeometryControls, GateWeaveOpensOnItsFirstPresetWithTheDetailsHidden) {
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
    EXPECT_FLOAT_EQ(w.translate_curve_x.impact.value, 12);
    EXPECT_EQ(w.period, 4);
    EXPECT_TRUE(w.enabled);
    EXPECT_TRUE(w.available);
    EXPECT_EQ(w.time, 13);
    EXPECT_NE(w.translate_x, 0.0f) << "frame 13 lies between keys";
    EXPECT_LT(w.scale, 1.0f) << "auto zoom";
}

TEST_F(GeometryControls, ChoosingAPresetReplacesAnimatedDetailsAndCustomShowsThem) {
    instance->user_edit("gateWeaveProfileSelector", std::string("custom"));
    for (const char* name : {"gateWeaveKeepSize", "gateWeavePeriod", "gateWeaveOffset_x", "gateWeaveRotate"})
        EXPECT_FALSE(secret(name)) << name;
    instance->user_edit("gateWeaveOffset_x", 5.0, 0.0);
    instance->user_edit("gateWeaveOffset_x", 50.0, 10.0);
    instance->user_edit("gateWeavePeriod", 9);
    instance->user_edit("gateWeaveKeepSize", 0);
    State s = render_state(5);
    EXPECT_FLOAT_EQ(s.gate_weave.translate_curve_x.impact.value, 27.5f);
    EXPECT_EQ(s.gate_weave.period, 9);
    EXPECT_FALSE(s.gate_weave.auto_zoom);

    instance->user_edit("gateWeaveProfileSelector", std::string("second-weave"));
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

    instance->user_edit("overscanGateShapeShapeSelector", shapes_of(gates[0])[2]);
    instance->user_edit("overscanGateSelector", gates[3]);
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
    EXPECT_TRUE(instance->messages().empty());
}

TEST_F(GeometryControls, DisableAllToolsSwitchesBothOff) {
    instance->user_edit("overscanEnabled", 1);
    instance->user_edit("gateWeaveEnabled", 1);
    instance->press("allDisableButton");
    EXPECT_EQ(number("overscanEnabled"), 0);
    EXPECT_EQ(number("gateWeaveEnabled"), 0);
    const State s = render_state();
    EXPECT_FALSE(s.overscan.enabled);
    EXPECT_FALSE(s.gate_weave.enabled);
}

}  // namespace
}  // namespace korvanta::ofx::test
