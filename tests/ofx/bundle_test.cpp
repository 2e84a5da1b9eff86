// The product's bundle as a host meets it: its description, its parameters and clips in order,
// and the host-name rule of load.

#include "support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <vector>

namespace korvanta::ofx::test {
namespace {

// Compared whole with the names the effect declares, so an added, missing, renamed or moved
// parameter fails. The page must stay at index 0, because everything after it doubles as the
// expected list of the page's children.
const std::vector<std::string> product_params = {
    "main_page",
    "inputGroup", "cameraCAReductionAmount", "cameraCAReductionDetails", "inputEnabled",
    "inputVendorId", "inputModelId", "inputFormatId",
    "halationGroup", "halationProfileSelector", "halationExposureThresholdLow", "halationExposureThresholdHigh",
    "halationEdgeBlending", "halationDiffusion", "halationSaveLights", "halationPower", "halationHue",
    "halationDefringe", "halationOpacity", "halationMaskMode", "halationEnabled",
    "propertiesGroup", "precisionComputation", "allDisableButton",
};

// Keeps the order in which the effect holds its parameters and sorts nothing, so comparing the
// result checks the order as well as the names.
std::vector<std::string> names(const host::Effect& effect) {
    std::vector<std::string> out;
    for (const auto& p : effect.params().params()) out.push_back(p->name());
    return out;
}

// The tests of this suite share one loaded bundle, created before the first of them and deleted
// after the last. They read its descriptions; a test that needs live values creates its own
// instance from it.
class ProductBundle : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loaded = new Loaded(KORVANTA_PRODUCT_BUNDLE); }
    static void TearDownTestSuite() {
        delete loaded;
        loaded = nullptr;
    }
    static inline Loaded* loaded = nullptr;
};

TEST_F(ProductBundle, DescribesTheProduct) {
    const host::PropertySet& props = loaded->plugin.descriptor().properties();
    EXPECT_EQ(loaded->plugin.version_major(), 7u);
    EXPECT_EQ(loaded->plugin.version_minor(), 3u);
    std::vector<int> version;
    // The version is one property with four integers, read index by index. Its first two, 7 and 3,
    // must agree with the major and minor numbers checked above.
    for (int i = 0; i < 4; ++i) version.push_back(props.get_int("OfxPropVersion", i));
    EXPECT_EQ(version, (std::vector<int>{7, 3, 1, 614}));
    EXPECT_EQ(props.get_string("OfxPropVersionLabel"), plugin_id);
    EXPECT_EQ(props.get_string("OfxPropLabel"), "Korvanta Halation 7.3.1");
    EXPECT_EQ(props.get_string("OfxPropShortLabel"), "Korvanta Halation 7.3.1");
    EXPECT_EQ(props.get_string("OfxPropLongLabel"),
              "Korvanta Halation OFX Plugin is a tool for create realistic film halation emulation.");
    EXPECT_EQ(props.get_string("OfxImageEffectPluginPropGrouping"), "Film Emulation");
    EXPECT_EQ(props.get_strings("OfxImageEffectPropSupportedContexts"),
              (std::vector<std::string>{"OfxImageEffectContextFilter", "OfxImageEffectContextGeneral"}));
    EXPECT_EQ(props.get_strings("OfxImageEffectPropSupportedPixelDepths"),
              (std::vector<std::string>{"OfxBitDepthFloat"}));
    EXPECT_EQ(props.get_string("OfxImageEffectPluginRenderThreadSafety"), "OfxImageEffectRenderInstanceSafe");
    EXPECT_EQ(props.get_int("OfxImageEffectPluginPropHostFrameThreading"), 1);
    // In OpenFX a 0 here tells the host to pass whole images instead of tiles.
    EXPECT_EQ(props.get_int("OfxImageEffectPropSupportsTiles"), 0);
    EXPECT_EQ(props.get_string("OfxImageEffectPropCudaRenderSupported"), "true");
    EXPECT_EQ(props.get_string("OfxImageEffectPropCudaStreamSupported"), "true");
}

TEST_F(ProductBundle, DeclaresItsParametersAndClipsInOrder) {
    // OpenFX describes an effect separately for each context, so the parameters and clips are
    // checked in each one; the trace names the context that failed.
    for (const std::string& context : loaded->plugin.contexts()) {
        SCOPED_TRACE(context);
        const host::Effect& effect = loaded->plugin.context(context);
        EXPECT_EQ(names(effect), product_params);
        // Stops the test here when the count is wrong, since the lines below index the clips
        // directly.
        ASSERT_EQ(effect.clips().size(), 2u);
        EXPECT_EQ(effect.clips()[0]->name(), "Source");
        EXPECT_EQ(effect.clips()[1]->name(), "Output");
        for (const auto& clip : effect.clips())
            EXPECT_EQ(clip->properties().get_strings("OfxImageEffectPropSupportedComponents"),
                      (std::vector<std::string>{"OfxImageComponentRGBA"}));

        // Every parameter but the page is on the page, once.
        const auto children = effect.params().find("main_page")->properties().get_strings("OfxParamPropPageChild");
        // Starting at begin() + 1 leaves out the page itself. The vectors are compared whole, so a
        // child that is missing, listed twice or out of order fails.
        EXPECT_EQ(children, std::vector<std::string>(product_params.begin() + 1, product_params.end()));
    }
}

TEST_F(ProductBundle, ParameterProperties) {
    const host::Effect& effect = loaded->plugin.context("OfxImageEffectContextFilter");
    // The explicit return type keeps this a reference; a deduced one would copy the property set
    // on each call. The name must be a declared parameter, as the result of find is used directly.
    auto prop = [&](const std::string& param) -> const host::PropertySet& {
        return effect.params().find(param)->properties();
    };
    // Choices are saved with the project.
    for (const char* choice : {"halationProfileSelector", "precisionComputation"}) {
        SCOPED_TRACE(choice);
        EXPECT_EQ(prop(choice).get_int("OfxParamPropPersistant"), 1);
        EXPECT_EQ(prop(choice).get_int("OfxParamPropAnimates"), 0);
    }
    // The default of this choice is an option's id, not its position in the list.
    EXPECT_EQ(prop("precisionComputation").get_string("OfxParamPropDefault"), "half");
    EXPECT_EQ(prop("precisionComputation").get_string("OfxParamPropParent"), "propertiesGroup");
    EXPECT_EQ(prop("halationEnabled").get_int("OfxParamPropDefault"), 1);
    EXPECT_EQ(prop("inputEnabled").get_int("OfxParamPropDefault"), 0);
    EXPECT_EQ(prop("halationDefringe").get_int("OfxParamPropSecret"), 0);
    EXPECT_DOUBLE_EQ(prop("halationExposureThresholdHigh").get_double("OfxParamPropDefault"), 80);
    EXPECT_DOUBLE_EQ(prop("cameraCAReductionAmount").get_double("OfxParamPropDefault"), 50);
    // These are hidden from the user and still saved, so a project carries the ids without showing
    // them.
    for (const char* id : {"inputVendorId", "inputModelId", "inputFormatId"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(prop(id).get_int("OfxParamPropSecret"), 1);
        EXPECT_EQ(prop(id).get_int("OfxParamPropPersistant"), 1);
    }
    EXPECT_EQ(prop("halationGroup").get_string("OfxPropLongLabel"), "Processing Halation From Red Wave Components");
    EXPECT_EQ(prop("propertiesGroup").get_string("OfxPropLongLabel"), "Korvanta Common Options");
}

TEST_F(ProductBundle, InstancesOfferTheBundlesHalationLooks) {
    auto instance = loaded->plugin.create_instance();
    const auto& selector = instance->param("halationProfileSelector").properties();
    const auto options = selector.get_strings("OfxParamPropChoiceEnum");
    // A lower bound, so looks can be added to the bundle without changing the test. It is an
    // assertion because front() must not be called on an empty list.
    ASSERT_GE(options.size(), 9u);
    EXPECT_EQ(options.front(), "custom");
    // The instance opens on a named look, although "custom" stands first in the list.
    EXPECT_EQ(std::get<std::string>(instance->value("halationProfileSelector")), "soft-red-halo");
}

// Hosts start the sliders from their described defaults: those of the bundle's default preset.
TEST_F(ProductBundle, SlidersAreDescribedWithTheDefaultPresetsValues) {
    // The expected values come from the index inside the bundle, so the test follows the presets
    // that ship with it. A missing or malformed file makes parse throw, which fails the test.
    const auto index = nlohmann::json::parse(std::ifstream(std::filesystem::path(KORVANTA_PRODUCT_BUNDLE) /
                                                           "Contents/Resources/profiles/halation/index_film.json"));
    const auto& film = index.at("film");
    const nlohmann::json* preset = nullptr;
    // The pointer refers into the parsed index, which outlives its use. It stays null when no
    // profile has the default id, which the assertion below catches.
    for (const auto& p : film.at("profiles"))
        if (p.at("id") == film.at("default_id")) preset = &p.at("profile");
    ASSERT_NE(preset, nullptr);
    const host::Effect& effect = loaded->plugin.context("OfxImageEffectContextFilter");
    for (const HalationSlider& row : halation_sliders()) {
        SCOPED_TRACE(row.param);
        const nlohmann::json* value = preset;
        // Goes one level down per key: a path of two keys k1 and k2 ends at profile[k1][k2], whose
        // "value" is compared. at() throws on an absent key, so a path that no longer fits the
        // index fails the test.
        for (const auto& key : row.json_path) value = &value->at(key);
        EXPECT_DOUBLE_EQ(effect.params().find(row.param)->properties().get_double("OfxParamPropDefault"),
                         value->at("value").get<double>());
    }
    EXPECT_EQ(effect.params().find("halationProfileSelector")->properties().get_string("OfxParamPropDefault"),
              film.at("default_id").get<std::string>());
}

// Every parameter's properties and every flag of the product as a host reads them at describe. A
// change to the product's parameters or to the bundle's presets shows here; rewrite the dump with
// KORVANTA_UPDATE_GOLDEN=1 once the change is meant.
TEST_F(ProductBundle, DescribeMatchesTheGoldenDump) {
    const std::string actual = loaded->plugin.describe_json();
    const std::filesystem::path golden_path = std::filesystem::path(KORVANTA_OFX_GOLDEN_DIR) / "product_describe.json";
    // The variable only has to be set; its content is not looked at. The temporary stream is
    // closed at the end of this statement, so the read below sees the complete new dump, and an
    // updating run compares it with itself.
    if (std::getenv("KORVANTA_UPDATE_GOLDEN") != nullptr) std::ofstream(golden_path) << actual << '\n';
    std::ifstream file(golden_path);
    ASSERT_TRUE(file) << "missing " << golden_path;
    // Both sides are parsed, so whitespace does not matter, but ordered_json also compares the
    // order of the keys.
    EXPECT_EQ(nlohmann::ordered_json::parse(actual), nlohmann::ordered_json::parse(file))
        << "describe differs from " << golden_path << "; actual:\n"
        << actual;
}

// The camera flag of load: a host whose lower-cased name begins with "davinciresolve" reads camera
// raw itself. The test build carries the hook that reads the flag.
TEST(HostName, CameraInputFollowsTheHostName) {
    // The camera column is the flag expected after load. "com.vendor.DaVinciResolve" contains the
    // prefix but does not begin with it, and "DaVinci" is shorter than it, so both keep the camera
    // input on.
    const struct {
        const char* name;
        bool camera;
    } hosts[] = {
        {"DaVinciResolve", false}, {"DaVinciResolveStudio", false}, {"davinciresolve lite", false},
        {"Resolve", true},         {"Fusion", true},               {"", true},
        {"DaVinci", true},         {"com.vendor.DaVinciResolve", true},
    };
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.name);
        host::HostOptions options;
        options.name = h.name;
        host::Host host(options);
        // The flag is process-wide: start every host from "on".
        void* library = ::dlopen(binary_of(KORVANTA_TEST_BUNDLE).c_str(), RTLD_NOW);
        ASSERT_NE(library, nullptr);
        // Opening a binary that is already loaded yields the same library, so the flag reached
        // through this pointer is the one that a load of that binary changes.
        auto* camera_input = reinterpret_cast<int (*)(int)>(::dlsym(library, "korvanta_test_camera_input"));
        camera_input(1);
        host.load(KORVANTA_TEST_BUNDLE, plugin_id);
        // The argument -1 is used to read the flag back, where 1 above switched it on. The read
        // has to come after load, which applies the host-name rule.
        EXPECT_EQ(camera_input(-1) == 1, h.camera);
        ::dlclose(library);
    }
}

}  // namespace
}  // namespace korvanta::ofx::test
