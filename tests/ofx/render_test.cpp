// Renders of the shell: the two queue roads, the failures a host sees, image layouts, concurrent
// instances and the host modes the plug-in meets.

#include "support.h"

#include <korvanta/cuda_host/api.h>
#include <korvanta/cuda_host/configure.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace korvanta::ofx::test {
namespace {

// Exact in half floats, so that both precisions keep them.
host::FloatImage source_image(int width, int height, int padding = 0) {
    // The pattern is written through `pixel(x, y)`, so callers get the same picture whatever
    // padding they ask for.
    host::FloatImage image(width, height, padding);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image.pixel(x, y);
            // Red repeats every 64 columns and green every 32 rows. Pixel (70, 40) gets 6/64 =
            // 0.09375 and 8/32 = 0.25. Such fractions need at most six significant bits, and a
            // half float has eleven.
            p[0] = static_cast<float>(x % 64) / 64.0f;
            p[1] = static_cast<float>(y % 32) / 32.0f;
            p[2] = 0.25f;
            p[3] = 1.0f;
        }
    return image;
}

// Keeps the order in which messages arrived. Callers compare the whole list, so a repeated or
// extra message of that type fails a test just as a missing one does.
std::vector<std::string> texts(const std::vector<host::Message>& messages, const std::string& type) {
    std::vector<std::string> out;
    for (const auto& m : messages)
        if (m.type == type) out.push_back(m.text);
    return out;
}

// Every render's queue, as the processor's observer sees it.
struct QueueLog {
    // Static because the observer hook takes a plain function pointer, which carries no object to
    // record into.
    static inline std::vector<std::pair<const void*, bool>> uses;
    static void observe(const void* queue, bool borrowed) { uses.emplace_back(queue, borrowed); }
};

// Tells which device a logged stream belongs to, or -1 if the driver can't name the stream's
// context. `cuCtxGetDevice` answers for the current context, so the stream's own context is pushed
// for the question and popped afterwards, which leaves the calling thread's context as it was.
int device_of(const void* stream) {
    CUcontext context = nullptr;
    CUdevice device = -1;
    if (cuStreamGetCtx(static_cast<CUstream>(const_cast<void*>(stream)), &context) != CUDA_SUCCESS) return -1;
    cuCtxPushCurrent(context);
    cuCtxGetDevice(&device);
    cuCtxPopCurrent(&context);
    return device;
}

TEST(Render, BorrowedQueuesTakeTheDevicesInTurnAndGoBack) {
    cuda_host::Config config = cuda_host::default_config();
    config.devices = {cuda_host::default_device(), cuda_host::default_device()};
    cuda_host::configure(config);
    Loaded loaded(KORVANTA_TEST_BUNDLE);
    loaded.hooks().set_queue_observer(&QueueLog::observe);
    auto instance = loaded.plugin.create_instance();
    auto source = source_image(16, 8);
    // One render finishes before the next begins, so a queue can be handed back between frames and
    // lent again. Overlapping renders would not give a fixed order to compare.
    for (int i = 0; i < 4; ++i) {
        auto output = filled(16, 8, -1.0f);
        render(*instance, source, output);
    }
    // The observer is removed before the checks, since a failing `ASSERT_EQ` leaves the test at
    // once and would otherwise leave the hook installed.
    loaded.hooks().set_queue_observer(nullptr);
    // Fatal on a mismatch, because the checks below index entries 0 to 3.
    ASSERT_EQ(QueueLog::uses.size(), 4u);
    std::vector<int> devices;
    for (const auto& [queue, borrowed] : QueueLog::uses) {
        EXPECT_TRUE(borrowed);
        devices.push_back(device_of(queue));
    }
    EXPECT_EQ(devices, (std::vector<int>{0, 1, 0, 1}));
    // A queue that went back is the first one lent again.
    EXPECT_EQ(QueueLog::uses[0].first, QueueLog::uses[2].first);
    EXPECT_EQ(QueueLog::uses[1].first, QueueLog::uses[3].first);
}

// Sends one source down both roads from the same instance: first with images in host memory, then
// with images on the device and the host's own stream. The log holds the two renders in that
// order, so entry 0 must be borrowed and entry 1 must not.
TEST(Render, ACudaHostsStreamIsUsedAndNeverBorrowed) {
    host::HostOptions options;
    options.cuda = true;
    Loaded loaded(KORVANTA_TEST_BUNDLE, options);
    loaded.hooks().set_queue_observer(&QueueLog::observe);
    auto instance = loaded.plugin.create_instance();
    auto source = source_image(16, 8);
    auto on_host = filled(16, 8, -1.0f);
    auto on_device = filled(16, 8, -1.0f);
    render(*instance, source, on_host);
    render(*instance, source, on_device, true);
    loaded.hooks().set_queue_observer(nullptr);
    ASSERT_EQ(QueueLog::uses.size(), 2u);
    EXPECT_TRUE(QueueLog::uses[0].second);
    // Pointer identity is what proves the work was queued on the host's stream; the flag alone
    // would not say which stream was used.
    EXPECT_EQ(QueueLog::uses[1].first, instance->cuda_stream());
    EXPECT_FALSE(QueueLog::uses[1].second);
    // Compared exactly, not within a tolerance: the road a frame takes must not alter a single
    // value.
    EXPECT_EQ(pixels(on_device), pixels(on_host));
}

class ProductRender : public ::testing::Test {
protected:
    void SetUp() override {
        loaded = std::make_unique<Loaded>(KORVANTA_TEST_BUNDLE);
        instance = loaded->plugin.create_instance();
    }
    // Declared before `instance` on purpose. Members are destroyed in reverse order, so the
    // instance goes while the plug-in it came from is still loaded.
    std::unique_ptr<Loaded> loaded;
    std::unique_ptr<host::Instance> instance;
};

TEST_F(ProductRender, InterfacePreviewWindowsCopyTheSource) {
    for (const auto& [w, h] : {std::pair{200, 180}, std::pair{550, 500}}) {
        auto source = source_image(w, h);
        // The fill of -1 lies outside the source's range of 0 to 1, so an output the render left
        // unwritten can't pass for a copy.
        auto output = filled(w, h, -1.0f);
        render(*instance, source, output);
        EXPECT_EQ(pixels(output), pixels(source)) << w << "x" << h;
    }
    EXPECT_TRUE(instance->messages().empty());
}

TEST_F(ProductRender, AnOutputThatIsNotFloatRgbaFailsWithItsMessage) {
    host::InstanceOptions options;
    options.allow_unsupported_layouts = true;
    // The fixture's instance is destroyed first; plain assignment would create the new one while
    // the old one still existed.
    instance.reset();
    instance = loaded->plugin.create_instance({}, options);
    auto source = source_image(8, 4);
    // 8 x 4 pixels of four one-byte channels make 128 bytes, in rows of 32. The value 7 marks
    // them, so the last check can tell that the failed render wrote nothing.
    std::vector<unsigned char> bytes(8 * 4 * 4, 7);
    host::RenderRequest request;
    request.images["Source"] = source.view();
    request.images["Output"] = host::ImageView{bytes.data(), {0, 0, 8, 4}, 32, "OfxBitDepthByte", "OfxImageComponentRGBA"};
    EXPECT_THROW(instance->render(request), host::HostError);
    EXPECT_EQ(texts(instance->messages(), "OfxMessageError"), (std::vector<std::string>{"kOfxStatErrUnsupported"}));
    EXPECT_EQ(bytes, std::vector<unsigned char>(bytes.size(), 7));
}

TEST_F(ProductRender, ImagesOfDifferentSizesFailInsteadOfOverrunning) {
    auto source = source_image(8, 4);
    // Only the width differs. A row of 8 source pixels copied into a row of 6 would run two pixels
    // past its end.
    auto output = filled(6, 4, -1.0f);
    EXPECT_THROW(render(*instance, source, output), host::HostError);
    EXPECT_EQ(texts(instance->messages(), "OfxMessageError"),
              (std::vector<std::string>{"Source and output images differ in size"}));
}

TEST_F(ProductRender, PaddedAndTopFirstRowsRenderAsTightOnes) {
    const int w = 9, h = 5;
    auto source = source_image(w, h);
    auto tight = filled(w, h, -1.0f);
    render(*instance, source, tight);

    auto padded_source = source_image(w, h, 48);
    auto padded = filled(w, h, -1.0f, 48);
    render(*instance, padded_source, padded);
    EXPECT_EQ(pixels(padded), pixels(tight));

    // Top row first in memory: the image's pointer names the bottom row, rows go down.
    const std::size_t row_floats = static_cast<std::size_t>(w) * 4 + 4;
    // A row is 9 * 4 + 4 = 40 floats, the last four being padding. Source padding holds 9 and
    // output padding -1, so copying padding along with the pixels would show.
    std::vector<float> top_first_source(row_floats * h, 9.0f), top_first_output(row_floats * h, -1.0f);
    for (int y = 0; y < h; ++y)
        std::memcpy(&top_first_source[(h - 1 - y) * row_floats], source.pixel(0, y), w * 16);
    // Converted to a signed type before the negation, since negating the unsigned size would wrap.
    // The stride is -160 bytes.
    const long row_bytes = -static_cast<long>(row_floats * sizeof(float));
    host::RenderRequest request;
    // With five rows the pointer starts at float 4 * 40 = 160, which is row 0. Each step up in y
    // moves 40 floats back, until row 4 sits at float 0.
    request.images["Source"] = host::ImageView{&top_first_source[(h - 1) * row_floats], {0, 0, w, h}, row_bytes};
    request.images["Output"] = host::ImageView{&top_first_output[(h - 1) * row_floats], {0, 0, w, h}, row_bytes};
    instance->render(request);
    for (int y = 0; y < h; ++y) {
        const float* row = &top_first_output[(h - 1 - y) * row_floats];
        EXPECT_EQ(std::vector<float>(row, row + w * 4), std::vector<float>(tight.pixel(0, y), tight.pixel(0, y) + w * 4))
            << "row " << y;
        EXPECT_EQ(row[w * 4], -1.0f) << "padding of row " << y << " untouched";
    }
}

// A bright spot on a dark ground: the glow around it is warm, and the ground far from it stays.
TEST_F(ProductRender, HalationGlowsAroundHighlightsOnly) {
    const int w = 96, h = 64;
    auto source = filled(w, h, 0.2f);
    // The spot covers x 46 to 49 and y 30 to 33. Three channels are filled, which leaves alpha as
    // it was.
    for (int y = 30; y < 34; ++y)
        for (int x = 46; x < 50; ++x) std::fill(source.pixel(x, y), source.pixel(x, y) + 3, 4.0f);
    auto output = filled(w, h, -1.0f);
    render(*instance, source, output);
    EXPECT_TRUE(instance->messages().empty());

    const float* near = output.pixel(44, 32);  // two pixels left of the spot
    EXPECT_GT(near[0], 0.2f + 0.05f) << "red glows next to the spot";
    EXPECT_GT(near[0] - 0.2f, near[2] - 0.2f) << "the glow is warm";
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{w - 3, 2}, std::pair{2, h - 3}, std::pair{w - 3, h - 3}})
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(output.pixel(x, y)[c], 0.2f, 2e-3f) << x << "," << y;

    // The same pixel falls back to the ground level with the tool off, which ties the glow
    // measured above to halation and not to another step of the render.
    instance->user_edit("halationEnabled", 0);
    auto plain = filled(w, h, -1.0f);
    render(*instance, source, plain);
    EXPECT_NEAR(plain.pixel(44, 32)[0], 0.2f, 2e-3f);
}

TEST_F(ProductRender, AFrameNoToolChangesComesBackExactlyAtEveryPrecision) {
    const int w = 40, h = 24;
    host::FloatImage source(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = source.pixel(x, y);
            // Values a half float cannot hold, and one beyond its range.
            p[0] = 0.1234567f + 1e-4f * static_cast<float>(x);
            p[1] = 1.0f / 3.0f + 1e-5f * static_cast<float>(y);
            // The largest finite half float is 65504, so 1e5 would become infinity if the frame
            // passed through half storage.
            p[2] = x == 3 && y == 3 ? 1e5f : 7.000123f;
            p[3] = 0.999999f;
        }
    // With both of these off, no tool alters the frame, and the render has to return the source
    // bit for bit.
    instance->user_edit("halationEnabled", 0);
    instance->user_edit("inputEnabled", 0);
    for (const char* precision : {"half", "normal"}) {
        SCOPED_TRACE(precision);
        instance->user_edit("precisionComputation", std::string(precision));
        auto output = filled(w, h, -1.0f);
        render(*instance, source, output);
        // Exact equality matters most for "half": 0.1234567 or 1/3 would come back rounded had the
        // pixels been stored as half floats on the way.
        EXPECT_EQ(pixels(output), pixels(source));
    }
}

TEST_F(ProductRender, ASourceBeyondTheHalfRangeStillGlows) {
    const int w = 96, h = 64;
    auto source = filled(w, h, 0.2f);
    for (int y = 30; y < 34; ++y)
        for (int x = 46; x < 50; ++x) std::fill(source.pixel(x, y), source.pixel(x, y) + 3, 1e5f);
    for (const char* precision : {"half", "normal"}) {
        SCOPED_TRACE(precision);
        instance->user_edit("precisionComputation", std::string(precision));
        auto output = filled(w, h, -1.0f);
        render(*instance, source, output);
        EXPECT_TRUE(instance->messages().empty());
        const float* near = output.pixel(44, 32);
        // Checked before the comparison because infinity would also satisfy "greater than 0.25".
        ASSERT_TRUE(std::isfinite(near[0]));
        EXPECT_GT(near[0], 0.2f + 0.05f) << "red glows next to the spot";
        EXPECT_TRUE(std::isfinite(output.pixel(47, 31)[0]));
    }
}

TEST_F(ProductRender, ThumbnailsShowNoHalation) {
    auto source = filled(48, 32, 0.2f);
    for (int y = 14; y < 18; ++y)
        for (int x = 22; x < 26; ++x) std::fill(source.pixel(x, y), source.pixel(x, y) + 3, 4.0f);
    auto glowing = filled(48, 32, -1.0f);
    render(*instance, source, glowing);
    // Set after the first render, so the same instance and source give both pictures. The first
    // one shows that this source does pick up a tint, without which the thumbnail check would
    // prove little.
    instance->clip("Source").properties().define("kOfxImageClipPropThumbnail", 1);
    auto thumbnail = filled(48, 32, -1.0f);
    render(*instance, source, thumbnail);
    // On a frame this small the glow hardly leaves the highlight: it tints the highlight red.
    EXPECT_GT(glowing.pixel(22, 16)[0] - glowing.pixel(22, 16)[2], 0.01f);
    // The source has equal channels in the spot, so red matching blue means no tint was added.
    EXPECT_NEAR(thumbnail.pixel(22, 16)[0], thumbnail.pixel(22, 16)[2], 2e-3f);
    EXPECT_NEAR(thumbnail.pixel(20, 16)[0], 0.2f, 2e-3f);
}

// Out of texture memory: every frame fails with "bad allocation"; the warning shows at most once
// in 6 whole seconds.
TEST_F(ProductRender, TextureMemoryWarningsAreThrottled) {
    // Static so that the clock below needs no capture; a lambda with captures would not convert to
    // the function pointer the hook takes.
    static std::int64_t now = 0;
    loaded->hooks().set_warning_clock([] { return now; });
    auto source = source_image(8, 4);
    auto output = filled(8, 4, -1.0f);
    render(*instance, source, output);  // the device cache and module are made before the fault

    cuda_host::Config config = cuda_host::current_config();
    config.fail_allocation_after = 0;
    cuda_host::configure(config);
    std::vector<std::size_t> warnings;
    // The list of messages accumulates, so the counts are running totals. The frame at 1000 warns,
    // 1003 is only 3 seconds later and stays silent, and 1007 is 7 seconds later and warns again:
    // 1, 1, 2.
    for (const std::int64_t t : {1000, 1003, 1007}) {
        now = t;
        EXPECT_THROW(render(*instance, source, output), host::HostError) << t;
        warnings.push_back(texts(instance->messages(), "OfxMessageWarning").size());
    }
    // The allocation fault and the clock outlive this instance, so both are put back for whatever
    // renders next.
    config.fail_allocation_after = -1;
    cuda_host::configure(config);
    loaded->hooks().set_warning_clock(nullptr);
    EXPECT_EQ(warnings, (std::vector<std::size_t>{1, 1, 2}));
    EXPECT_EQ(texts(instance->messages(), "OfxMessageError"),
              (std::vector<std::string>{"bad allocation", "bad allocation", "bad allocation"}));
}

TEST_F(ProductRender, TwoInstancesRenderAtOnce) {
    auto other = loaded->plugin.create_instance();
    other->user_edit("halationEnabled", 0);
    auto source = source_image(32, 16);
    auto expected_a = filled(32, 16, -1.0f), expected_b = filled(32, 16, -1.0f);
    // Reference frames are rendered one after the other, before any thread starts, so they show
    // what each instance gives undisturbed.
    render(*instance, source, expected_a);
    render(*other, source, expected_b);

    std::vector<host::FloatImage> outputs_a, outputs_b;
    // Outputs are allocated up front and each thread writes to its own list. The two threads share
    // the source and the plug-in, and the comparison waits until both have joined.
    for (int i = 0; i < 6; ++i) outputs_a.push_back(filled(32, 16, -1.0f)), outputs_b.push_back(filled(32, 16, -1.0f));
    std::thread a([&] {
        for (auto& o : outputs_a) render(*instance, source, o);
    });
    std::thread b([&] {
        for (auto& o : outputs_b) render(*other, source, o);
    });
    a.join();
    b.join();
    for (auto& o : outputs_a) EXPECT_EQ(pixels(o), pixels(expected_a));
    for (auto& o : outputs_b) EXPECT_EQ(pixels(o), pixels(expected_b));
}

// Every kind of host the plug-in meets: it describes, instantiates and renders halation in each,
// with the presets offered before any instance exists and "custom" choosable.
TEST(HostModes, DescribeInstantiateAndRenderInEveryMode) {
    for (const host::HostMode mode : host::all_host_modes()) {
        SCOPED_TRACE(host::host_mode_name(mode));
        const host::HostOptions options = host::host_options(mode);
        host::Host host(options);
        host::Plugin& plugin = host.load(KORVANTA_PRODUCT_BUNDLE, plugin_id);
        const host::Effect& effect = plugin.context("OfxImageEffectContextFilter");
        // Without string choices the selector's id is saved in one more, hidden, parameter.
        EXPECT_EQ(effect.params().params().size(), options.str_choice ? 24u : 25u);
        EXPECT_EQ(effect.params().find("precisionComputation")->type(),
                  options.str_choice ? "OfxParamTypeStrChoice" : "OfxParamTypeChoice");
        const auto& selector = effect.params().find("halationProfileSelector")->properties();
        const auto labels = selector.get_strings("OfxParamPropChoiceOption");
        // More than one label means at least one preset is listed beside "Custom".
        ASSERT_GT(labels.size(), 1u);
        EXPECT_EQ(labels.front(), "Custom");

        auto instance = plugin.create_instance();
        auto source = filled(48, 32, 0.2f);
        for (int y = 14; y < 18; ++y)
            for (int x = 22; x < 26; ++x) std::fill(source.pixel(x, y), source.pixel(x, y) + 3, 4.0f);
        auto output = filled(48, 32, -1.0f);
        render(*instance, source, output, options.cuda);
        EXPECT_TRUE(instance->messages().empty());
        // On a frame this small the glow hardly leaves the highlight; it warms the highlight itself.
        const float* lit = output.pixel(22, 16);
        EXPECT_GT(lit[0], lit[1]) << "halation on the highlight";
        EXPECT_GT(lit[1], lit[2]) << "halation on the highlight";
        // The default selection is a preset, which keeps the sliders hidden; the flag must turn to
        // 0 once "Custom" is chosen.
        EXPECT_EQ(instance->param("halationOpacity").properties().get_int("OfxParamPropSecret"), 1);

        // "Custom" shows the sliders, and they act: no impact, no halation.
        if (options.str_choice) instance->user_edit("halationProfileSelector", std::string("custom"));
        else instance->user_edit("halationProfileSelector", 0);
        EXPECT_EQ(instance->param("halationOpacity").properties().get_int("OfxParamPropSecret"), 0);
        instance->user_edit("halationOpacity", 0.0);
        render(*instance, source, output, options.cuda);
        const std::vector<float> in = pixels(source), out = pixels(output);
        // The tolerance scales with the value: 0.004 on the highlight of 4, but 0.0002 on the
        // ground of 0.2. The assertion is fatal, so a bad frame reports its first wrong value and
        // not thousands of them.
        for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-3f * in[i]) << i;
    }
}

}  // namespace
}  // namespace korvanta::ofx::test
