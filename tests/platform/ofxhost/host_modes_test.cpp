// The test plug-in on each of the hosts it may meet: without string choices, without the GPU
// render extension, without keyframes, without optional properties, and all at once.

#include <gtest/gtest.h>

#include <ofxImageEffect.h>
#include <ofxProperty.h>

#include "korvanta/ofxhost/host.h"

namespace korvanta::ofxhost {
namespace {

// Runs the same plug-in on hosts with different features and checks that it adapts to each. The
// parameterised fixture builds one host per mode, and the expected values come from the host's
// options instead of the mode's name, so a new mode needs no new branches. The StrictHost tests go
// round the C++ interface and call the OpenFX property suite as a plug-in would, to check which
// writes the host refuses. The last test covers mode names and a combination of options the host
// rejects.
constexpr const char* kBundle = KORVANTA_OFX_TEST_BUNDLE;
constexpr const char* kId = "com.korvanta.test.gain";

// Member order matters: host is declared before plugin, so it is constructed first and plugin can
// be bound to what host.load returns. The plug-in is therefore loaded and described before the
// test body starts.
class TestGainInEachHostMode : public ::testing::TestWithParam<HostMode> {
protected:
    TestGainInEachHostMode() : host(host_options(GetParam())), plugin(host.load(kBundle, kId)) {}
    Host host;
    Plugin& plugin;
};

TEST_P(TestGainInEachHostMode, DescribesInstantiatesAndRenders) {
    const HostOptions& o = host.options();
    const auto& descriptor = plugin.descriptor().properties();
    // The plug-in sets such a property only where the host offers it, so its presence on the
    // descriptor shows which host the plug-in believes it met.
    EXPECT_EQ(descriptor.has("OfxImageEffectPropCudaRenderSupported"), o.gpu_render);
    EXPECT_EQ(descriptor.has("OfxImageEffectPropNoSpatialAwareness"), o.optional_properties);
    EXPECT_EQ(host.properties().get_int("OfxParamHostPropSupportsStrChoice"), o.str_choice ? 1 : 0);

    // Instance creation deletes the preset's keys, which a host without keyframes refuses.
    // The defaults the instance sets move its values only where the host lets values follow them:
    // elsewhere the values stay at the described ones (no option yet, strength 0).
    auto instance = plugin.create_instance();
    auto& preset = instance->param("preset");
    EXPECT_EQ(instance->value("strength"), Value(o.defaults_follow ? 0.25 : 0.0));
    if (o.str_choice) {
        EXPECT_EQ(preset.type(), "OfxParamTypeStrChoice");
        EXPECT_EQ(instance->value("preset"), Value(std::string(o.defaults_follow ? "soft" : "")));
        instance->user_edit("preset", std::string("strong"));
    } else {
        // The integer choice shows the labels in the same order; the default is "soft"'s index.
        EXPECT_EQ(preset.type(), "OfxParamTypeChoice");
        EXPECT_EQ(preset.properties().get_strings("OfxParamPropChoiceOption"),
                  (std::vector<std::string>{"Custom", "Soft", "Strong"}));
        // The enum values belong to string choices; on an integer choice the property must be
        // missing altogether, not just empty.
        EXPECT_FALSE(preset.properties().has("OfxParamPropChoiceEnum"));
        EXPECT_EQ(instance->value("preset"), Value(o.defaults_follow ? 1 : 0));
        // Index 2 is "Strong", the counterpart of "strong" in the other branch, so both branches
        // lead to the same strength below.
        instance->user_edit("preset", 2);
    }
    // The plug-in reads the chosen preset by its value and sets the strength from it.
    EXPECT_EQ(instance->value("strength"), Value(0.75));
    EXPECT_EQ(instance->value("look"), o.str_choice ? Value(std::string()) : Value(0));

    // A key set by the user: on a host without keyframes it is the one value.
    instance->user_edit("gain", 2.0, 10.0);
    EXPECT_EQ(instance->param("gain").num_keys(), o.keyframes ? 1 : 0);
    // Read at time 0 although the key was set at 10: a single key holds at all times, so hosts
    // with and without keyframes give the same answer.
    EXPECT_EQ(instance->value_at("gain", 0.0), Value(2.0));

    // Width and height differ, so swapped axes would show.
    FloatImage source(3, 2), output(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            float* p = source.pixel(x, y);
            // Red grows by column, 0.1, 0.2 and 0.3, so a pixel taken from the wrong column gives
            // a wrong result.
            p[0] = 0.1f * static_cast<float>(x + 1);
            p[1] = 0.2f;
            p[2] = 0.3f;
            p[3] = 1.0f;
        }
    }
    RenderRequest request;
    request.images["Source"] = source.view();
    request.images["Output"] = output.view();
    request.cuda = o.cuda;
    instance->render(request);
    // The last pixel of the last row: red 0.3 times the gain of 2 gives 0.6, while alpha is left
    // at 1.
    EXPECT_FLOAT_EQ(output.pixel(2, 1)[0], 2.0f * source.pixel(2, 1)[0]);
    EXPECT_FLOAT_EQ(output.pixel(2, 1)[3], 1.0f);
    EXPECT_TRUE(instance->messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, TestGainInEachHostMode, ::testing::ValuesIn(all_host_modes()),
                         [](const auto& info) {
                             std::string name = host_mode_name(info.param);
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique, so two modes may not differ by
                             // dashes alone.
                             std::erase(name, '-');
                             return name;
                         });

const OfxPropertySuiteV1& property_suite() {
    // The suite comes back as an untyped pointer; the cast is right only for the name and version
    // asked for.
    return *static_cast<const OfxPropertySuiteV1*>(Host::suite(kOfxPropertySuite, 1));
}

OfxPropertySetHandle handle(const PropertySet& set) {
    // A handle is simply the address of the PropertySet. The const_cast lets the tests write
    // through the suite to sets that the C++ interface hands out as const, so an accepted write
    // changes the host's real object.
    return reinterpret_cast<OfxPropertySetHandle>(const_cast<PropertySet*>(&set));
}

TEST(StrictHost, EveryPropertySetAPlugInWritesRefusesNamesTheStandardDoesNotDefine) {
    Host host;
    Plugin& plugin = host.load(kBundle, kId);
    auto instance = plugin.create_instance();
    const auto& suite = property_suite();
    // One set of each sort, descriptors and instances alike, because each has its own list of
    // defined properties. The pointers lead into plugin and instance, which must stay alive
    // through the loop.
    const std::pair<const char*, const PropertySet*> sets[] = {
        {"effect descriptor", &plugin.descriptor().properties()},
        {"context descriptor", &plugin.context("OfxImageEffectContextFilter").properties()},
        {"clip descriptor", &plugin.context("OfxImageEffectContextFilter").clip("Source")->properties()},
        {"parameter descriptor", &plugin.context("OfxImageEffectContextFilter").params().find("gain")->properties()},
        {"effect instance", &instance->effect().properties()},
        {"clip instance", &instance->clip("Output").properties()},
        {"parameter instance", &instance->param("center").properties()},
        {"parameter set", &instance->effect().params().properties()},
    };
    for (const auto& [what, set] : sets) {
        SCOPED_TRACE(what);
        EXPECT_EQ(suite.propSetInt(handle(*set), "OfxPropNotInTheStandard", 0, 1), kOfxStatErrUnknown);
        const double values[] = {1.0, 2.0};
        // The array form is a separate entry point of the suite and has to refuse the name as
        // well.
        EXPECT_EQ(suite.propSetDoubleN(handle(*set), "OfxPropNotInTheStandard", 2, values), kOfxStatErrUnknown);
    }
    // A descriptor's own properties still take the plug-in's values; an instance holds the
    // instance's properties, not the descriptor's.
    EXPECT_EQ(suite.propSetString(handle(plugin.descriptor().properties()), kOfxImageEffectPluginPropGrouping, 0,
                                  "Other"),
              kOfxStatOK);
    EXPECT_FALSE(instance->effect().properties().has(kOfxImageEffectPluginPropGrouping));
    EXPECT_TRUE(instance->effect().properties().has(kOfxImageEffectPropProjectSize));
}

// What the standard makes read-only for a plug-in stays as the host set it; what it lets the
// plug-in write still takes the plug-in's value.
TEST(StrictHost, WritesToReadOnlyPropertiesAreRefused) {
    Host host;
    Plugin& plugin = host.load(kBundle, kId);
    auto instance = plugin.create_instance();
    const auto& suite = property_suite();
    // The same name can differ by set: OfxPropLabel is writable on the effect descriptor but not
    // on a clip instance.
    const struct {
        const char* what;
        const PropertySet* set;
        const char* name;
        bool writable;
    } rows[] = {
        {"host", &host.properties(), "OfxPropName", false},
        {"effect descriptor", &plugin.descriptor().properties(), "OfxPropType", false},
        {"effect descriptor", &plugin.descriptor().properties(), "OfxPropLabel", true},
        {"effect instance", &instance->effect().properties(), "OfxImageEffectPropContext", false},
        {"effect instance", &instance->effect().properties(), "OfxImageEffectPropFrameRate", false},
        {"clip descriptor", &plugin.context("OfxImageEffectContextFilter").clip("Source")->properties(), "OfxPropName",
         false},
        {"clip instance", &instance->clip("Output").properties(), "OfxImageEffectPropPixelDepth", false},
        {"clip instance", &instance->clip("Output").properties(), "OfxPropLabel", false},
        {"parameter descriptor",
         &plugin.context("OfxImageEffectContextFilter").params().find("gain")->properties(), "OfxParamPropType",
         false},
        {"parameter instance", &instance->param("gain").properties(), "OfxParamPropScriptName", false},
        {"parameter instance", &instance->param("gain").properties(), "OfxParamPropAnimates", false},
        {"parameter instance", &instance->param("gain").properties(), "OfxParamPropHint", true},
        {"parameter instance", &instance->param("gain").properties(), "OfxParamPropSecret", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.what) + " " + row.name);
        // A copy, not a reference: it has to keep the old values for the comparison after the
        // write.
        const Property before = row.set->property(row.name);
        int status = kOfxStatOK;
        // The property's own type picks the suite function, so the table needs no column for it.
        switch (before.type) {
        case PropType::String: status = suite.propSetString(handle(*row.set), row.name, 0, "x"); break;
        // One minus the current value turns 0 into 1 and 1 into 0. Writing the value already there
        // would leave nothing to notice if the write went through.
        case PropType::Int: status = suite.propSetInt(handle(*row.set), row.name, 0, 1 - row.set->get_int(row.name)); break;
        case PropType::Double: status = suite.propSetDouble(handle(*row.set), row.name, 0, 7.0); break;
        case PropType::Pointer: status = suite.propSetPointer(handle(*row.set), row.name, 0, nullptr); break;
        }
        // A defined but read-only property gives kOfxStatErrValue, unlike the kOfxStatErrUnknown
        // for an undefined name in the test above.
        EXPECT_EQ(status, row.writable ? kOfxStatOK : kOfxStatErrValue);
        if (!row.writable) {
            EXPECT_EQ(row.set->property(row.name).values, before.values);
            // A reset would change the value too, so it must be refused just like a write.
            EXPECT_EQ(suite.propReset(handle(*row.set), row.name), kOfxStatErrValue);
        }
    }
}

TEST(HostModes, NamesRoundTripAndACudaHostNeedsTheGpuExtension) {
    for (const HostMode mode : all_host_modes()) {
        EXPECT_EQ(parse_host_mode(host_mode_name(mode)), mode);
    }
    // An unknown name is an empty result, not an exception.
    EXPECT_EQ(parse_host_mode("resolve"), std::nullopt);
    HostOptions options;
    options.cuda = true;
    // CUDA rendering builds on the GPU render extension, so the constructor rejects the one
    // without the other.
    options.gpu_render = false;
    EXPECT_THROW(Host{options}, std::invalid_argument);
}

}  // namespace
}  // namespace korvanta::ofxhost
