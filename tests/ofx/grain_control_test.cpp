// The grain control through the all-tools test bundle, which reads the fixture grain presets
// (fixtures/profiles/grain): "fine" (the default) and "coarse".

#include "support.h"

#include <vector>

namespace korvanta::ofx::test {
namespace {

// Follows the grain control from parameter edits to the state a render writes. The suite loads one
// bundle and each test gets a new instance from it, so edits do not carry over between tests. A
// test edits parameters first and calls render_state afterwards, because that call renders a small
// frame and then reads the state back through the bundle's hook. The list of driven parameters
// ties the tests together: a preset hides them, and "custom" shows them again.
class GrainControl : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loaded = new Loaded(KORVANTA_ALL_TOOLS_BUNDLE); }
    static void TearDownTestSuite() {
        // The bundle is deleted last. GoogleTest destroys a test's fixture, and the instance with
        // it, before this runs, so no instance outlives the bundle that made it.
        delete loaded;
        loaded = nullptr;
    }
    void SetUp() override {
        instance = loaded->plugin.create_instance();
        // The state is written at every render; the pipeline need not run.
        instance->user_edit("grainEnabled", 0);
        instance->user_edit("halationEnabled", 0);
    }

    State render_state(double time = 0) {
        host::FloatImage source(4, 4), output(4, 4);
        host::RenderRequest request;
        request.time = time;
        request.images["Source"] = source.view();
        request.images["Output"] = output.view();
        instance->render(request);
        return loaded->hooks().render_state(*instance);
    }
    // std::get throws when the parameter holds another type, so choices and switches stored as int
    // must go through integer instead.
    double number(const std::string& name) { return std::get<double>(instance->value(name)); }
    int integer(const std::string& name) { return std::get<int>(instance->value(name)); }
    bool secret(const std::string& name) {
        return instance->param(name).properties().get_int("OfxParamPropSecret") != 0;
    }

    static inline Loaded* loaded = nullptr;
    std::unique_ptr<host::Instance> instance;
};

// Leaves out grainAmount, which stays live under a preset, and the two cluster parameters, which
// are hidden without being part of this switch.
const std::vector<std::string> driven = {"grainResolutionFactor", "grainSizeScale", "grainShadows",
                                         "grainMidtones",        "grainHighlights", "grainColorAmount",
                                         "grainResolutionType",  "grainTypeGenerator"};

TEST_F(GrainControl, OffersCustomThenThePresetsAndStartsOnTheDefaultPreset) {
    const auto options = instance->param("grainProfileSelector").properties().get_strings("OfxParamPropChoiceEnum");
    EXPECT_EQ(options, (std::vector<std::string>{"custom", "fine", "coarse"}));
    EXPECT_EQ(std::get<std::string>(instance->value("grainProfileSelector")), "fine");
    EXPECT_DOUBLE_EQ(number("grainAmount"), 25);
    EXPECT_DOUBLE_EQ(number("grainResolutionFactor"), 80);
    EXPECT_DOUBLE_EQ(number("grainShadows"), 40);
    EXPECT_DOUBLE_EQ(number("grainColorAmount"), 20);
    EXPECT_EQ(integer("grainTypeGenerator"), 0);
}

TEST_F(GrainControl, APresetHidesWhatItDrivesAndKeepsTheAmountLive) {
    for (const std::string& name : driven) EXPECT_TRUE(secret(name)) << name;
    for (const char* shown : {"grainAmount", "grainEnabled"}) EXPECT_FALSE(secret(shown)) << shown;
    for (const char* hidden : {"grainClusterSize", "grainIsClustered"}) EXPECT_TRUE(secret(hidden)) << hidden;

    instance->user_edit("grainAmount", 60.0);
    instance->user_edit("grainShadows", 5.0);  // hidden under the preset: no effect
    const states::Grain g = render_state().grain_options;
    EXPECT_FLOAT_EQ(g.amount.value, 60);
    // Shadows keep the 40 of "fine" and ignore the hidden edit to 5, while the amount above
    // follows its edit from 25 to 60.
    EXPECT_FLOAT_EQ(g.shadows.value, 40);
    EXPECT_FLOAT_EQ(g.rotation, 0.5f);
    EXPECT_TRUE(g.available);
    EXPECT_FALSE(g.enabled);
}

TEST_F(GrainControl, ChoosingAPresetWritesItsValuesAndRemovesTheDrivenKeys) {
    instance->user_edit("grainProfileSelector", std::string("custom"));
    // Keys at times 3 and 9 give the preset an animation to clear. If they survived, shadows would
    // go on moving between 12 and 14 and not hold 60.
    instance->user_edit("grainShadows", 12.0, 3.0);
    instance->user_edit("grainShadows", 14.0, 9.0);
    instance->user_edit("grainProfileSelector", std::string("coarse"));
    EXPECT_EQ(instance->param("grainShadows").num_keys(), 0);
    EXPECT_DOUBLE_EQ(number("grainShadows"), 60);
    // The amount is live under a preset, yet choosing one still sets it, here to 50. An edit made
    // after the choice is what stays.
    EXPECT_DOUBLE_EQ(number("grainAmount"), 50);
    EXPECT_DOUBLE_EQ(number("grainSizeScale"), 10);
    EXPECT_EQ(integer("grainTypeGenerator"), 1);
    EXPECT_EQ(integer("grainResolutionType"), 1);
    const states::Grain g = render_state().grain_options;
    EXPECT_EQ(g.type, 1);
    EXPECT_FLOAT_EQ(g.cluster_size, 0.8f);
}

TEST_F(GrainControl, CustomAfterAPresetReadsTheSlidersAndKeepsWhatNoSliderSets) {
    instance->user_edit("grainProfileSelector", std::string("coarse"));
    // Renders under the preset, so the state holds the values of "coarse" before "custom" takes
    // over.
    render_state();
    instance->user_edit("grainProfileSelector", std::string("custom"));
    for (const std::string& name : driven) EXPECT_FALSE(secret(name)) << name;
    instance->user_edit("grainShadows", 10.0);
    instance->user_edit("grainTypeGenerator", 0);
    const states::Grain g = render_state().grain_options;
    EXPECT_FLOAT_EQ(g.shadows.value, 10);
    EXPECT_FLOAT_EQ(g.highlights.value, 45);  // the preset's, now the slider's
    EXPECT_EQ(g.type, 0);
    EXPECT_FLOAT_EQ(g.canvas_size.width, 4000);
    // Shows which preset the leftover values come from: "coarse" has a rotation of 2, while "fine"
    // has 0.5.
    EXPECT_FLOAT_EQ(g.rotation, 2.0f);
    EXPECT_FALSE(g.is_colored);
}

TEST_F(GrainControl, TheFrameTimeReachesTheState) {
    EXPECT_EQ(render_state(7).grain_options.frame_time, 7);
    // A fractional time must arrive whole; a state that kept the time as an integer would give 8.
    EXPECT_EQ(render_state(8.5).grain_options.frame_time, 8.5);
}

TEST_F(GrainControl, DisableAllToolsSwitchesGrainOff) {
    instance->user_edit("grainEnabled", 1);
    // SetUp switched grain off, so it is switched on and confirmed first. Without this the checks
    // after the button press would hold even if the button did nothing.
    EXPECT_TRUE(render_state().grain_options.enabled);
    instance->press("allDisableButton");
    EXPECT_EQ(integer("grainEnabled"), 0);
    EXPECT_FALSE(render_state().grain_options.enabled);
}

}  // namespace
}  // namespace korvanta::ofx::test
