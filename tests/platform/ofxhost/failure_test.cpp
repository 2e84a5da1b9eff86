// Bad bundles, bad images and plug-ins that fail: clear errors, never a crash.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "korvanta/ofxhost/host.h"

namespace korvanta::ofxhost {
namespace {

namespace fs = std::filesystem;

// Drives a Host down its failure paths and checks the kind and wording of the HostError that comes
// out. Tests on bundles fail while finding, loading or describing a plug-in; the later ones fail
// on a live instance, through its images, its render or its parameter edits. Nearly all go through
// expect_error, usually over a table of cases with the case named by SCOPED_TRACE. Environment
// variables are shared by the whole process, so the tests that set one also unset it.
constexpr const char* kBundle = KORVANTA_OFX_TEST_BUNDLE;
constexpr const char* kId = "com.korvanta.test.gain";
const fs::path kBroken = KORVANTA_OFXHOST_BROKEN_DIR;

// Expects `body` to throw a HostError of `kind` whose text contains `text`.
template <typename F>
void expect_error(F&& body, ErrorKind kind, const std::string& text) {
    // Catches HostError alone: an exception of another type passes through and ends the calling
    // test as failed, so the remaining rows of its table do not run.
    try {
        body();
        // Records a failure without returning from the caller, so a table of cases goes on to its
        // next row.
        ADD_FAILURE() << "no error; expected one containing: " << text;
    } catch (const HostError& e) {
        EXPECT_EQ(e.kind(), kind) << e.what();
        // A substring match: a case quotes just the part of the message it cares about, and the
        // full text is printed on a mismatch.
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the generated name over the six X's in place, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/ofxhost-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing; an exception
        // leaving a destructor would terminate the test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(BadBundles, GiveClearErrors) {
    TempDir dir;
    const auto empty = dir.path() / "Empty.ofx.bundle";
    // The directory for the binary exists but is empty, which must give a different message from a
    // bundle that is absent.
    fs::create_directories(empty / "Contents" / "Linux-x86-64");
    const auto text = dir.path() / "Text.ofx.bundle";
    fs::create_directories(text / "Contents" / "Linux-x86-64");
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the host tries to load it.
    std::ofstream(text / "Contents" / "Linux-x86-64" / "Text.ofx") << "not a library";

    struct Case {
        fs::path bundle;
        std::string id;
        std::string text;
    };
    // An empty id names no effect. In the first five rows the bundle fails before the id could
    // matter; in the last row the host finds five effects and refuses to pick one.
    const Case cases[] = {
        {dir.path() / "Missing.ofx.bundle", "", "no OpenFX bundle at"},
        {dir.path(), "", "must end in .ofx.bundle"},
        {empty, "", "has no binary"},
        {text, "", "cannot load"},
        {kBroken / "NoEntryPoints.ofx.bundle", "", "does not export OfxGetNumberOfPlugins"},
        {kBundle, "com.korvanta.test.nothing", "has no image effect com.korvanta.test.nothing (it has: " +
                                                   std::string(kId) + ")"},
        // Plug-ins of an API other than image effects are not offered.
        {kBroken / "BrokenPlugins.ofx.bundle", "com.korvanta.broken.otherapi", "has no image effect"},
        {kBroken / "BrokenPlugins.ofx.bundle", "", "has 5 image effects; choose one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle.string() + " " + c.id);
        // A new host for each row, so nothing loaded for one case can affect the next.
        Host host;
        expect_error([&] { host.load(c.bundle, c.id); }, ErrorKind::Bundle, c.text);
    }
}

// The kind is Plugin here, not Bundle: the bundle opens and the effect is found, and then the
// effect itself fails. The message names the action, and the first row also expects the text of
// the thrown exception.
TEST(BadBundles, PluginsThatThrowOrFailOutsideTheSupportLayer) {
    struct Case {
        std::string id;
        std::string text;
    };
    const Case cases[] = {
        {"com.korvanta.broken.throws", "threw an exception in OfxActionDescribe: describe exploded"},
        {"com.korvanta.broken.loadthrows", "threw an exception in OfxActionLoad"},
        {"com.korvanta.broken.loadfails", "failed in OfxActionLoad: kOfxStatErrFatal"},
        {"com.korvanta.broken.nocontext", "declares no context"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Host host;
        expect_error([&] { host.load(kBroken / "BrokenPlugins.ofx.bundle", c.id); }, ErrorKind::Plugin, c.text);
    }
}

TEST(BadBundles, TextsThatAreNoUtf8StillDump) {
    Host host;
    const auto& plugin = host.load(kBroken / "BrokenPlugins.ofx.bundle", "com.korvanta.broken.latin1");
    // The bytes ef bf bd are U+FFFD, the replacement character, in UTF-8: the dump must hold one
    // where the label could not be decoded. The n ends the last escape because it is no hex digit;
    // a letter from a to f there would be read as part of it.
    EXPECT_NE(plugin.describe_json().find("\"Gr\xef\xbf\xbdn\""), std::string::npos);
}

TEST(BadBundles, SearchPathFindsThePluginPastBrokenBundles) {
    const auto folder = fs::path(kBundle).parent_path().string();
    // The broken bundles come first, so the search has to get past them to reach the good one.
    // With the two folders swapped it could succeed without meeting them.
    setenv("OFX_PLUGIN_PATH", (kBroken.string() + ":" + folder).c_str(), 1);
    Host host;
    EXPECT_EQ(host.load_from_search_path(kId).id(), kId);
    expect_error([&] { host.load_from_search_path("com.korvanta.none"); }, ErrorKind::Bundle, "no image effect");
    unsetenv("OFX_PLUGIN_PATH");
}

// The test plug-in fails on request in the action named by KORVANTA_TEST_PLUGIN_FAIL.
class FailingPlugin : public ::testing::Test {
protected:
    // Settings have the form "action:failure". The new value overwrites the old, so one setting is
    // in force at a time, and it also counts when changed after the plug-in has been loaded.
    void fail_in(const std::string& setting) { setenv("KORVANTA_TEST_PLUGIN_FAIL", setting.c_str(), 1); }
    // Runs even when the test body ends early, so a setting cannot leak into later tests.
    void TearDown() override { unsetenv("KORVANTA_TEST_PLUGIN_FAIL"); }
};

TEST_F(FailingPlugin, LoadDescribeAndCreateFailuresAreReported) {
    struct Case {
        const char* setting;
        const char* text;
    };
    const Case cases[] = {
        {"load:runtimeError", "failed in OfxActionLoad"},
        {"describe:unknownException", "failed in OfxActionDescribe"},
        {"describeInContext:outOfMemory", "failed in OfxImageEffectActionDescribeInContext: kOfxStatErrMemory"},
        {"createInstance:suiteValue", "failed in OfxActionCreateInstance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // Set before the host loads anything, since the first rows must already fail during
        // loading and describing.
        fail_in(c.setting);
        Host host;
        expect_error(
            [&] {
                // Both calls belong inside the body because the rows fail at different stages: the
                // createInstance row gets through load and fails in the second call.
                auto& plugin = host.load(kBundle, kId);
                plugin.create_instance();
            },
            ErrorKind::Plugin, c.text);
    }
}

TEST_F(FailingPlugin, RenderAndChangeFailuresAreReportedAndTheInstanceLivesOn) {
    Host host;
    auto instance = host.load(kBundle, kId).create_instance();
    FloatImage source(4, 4), output(4, 4);
    RenderRequest request;
    request.images["Source"] = source.view();
    request.images["Output"] = output.view();

    fail_in("render:runtimeError");
    // The request leaves its time at the default, hence frame 0 in the message.
    expect_error([&] { instance->render(request); }, ErrorKind::Render, "failed to render frame 0");
    // Replaces the render setting, so the edit below fails in its own action.
    fail_in("changedParam:runtimeError");
    expect_error([&] { instance->user_edit("gain", 2.0); }, ErrorKind::Plugin, "failed in OfxActionInstanceChanged");
    unsetenv("KORVANTA_TEST_PLUGIN_FAIL");
    // The same instance and the same request must now succeed; an exception here would fail the
    // test.
    instance->render(request);
    // Covers the failed render too: images the plug-in fetched before failing must have been given
    // back.
    EXPECT_EQ(instance->unreleased_images(), 0);
}

// All rows share one instance and one pair of buffers; each spoils a request of its own. Faults of
// an image give ErrorKind::Image, while a clip name or window that does not fit gives
// ErrorKind::Usage.
TEST(BadImages, AreRefusedBeforeThePluginSeesThem) {
    Host host;
    auto instance = host.load(kBundle, kId).create_instance();
    FloatImage source(4, 4), output(4, 4);
    struct Case {
        std::string name;
        std::function<void(RenderRequest&)> spoil;
        ErrorKind kind;
        std::string text;
    };
    // Four RGBA float pixels need 4 * 4 * 4 = 64 bytes, so rows of 8 are too short. 1L << 31 is
    // 2147483648, one more than a 32-bit int holds. The window is 5 wide on images of width 4.
    const std::vector<Case> cases = {
        {"RGB source", [](RenderRequest& r) { r.images["Source"].components = "OfxImageComponentRGB"; },
         ErrorKind::Image, "clip Source does not take OfxImageComponentRGB images (it takes: OfxImageComponentRGBA)"},
        {"8-bit output", [](RenderRequest& r) { r.images["Output"].depth = "OfxBitDepthByte"; }, ErrorKind::Image,
         "does not take OfxBitDepthByte images (it takes: OfxBitDepthFloat)"},
        {"short rows", [](RenderRequest& r) { r.images["Source"].row_bytes = 8; }, ErrorKind::Image,
         "rows of 8 bytes cannot hold 4 pixels (64 bytes)"},
        {"rows past an int", [](RenderRequest& r) { r.images["Source"].row_bytes = 1L << 31; }, ErrorKind::Image,
         "rows of 2147483648 bytes are more than an OpenFX image can describe"},
        {"no pixels", [](RenderRequest& r) { r.images["Source"].data = nullptr; }, ErrorKind::Image, "no pixels"},
        {"unknown depth", [](RenderRequest& r) { r.images["Source"].depth = "OfxBitDepthWide"; }, ErrorKind::Image,
         "unknown pixel depth"},
        {"no source", [](RenderRequest& r) { r.images.erase("Source"); }, ErrorKind::Image, "no image for clip Source"},
        {"unknown clip", [](RenderRequest& r) { r.images["Matte"] = r.images["Source"]; }, ErrorKind::Usage,
         "has no clip Matte (it has: Source, Output)"},
        {"window outside", [](RenderRequest& r) { r.window = Rect{0, 0, 5, 4}; }, ErrorKind::Usage,
         "render window lies outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each row, because spoil changes the request in place and the changes would
        // otherwise pile up.
        RenderRequest request;
        request.images["Source"] = source.view();
        request.images["Output"] = output.view();
        c.spoil(request);
        expect_error([&] { instance->render(request); }, c.kind, c.text);
    }
}

TEST(BadImages, NegativeOrMisalignedSizesAreRefusedBeforeAnyAllocation) {
    const struct {
        // Padding -4 is a multiple of a float's size but negative; 3 is positive but would
        // misalign the next row. For -1 by -1 the product is positive, so each side has to be
        // checked by itself.
        int width, height, padding;
    } cases[] = {{-1, 4, 0}, {4, -1, 0}, {4, 4, -4}, {4, 4, 3}, {-1, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_THROW(FloatImage(c.width, c.height, c.padding), std::invalid_argument)
            << c.width << "x" << c.height << " padding " << c.padding;
    }
    // Zero is the lower limit and is accepted: an empty image with empty rows.
    EXPECT_EQ(FloatImage(0, 0).row_bytes(), 0);
}

TEST(BadImages, AnUnsupportedOutputReachesThePluginWhenAllowed) {
    Host host;
    InstanceOptions options;
    // Lifts the host's own check, the one that refuses such images in the table test above, so the
    // error now arises in the render action and has the Render kind.
    options.allow_unsupported_layouts = true;
    auto instance = host.load(kBundle, kId).create_instance("", options);
    FloatImage source(4, 4), output(4, 4);
    RenderRequest request;
    request.images["Source"] = source.view();
    request.images["Output"] = output.view();
    request.images["Output"].components = "OfxImageComponentRGB";
    // The plug-in itself refuses it.
    expect_error([&] { instance->render(request); }, ErrorKind::Render, "kOfxStatErrUnsupported");
}

TEST(BadRequests, UnknownParametersAndValuesNameWhatIsValid) {
    Host host;
    auto instance = host.load(kBundle, kId).create_instance();
    // The name is misspelt on purpose. The expected text stops after "gain," so parameters can be
    // added behind it without touching this test.
    expect_error([&] { instance->user_edit("gian", 2.0); }, ErrorKind::Usage, "has no parameter gian (it has: gain,");
    expect_error([&] { instance->user_edit("gain", std::string("x")); }, ErrorKind::Usage, "takes a number");
    // The reverse of the line above: no value is right for this parameter, not even a plain
    // integer.
    expect_error([&] { instance->user_edit("sendMessage", 1); }, ErrorKind::Usage, "takes no value");
    expect_error([&] { instance->press("gain"); }, ErrorKind::Usage, "is not a push button");
}

}  // namespace
}  // namespace korvanta::ofxhost
