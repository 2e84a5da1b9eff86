// The host as a render pipeline, driven by a plug-in that answers every render action: image
// depths and clip preferences, normalised coordinates, region of definition and of interest,
// identities, and the progress, time-line and parametric-parameter suites.

#include <gtest/gtest.h>
#include <ofxParametricParam.h>

#include <algorithm>
#include <cstring>

#include "korvanta/ofxhost/host.h"

namespace korvanta::ofxhost {
namespace {

// Sends small images through a plug-in that logs what it is told in each action, then checks both
// the pixels and the log. The fixture loads the plug-in, makes instances on an 8 by 6 project and
// builds requests from a source and an output image. The helpers fill, pattern and at write and
// read pixels as fractions, so one expectation serves byte and half images. Log lines gather in
// the instance's messages, so a test that renders twice clears them before it reads the second
// answer. The last test calls the parametric suite directly.
constexpr const char* kLayouts = KORVANTA_OFXHOST_BROKEN_DIR "/KorvantaTestLayouts.ofx.bundle";
constexpr const char* kByte = "OfxBitDepthByte";
constexpr const char* kHalf = "OfxBitDepthHalf";

// Channel c of pixel (x, y), as a fraction; exactly representable in bytes and halves.
float pattern(int x, int y, int c) { return static_cast<float>((x * 16 + y * 4 + c) % 256) / 255.0f; }

// Takes RGBA images in bytes or halves only: any depth other than byte is written as half, so a
// float image must not be passed.
void fill(HostImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < 4; ++c) {
                const float v = pattern(x, y, c);
                if (image.depth() == kByte) {
                    // Adding 0.5 rounds to the nearest byte; a plain cast would cut a product just
                    // below a whole number down by one. Pixel (5, 3), channel 0, is (80 + 12) /
                    // 255 and is stored as 92.
                    static_cast<unsigned char*>(image.row(y))[4 * x + c] = static_cast<unsigned char>(v * 255.0f + 0.5f);
                } else {
                    static_cast<_Float16*>(image.row(y))[4 * x + c] = static_cast<_Float16>(v);
                }
            }
        }
    }
}

// The inverse of fill, with the same limit to bytes and halves.
float at(const HostImage& image, int x, int y, int c) {
    if (image.depth() == kByte) {
        return static_cast<const unsigned char*>(image.row(y))[4 * x + c] / 255.0f;
    }
    return static_cast<float>(static_cast<const _Float16*>(image.row(y))[4 * x + c]);
}

// The values of the plug-in's log lines "<topic>: <values>" posted since the last clear.
std::vector<std::string> logged(const Instance& instance, const std::string& topic) {
    std::vector<std::string> out;
    for (const auto& m : instance.messages()) {
        // The colon and space are part of the match, so a topic does not pick up the lines of a
        // longer topic that starts with the same words.
        if (m.text.starts_with(topic + ": ")) {
            // The 2 skips the colon and the space: "width: 0.1" yields "0.1".
            out.push_back(m.text.substr(topic.size() + 2));
        }
    }
    return out;
}

class Layouts : public ::testing::Test {
protected:
    Layouts() : plugin(host.load(kLayouts)) {}
    // Overrides the project size in whatever options are given, so it matches the 8 by 6 images
    // used throughout. Expected coordinates and normalised values depend on these two numbers.
    std::unique_ptr<Instance> make(InstanceOptions options = {}) {
        options.project_width = 8;
        options.project_height = 6;
        return plugin.create_instance({}, std::move(options));
    }
    static RenderRequest request(HostImage& source, HostImage& output) {
        RenderRequest r;
        r.images["Source"] = source.view();
        r.images["Output"] = output.view();
        return r;
    }
    Host host;
    // Bound to what host.load returns, so host has to stay declared above it.
    Plugin& plugin;
};

TEST_F(Layouts, APropertyTheStandardDoesNotDefineIsRefusedOnTheDescriptor) {
    bool seen = false;
    for (const auto& m : host.messages()) {
        // The line is looked for in the host's messages, since describing happens before an
        // instance exists.
        seen = seen || m.text == "undefined property: kOfxStatErrUnknown";
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(plugin.descriptor().properties().has("OfxImageEffectPropKorvantaUndefined"));
}

TEST_F(Layouts, ByteAndHalfImagesRenderThroughAPlugInThatTakesOnlyThose) {
    for (const char* depth : {kByte, kHalf}) {
        SCOPED_TRACE(depth);
        auto instance = make();
        HostImage source(8, 6, depth), output(8, 6, depth);
        fill(source);
        instance->render(request(source, output));
        for (int c = 0; c < 4; ++c) {
            const float v = pattern(5, 3, c);
            // Colour is inverted and alpha copied: 92/255 in channel 0 becomes 163/255. The
            // tolerance of 0.001 allows for the rounding of halves, yet is less than one byte
            // step, about 0.004.
            EXPECT_NEAR(at(output, 5, 3, c), c < 3 ? 1.0f - v : v, 1e-3f);
        }
        // Exactly one line, with the same depth named twice: without an edit to outputDepth the
        // output follows the source.
        EXPECT_EQ(logged(*instance, "depths"), (std::vector<std::string>{std::string(depth) + " " + depth}));
    }
    // Float images are not among the depths the plug-in takes.
    auto instance = make();
    HostImage source(8, 6), output(8, 6);
    try {
        instance->render(request(source, output));
        ADD_FAILURE() << "a float image reached a byte and half plug-in";
    } catch (const HostError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Image);
        EXPECT_NE(std::string(e.what()).find("OfxBitDepthByte, OfxBitDepthHalf"), std::string::npos) << e.what();
    }
}

TEST_F(Layouts, ClipPreferencesGiveEachClipItsDepthAndImagesMustHaveIt) {
    auto instance = make();
    EXPECT_EQ(instance->clip_preferences({{"Source", {kByte, "OfxImageComponentRGBA"}}}).at("Output").depth, kByte);
    // The plug-in asks for half output from a byte source.
    instance->user_edit("outputDepth", 2);
    const auto layouts = instance->clip_preferences({{"Source", {kByte, "OfxImageComponentRGBA"}}});
    EXPECT_EQ(layouts.at("Source").depth, kByte);
    EXPECT_EQ(layouts.at("Output").depth, kHalf);
    // The answer must also reach the clip's own property, where a plug-in reads it.
    EXPECT_EQ(instance->clip("Output").properties().get_string("OfxImageEffectPropPixelDepth"), kHalf);
    // A float source is mapped to the deepest depth the plug-in takes.
    EXPECT_EQ(instance->clip_preferences({{"Source", {}}}).at("Source").depth, kHalf);

    HostImage source(8, 6, kByte), output(8, 6, kHalf);
    fill(source);
    // The query just before was for a float source and gave half, yet this byte source must be
    // accepted: a render may not depend on the answer to an earlier query.
    instance->render(request(source, output));
    EXPECT_NEAR(at(output, 2, 1, 0), 1.0f - pattern(2, 1, 0), 1e-3f);

    // The output depth is still set to half, so a byte output no longer fits, although the plug-in
    // can handle bytes in general.
    HostImage byte_output(8, 6, kByte);
    try {
        instance->render(request(source, byte_output));
        ADD_FAILURE() << "an output of the wrong depth was taken";
    } catch (const HostError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Image);
        EXPECT_NE(std::string(e.what()).find("takes OfxBitDepthHalf"), std::string::npos) << e.what();
    }
}

TEST_F(Layouts, NormalisedDefaultsAndValuesAreCanonicalToTheHost) {
    auto instance = make();
    // "position" (an absolute position) has a normalised default; "width" is of the older
    // normalised type, whose values the plug-in sees normalised.
    EXPECT_EQ(instance->value("position"), Value(std::vector<double>{4.0, 1.5}));
    // The host keeps 0.1 * 8 = 0.8, while the plug-in is shown 0.1 again in the log below.
    EXPECT_EQ(instance->value("width"), Value(0.8));
    HostImage source(8, 6, kByte), output(8, 6, kByte);
    instance->render(request(source, output));
    EXPECT_EQ(logged(*instance, "position"), (std::vector<std::string>{"4 1.5"}));
    EXPECT_EQ(logged(*instance, "width"), (std::vector<std::string>{"0.1"}));

    instance->clear_messages();
    instance->user_edit("width", 4.0);
    instance->render(request(source, output));
    // The edit is in the host's coordinates, so the plug-in sees 4 / 8 = 0.5.
    EXPECT_EQ(logged(*instance, "width"), (std::vector<std::string>{"0.5"}));
}

TEST_F(Layouts, TheRegionOfDefinitionBoundsTheRenderAndTilesGetTheirRegionOfInterest) {
    auto instance = make();
    instance->user_edit("margin", 1);
    HostImage source(8, 6, kByte), output(8, 6, kByte);
    fill(source);
    // Fills all six rows with a value other than zero, so the zeros checked below can only come
    // from the render.
    std::memset(output.row(0), 0x7f, static_cast<size_t>(output.row_bytes()) * 6);
    instance->render(request(source, output));
    EXPECT_EQ(at(output, 0, 3, 0), 0.0f);  // outside the region of definition: cleared
    EXPECT_EQ(at(output, 7, 5, 3), 0.0f);
    EXPECT_NEAR(at(output, 1, 1, 0), 1.0f - pattern(1, 1, 0), 1e-3f);
    // The margin leaves the region 1 1 7 5; the one pixel the plug-in reads around it brings the
    // source back to its full 0 0 8 6.
    EXPECT_EQ(logged(*instance, "source bounds"), (std::vector<std::string>{"0 0 8 6"}));

    // The plug-in reads one pixel around the window; the host hands it no more.
    instance->clear_messages();
    RenderRequest r = request(source, output);
    r.window = Rect{3, 2, 5, 4};
    instance->render(r);
    // The window 3 2 5 4 grown by one pixel on each side.
    EXPECT_EQ(logged(*instance, "source bounds"), (std::vector<std::string>{"2 1 6 5"}));
    // Only the pixels handed over shrink with the window; the region of definition still describes
    // the whole source.
    EXPECT_EQ(logged(*instance, "source region of definition"), (std::vector<std::string>{"0 0 8 6"}));
}

TEST_F(Layouts, ATemporalPlugInIsAskedForTheFramesItNeedsAndGetsNoOther) {
    auto instance = make();
    HostImage source(8, 6, kByte), output(8, 6, kByte);
    RenderRequest r = request(source, output);
    r.time = 3;
    instance->render(r);
    // The request has one source image, for its own time, so frame 3 is the only one the plug-in
    // may count on.
    EXPECT_EQ(logged(*instance, "frames needed"), (std::vector<std::string>{"3"}));
    // Asking for another frame must fail openly instead of returning the image of frame 3.
    EXPECT_EQ(logged(*instance, "next frame"), (std::vector<std::string>{"kOfxStatFailed"}));
}

TEST_F(Layouts, AnIdentityCopiesItsClipAndSkipsTheRender) {
    auto instance = make();
    // With inversion off the output equals the source, which the plug-in reports as an identity.
    instance->user_edit("invert", 0);
    HostImage source(8, 6, kByte), output(8, 6, kByte);
    fill(source);
    instance->render(request(source, output));
    // A render logs its depths, as the tests above show, so no such line means the render action
    // was skipped.
    EXPECT_TRUE(logged(*instance, "depths").empty());
    for (int c = 0; c < 4; ++c) {
        // Compared exactly, without a tolerance, because the bytes are copied and not computed.
        EXPECT_EQ(at(output, 6, 4, c), at(source, 6, 4, c));
    }
}

TEST_F(Layouts, ProgressReachesTheListenerAndTheTimeLineShowsTheInstancesFrames) {
    InstanceOptions options;
    options.first_frame = 10;
    options.last_frame = 20;
    auto instance = make(options);
    instance->set_time(12);
    std::vector<ProgressEvent> events;
    // The listener holds a reference to events, so the instance must not render once events is
    // gone.
    instance->set_progress_listener([&](const ProgressEvent& e) {
        events.push_back(e);
        return true;
    });
    HostImage source(8, 6, kByte), output(8, 6, kByte);
    instance->render(request(source, output));
    // Must be an ASSERT, since the lines below index into events. Six rows give 1 + 6 + 1 = 8
    // events, and events[6] is the update after the last row.
    ASSERT_EQ(events.size(), 8u);  // start, one update per row, end
    EXPECT_EQ(events.front().kind, ProgressEvent::Kind::Start);
    EXPECT_EQ(events.front().label, "Inverting");
    EXPECT_DOUBLE_EQ(events[6].fraction, 1.0);
    EXPECT_EQ(events.back().kind, ProgressEvent::Kind::End);
    // The current time from set_time, then the first and last frame.
    EXPECT_EQ(logged(*instance, "time line"), (std::vector<std::string>{"12 10 20"}));
    // Both ends count: 20 - 10 + 1 = 11.
    EXPECT_EQ(instance->effect().properties().get_double("OfxImageEffectInstancePropEffectDuration"), 11.0);
}

TEST_F(Layouts, ParametricCurvesStartFromTheDescriptorsAndEditThroughTheSuite) {
    const auto& suite =
        *static_cast<const OfxParametricParameterSuiteV1*>(Host::suite(kOfxParametricParameterSuite, 1));
    auto instance = make();
    // The suite takes the parameter's address as its handle, so instance has to outlive these
    // calls.
    auto handle = reinterpret_cast<OfxParamHandle>(&instance->param("curve"));
    double value = 0;
    ASSERT_EQ(suite.parametricParamGetValue(handle, 0, 0.0, 0.25, &value), kOfxStatOK);
    EXPECT_DOUBLE_EQ(value, 0.5);  // linear from (0, 0) to (1, 2)
    ASSERT_EQ(suite.parametricParamAddControlPoint(handle, 0, 0.0, 0.5, 0.0, false), kOfxStatOK);
    int count = 0;
    ASSERT_EQ(suite.parametricParamGetNControlPoints(handle, 0, 0.0, &count), kOfxStatOK);
    EXPECT_EQ(count, 3);
    double key = 0;
    // Points are kept in order of their key: the one added last, at 0.5, sits between the two
    // described ones and has index 1.
    ASSERT_EQ(suite.parametricParamGetNthControlPoint(handle, 0, 0.0, 1, &key, &value), kOfxStatOK);
    EXPECT_EQ(key, 0.5);
    EXPECT_EQ(value, 0.0);
    ASSERT_EQ(suite.parametricParamGetValue(handle, 0, 0.0, 2.0, &value), kOfxStatOK);
    EXPECT_DOUBLE_EQ(value, 2.0);  // beyond the last point
    // There is a single curve, number 0, so curve 1 is out of range, as is point 7 below.
    EXPECT_EQ(suite.parametricParamGetValue(handle, 1, 0.0, 0.5, &value), kOfxStatErrBadIndex);
    EXPECT_EQ(suite.parametricParamDeleteControlPoint(handle, 0, 7), kOfxStatErrBadIndex);
    ASSERT_EQ(suite.parametricParamDeleteAllControlPoints(handle, 0), kOfxStatOK);
    ASSERT_EQ(suite.parametricParamGetValue(handle, 0, 0.0, 0.5, &value), kOfxStatOK);
    // A curve without points is valid and evaluates to 0.
    EXPECT_EQ(value, 0.0);
    // Edits of one instance leave the description and the next instance as they were.
    auto next = make();
    auto next_handle = reinterpret_cast<OfxParamHandle>(&next->param("curve"));
    ASSERT_EQ(suite.parametricParamGetNControlPoints(next_handle, 0, 0.0, &count), kOfxStatOK);
    // The two described points are back, although the first instance has added one and deleted
    // them all.
    EXPECT_EQ(count, 2);
    // A parameter that is not parametric is no handle for the suite.
    EXPECT_EQ(suite.parametricParamGetNControlPoints(reinterpret_cast<OfxParamHandle>(&next->param("margin")), 0,
                                                     0.0, &count),
              kOfxStatErrBadHandle);
}

}  // namespace
}  // namespace korvanta::ofxhost
