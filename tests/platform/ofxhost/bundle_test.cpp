// The host driving the test plug-in's real bundle through dlopen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "korvanta/ofxhost/host.h"

namespace korvanta::ofxhost {
namespace {

// The path comes from a macro that the build has to define as a string literal.
constexpr const char* kBundle = KORVANTA_OFX_TEST_BUNDLE;
constexpr const char* kId = "com.korvanta.test.gain";
constexpr const char* kFilter = "OfxImageEffectContextFilter";

// Loads the bundle into a Host of its own for each test, as GoogleTest builds a new fixture object
// every time. Derived fixtures pass other options; the default argument serves the tests that use
// this one directly.
class TestBundle : public ::testing::Test {
protected:
    explicit TestBundle(HostOptions options = {}) : host(std::move(options)), plugin(host.load(kBundle, kId)) {}
    // Must stay declared before plugin: members are initialised in declaration order, and plugin
    // is bound to what host.load returns.
    Host host;
    Plugin& plugin;
};

// A frame whose rows carry padding that the plug-in must step over; the padding holds
// a sentinel so that a write past a row's pixels shows.
struct PaddedFrame {
    // Negative, so it cannot be mistaken for a pixel that fill() made or for one scaled by the
    // positive gains used here.
    static constexpr float kSentinel = -7.0f;
    PaddedFrame(int w, int h, int padding_bytes) : image(w, h, padding_bytes) {
        for (int y = 0; y < h; ++y) {
            float* row = image.pixel(0, y);
            // The padding is given in bytes and counted here in floats, so it should be a multiple
            // of 4. For w = 5 and 16 bytes, a row has 4 + 20 = 24 floats. The pixels get the
            // sentinel too, which lets a test see which of them a render left alone.
            for (int i = 0; i < padding_bytes / 4 + 4 * w; ++i) {
                row[i] = kSentinel;
            }
        }
    }
    // Writes the pixels and leaves the padding alone. The first channel grows with x and the
    // second with y, so a pixel taken from the wrong column or row gives a different value.
    void fill() {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                float* p = image.pixel(x, y);
                p[0] = 0.1f * x;
                p[1] = 0.05f * y;
                p[2] = 0.25f;
                p[3] = 0.5f;
            }
        }
    }
    // Reads the first float after the row's last pixel. Call it only on a frame made with padding;
    // without it, that position belongs to the next row or lies past the end.
    float padding(int y) const { return image.pixel(image.width(), y)[0]; }
    FloatImage image;
};

// The request holds views of the two frames, not copies, so both must outlive the render.
RenderRequest request(PaddedFrame& source, PaddedFrame& output, double time = 0.0) {
    RenderRequest r;
    r.time = time;
    r.images["Source"] = source.image.view();
    r.images["Output"] = output.image.view();
    return r;
}

TEST_F(TestBundle, DescribeCaptureMatchesTheGoldenDump) {
    const auto actual = plugin.describe_json();
    const std::string golden_path = "golden/test_gain_describe.json";
    // Setting the variable, to any value, rewrites the file first, and the comparison below then
    // reads back what was just written. The temporary stream is closed at the end of its
    // statement, before the file is opened again.
    if (std::getenv("KORVANTA_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden_path) << actual << '\n';
    }
    std::ifstream file(golden_path);
    ASSERT_TRUE(file) << "missing " << golden_path;
    std::stringstream golden;
    golden << file.rdbuf();
    // Both sides are parsed, so white space does not count, but the ordered type keeps the order
    // of keys significant.
    EXPECT_EQ(nlohmann::ordered_json::parse(actual), nlohmann::ordered_json::parse(golden.str()))
        << "describe capture differs from " << golden_path << "; actual:\n"
        << actual;
}

TEST_F(TestBundle, DescribeInEachContextKeepsDefinitionOrder) {
    EXPECT_EQ(plugin.contexts(), (std::vector<std::string>{kFilter, "OfxImageEffectContextGeneral"}));
    const auto& filter = plugin.context(kFilter);
    ASSERT_EQ(filter.clips().size(), 2u);
    EXPECT_EQ(filter.clips()[0]->name(), "Source");
    EXPECT_EQ(filter.clips()[1]->name(), "Output");
    const auto* page = filter.params().find("main_page");
    ASSERT_NE(page, nullptr);
    const auto children = page->properties().get_strings("OfxParamPropPageChild");
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.front(), "gain");
    EXPECT_EQ(std::count(children.begin(), children.end(), "dragging"), 0);  // hidden, not on the page
    EXPECT_EQ(plugin.descriptor().properties().get_string("OfxImageEffectPropCudaRenderSupported"), "true");
    // Asking for a context that the plug-in did not describe throws instead of returning an empty
    // one.
    EXPECT_THROW(plugin.context("OfxImageEffectContextTransition"), HostError);
}

TEST_F(TestBundle, KeyframesInterpolateAndTheCurrentValueIsTakenAtTheCurrentTime) {
    auto instance = plugin.create_instance();
    instance->user_edit("gain", 2.0, 0.0);
    instance->user_edit("gain", 4.0, 10.0);
    EXPECT_EQ(instance->param("gain").num_keys(), 2);
    // Halfway between the keys 2 at time 0 and 4 at time 10.
    EXPECT_EQ(instance->value_at("gain", 5.0), Value(3.0));
    instance->set_time(10.0);
    EXPECT_EQ(instance->value("gain"), Value(4.0));

    // The plug-in reads the gain at the render's time.
    PaddedFrame source(3, 2, 0), output(3, 2, 0);
    source.fill();
    // The instance stands at time 10, where the gain is 4, but the request says 5. The factor 3
    // checked below therefore shows that the render's time was used.
    instance->render(request(source, output, 5.0));
    EXPECT_FLOAT_EQ(output.image.pixel(2, 1)[0], 3.0f * source.image.pixel(2, 1)[0]);
}

TEST_F(TestBundle, UneditedParametersFollowDefaultsTheInstanceSets) {
    auto instance = plugin.create_instance();
    // The instance appends the presets and makes "soft" (strength 0.25) the default.
    EXPECT_EQ(instance->value("preset"), Value(std::string("soft")));
    EXPECT_EQ(instance->value("strength"), Value(0.25));
    // A changed default shows in the value without counting as an edit of the parameter.
    EXPECT_FALSE(instance->param("strength").is_set());
    // A string choice that never gets options reads "".
    EXPECT_EQ(instance->value("look"), Value(std::string()));
}

TEST_F(TestBundle, PluginEditsSendNestedInstanceChangedActions) {
    auto instance = plugin.create_instance();
    // Drops whatever creating the instance recorded, so that the list below starts with the edit.
    instance->clear_changes();
    instance->user_edit("preset", std::string("strong"));
    EXPECT_EQ(instance->value("strength"), Value(0.75));
    // The last field is the nesting depth: the plug-in sets strength while it is still handling
    // the change of preset, so that event is one level down.
    EXPECT_EQ(instance->changes(), (std::vector<ChangeEvent>{{"preset", "OfxChangeUserEdited", 0},
                                                             {"strength", "OfxChangePluginEdited", 1}}));
    // A plug-in edit of the preset (reason not a user edit) is not answered by the plug-in.
    instance->clear_changes();
    // Sends the action without an edit. The single entry is this notification itself; a reply from
    // the plug-in would have added a second one.
    instance->notify_changed("preset", "OfxChangePluginEdited", 0.0);
    EXPECT_EQ(instance->changes().size(), 1u);
}

TEST_F(TestBundle, EditBlocksAreRecordedAroundThePluginsChanges) {
    auto instance = plugin.create_instance();
    instance->user_edit("gain", 3.0);
    // The edit of the gain above is only there to give the button something to reset, so its
    // events are cleared.
    instance->clear_edit_log();
    instance->press("resetGain");
    // The set has to fall between begin and end. The end event carries no name.
    EXPECT_EQ(instance->edit_log(), (std::vector<EditEvent>{{EditEvent::Kind::Begin, "resetGain"},
                                                            {EditEvent::Kind::Set, "gain"},
                                                            {EditEvent::Kind::End, ""}}));
    EXPECT_EQ(instance->value("gain"), Value(1.0));
}

TEST_F(TestBundle, RenderHonoursRowBytesAndTheRenderWindow) {
    auto instance = plugin.create_instance();
    instance->user_edit("gain", 2.0);
    // The two paddings differ, giving rows of 96 and 112 bytes, so using one image's stride for
    // the other would shift the rows.
    PaddedFrame source(5, 4, 16), output(5, 4, 32);
    source.fill();
    auto r = request(source, output);
    // The far edges are exclusive: columns 1 to 3 and rows 1 to 2 are rendered, six pixels in all.
    r.window = Rect{1, 1, 4, 3};
    instance->render(r);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            const float* in = source.image.pixel(x, y);
            const float* out = output.image.pixel(x, y);
            if (inside) {
                EXPECT_FLOAT_EQ(out[0], 2.0f * in[0]) << x << "," << y;
                EXPECT_FLOAT_EQ(out[1], 2.0f * in[1]) << x << "," << y;
                // The fourth channel passes through without the gain.
                EXPECT_FLOAT_EQ(out[3], in[3]) << x << "," << y;
            } else {
                // Still the sentinel from the constructor, so nothing was written outside the
                // window.
                EXPECT_EQ(out[0], PaddedFrame::kSentinel) << x << "," << y;
            }
        }
        EXPECT_EQ(output.padding(y), PaddedFrame::kSentinel);
    }
    // What the plug-in fetched during the render it must also have given back.
    EXPECT_EQ(instance->unreleased_images(), 0);
}

TEST_F(TestBundle, RenderHonoursNegativeRowBytes) {
    // Rows stored top-down: the image's first row (y = 0) is the last in memory.
    auto instance = plugin.create_instance();
    instance->user_edit("gain", 3.0);
    PaddedFrame source(4, 3, 0), output(4, 3, 16);
    source.fill();
    // Points the view at the last row in memory and negates the stride, so that y = 0 is memory
    // row 2 of 3 and each step up in y goes back one row. Both images are flipped alike, so the
    // loop below can compare them at the same memory position.
    auto flipped = [](PaddedFrame& f) {
        auto v = f.image.view();
        v.data = f.image.pixel(0, f.image.height() - 1);
        v.row_bytes = -v.row_bytes;
        return v;
    };
    RenderRequest r;
    r.images["Source"] = flipped(source);
    r.images["Output"] = flipped(output);
    instance->render(r);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_FLOAT_EQ(output.image.pixel(x, y)[1], 3.0f * source.image.pixel(x, y)[1]) << x << "," << y;
        }
        EXPECT_EQ(output.padding(y), PaddedFrame::kSentinel);
    }
}

TEST_F(TestBundle, OmittedParametersAreAbsentFromTheInstance) {
    InstanceOptions options;
    options.omit_params = {"look"};
    auto instance = plugin.create_instance(kFilter, options);
    EXPECT_FALSE(instance->has_param("look"));
    EXPECT_TRUE(instance->has_param("gain"));
    // This plug-in needs its gain: without it, creating the instance fails cleanly.
    options.omit_params = {"gain"};
    // The instance cannot be created at all, so the failure arrives as an exception from
    // create_instance and not later at a render.
    EXPECT_THROW(plugin.create_instance(kFilter, options), HostError);
}

TEST_F(TestBundle, MessagesReachTheHostVerbatim) {
    auto instance = plugin.create_instance();
    // The percent signs would be changed or consumed if the text were used as a format string
    // anywhere on its way to the host.
    const std::string note = "100% done %s %n";
    instance->user_edit("note", note);
    instance->press("sendMessage");
    const auto messages = instance->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, "OfxMessageWarning");
    EXPECT_EQ(messages[0].text, note);
}

TEST_F(TestBundle, OverlayPenDragsTheCentreInEditBlocks) {
    InstanceOptions options;
    // With this size the pen position maps to -1..1 on each axis: (50, 25) is the centre (0, 0),
    // and (0, 0) is the corner (-1, -1).
    options.project_width = 100;
    options.project_height = 50;
    auto instance = plugin.create_instance(kFilter, options);
    auto& overlay = instance->overlay();
    instance->clear_edit_log();
    // True means that the overlay has taken the event.
    EXPECT_TRUE(overlay.pen_down(50, 25));
    EXPECT_EQ(instance->value("center"), Value(std::vector<double>{0, 0}));
    EXPECT_EQ(instance->value("dragging"), Value(1));
    EXPECT_TRUE(overlay.pen_motion(0, 0));
    EXPECT_EQ(instance->value("center"), Value(std::vector<double>{-1, -1}));
    // The release is far from the last motion and would map to (1, 1) if it moved the centre.
    EXPECT_TRUE(overlay.pen_up(100, 50));
    EXPECT_EQ(instance->value("center"), Value(std::vector<double>{-1, -1}));  // the last dragged position
    EXPECT_EQ(instance->value("dragging"), Value(0));
    using K = EditEvent::Kind;
    // Every set lies inside a block of its own or a shared one. The first block marks the start of
    // the drag; the last one sets both the flag and the centre, so the end of the drag is a single
    // edit.
    EXPECT_EQ(instance->edit_log(),
              (std::vector<EditEvent>{{K::Begin, "centerDrag"}, {K::Set, "dragging"}, {K::End, ""},
                                      {K::Begin, "center"}, {K::Set, "center"}, {K::End, ""},
                                      {K::Begin, "center"}, {K::Set, "center"}, {K::End, ""},
                                      {K::Begin, "center"}, {K::Set, "dragging"}, {K::Set, "center"}, {K::End, ""}}));
    EXPECT_EQ(overlay.redraw_requests(), 0);
    overlay.lose_focus();
    // The drag itself asked for no redraw; losing the focus asks for one.
    EXPECT_EQ(overlay.redraw_requests(), 1);
    EXPECT_TRUE(overlay.pen_motion(10, 10));  // not dragging: handled, nothing moves
    EXPECT_EQ(instance->value("center"), Value(std::vector<double>{-1, -1}));
}

class HostWithOverlayHandles : public TestBundle {
protected:
    HostWithOverlayHandles() : TestBundle(HostOptions{.host_overlay_handles = true}) {}
};

// On a host that draws its own handles, the overlay must decline the events and leave the centre
// at its default.
TEST_F(HostWithOverlayHandles, PenEventsAreLeftToTheHost) {
    auto instance = plugin.create_instance();
    auto& overlay = instance->overlay();
    EXPECT_FALSE(overlay.pen_down(10, 10));
    EXPECT_FALSE(overlay.pen_up(10, 10));
    EXPECT_EQ(instance->value("center"), Value(std::vector<double>{0, 0}));
}

class CudaHost : public TestBundle {
protected:
    CudaHost() : TestBundle(HostOptions{.cuda = true}) {}
};

TEST_F(CudaHost, RendersFromDeviceMemoryOnTheHostsStream) {
    auto instance = plugin.create_instance();
    instance->user_edit("gain", 2.0);
    PaddedFrame source(5, 3, 16), output(5, 3, 48);
    source.fill();
    auto r = request(source, output);
    r.cuda = true;
    instance->render(r);
    const void* stream = instance->cuda_stream();
    // Without this check the comparison after the second render would also pass with two null
    // streams.
    ASSERT_NE(stream, nullptr);
    // Rendering the same request again is harmless to the pixel checks, since the source is
    // unchanged and the output is just overwritten with the same values.
    instance->render(r);
    EXPECT_EQ(instance->cuda_stream(), stream);  // the instance's stream serves every render
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_FLOAT_EQ(output.image.pixel(x, y)[1], 2.0f * source.image.pixel(x, y)[1]) << x << "," << y;
            EXPECT_FLOAT_EQ(output.image.pixel(x, y)[3], source.image.pixel(x, y)[3]) << x << "," << y;
        }
        // The copy back from the device must skip the output's padding too, although source and
        // output have different strides, 96 and 128 bytes.
        EXPECT_EQ(output.padding(y), PaddedFrame::kSentinel);
    }
    EXPECT_TRUE(instance->messages().empty());
}

TEST_F(CudaHost, ImagesThatAreWindowsOfLargerOnesStayInsideThem) {
    auto instance = plugin.create_instance();
    instance->user_edit("gain", 2.0);
    // Runs the same windows through both paths, with new frames each time so that one pass cannot
    // hide a failure of the other.
    for (const bool cuda : {false, true}) {
        SCOPED_TRACE(cuda ? "CUDA" : "host memory");
        PaddedFrame source(8, 4, 0), output(8, 4, 0);
        source.fill();
        // The top-right quarter: its last row ends where the larger image's memory ends.
        auto window = [](PaddedFrame& frame) {
            ImageView view = frame.image.view();
            // The data pointer addresses the corner of bounds, here pixel (4, 2), not the larger
            // image's origin. The stride remains that of the larger image, 128 bytes for rows of
            // 64. The window starts at byte 320, so two full strides would end at 576, beyond the
            // 512 bytes of the frame, while its last row ends exactly at 512.
            view.data = frame.image.pixel(4, 2);
            view.bounds = {4, 2, 8, 4};
            return view;
        };
        RenderRequest r;
        r.images["Source"] = window(source);
        r.images["Output"] = window(output);
        r.cuda = cuda;
        instance->render(r);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 4 && y >= 2;
                // The third channel is 0.25 in the whole source, so inside the window 0.5 is
                // expected.
                EXPECT_FLOAT_EQ(output.image.pixel(x, y)[2], inside ? 2.0f * source.image.pixel(x, y)[2] : PaddedFrame::kSentinel)
                    << x << "," << y;
            }
        }
    }
}

TEST_F(TestBundle, CudaRendersNeedACudaHost) {
    auto instance = plugin.create_instance();
    PaddedFrame source(2, 2, 0), output(2, 2, 0);
    // The frames stay unfilled, as the render is expected to throw.
    auto r = request(source, output);
    r.cuda = true;
    EXPECT_THROW(instance->render(r), HostError);
}

TEST_F(TestBundle, InstancesRenderAtOnceOnTheirOwnThreads) {
    auto a = plugin.create_instance();
    auto b = plugin.create_instance();
    a->user_edit("gain", 2.0);
    b->user_edit("gain", 3.0);
    // Renders 20 frames with one instance and reports through ok, which the main thread reads only
    // after the join. Each pass makes its own frames, so the threads share the plug-in but no
    // pixels.
    auto work = [](Instance& instance, float gain, bool& ok) {
        ok = true;
        for (int i = 0; i < 20; ++i) {
            PaddedFrame source(16, 8, 0), output(16, 8, 0);
            source.fill();
            instance.render(request(source, output, i));
            // Checks the last pixel, whose first channel is about 1.5: one thread expects 3 and
            // the other 4.5, so a gain leaking from one instance to the other would show.
            ok = ok && output.image.pixel(15, 7)[0] == gain * source.image.pixel(15, 7)[0];
        }
    };
    bool ok_a = false, ok_b = false;
    // std::thread copies its arguments, so std::ref is needed for the thread to use this instance
    // and this flag.
    std::thread ta(work, std::ref(*a), 2.0f, std::ref(ok_a));
    std::thread tb(work, std::ref(*b), 3.0f, std::ref(ok_b));
    ta.join();
    tb.join();
    EXPECT_TRUE(ok_a);
    EXPECT_TRUE(ok_b);
}

}  // namespace
}  // namespace korvanta::ofxhost
