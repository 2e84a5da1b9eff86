// Many instances of the plug-in in one process, as a host with several timelines runs them:
// eight instances, each rendering on a thread of its own with the 512 KiB stack some hosts give
// their render threads, every tool of the all-tools bundle on, while a ninth thread edits the
// parameters and presets of a ninth instance and renders it. Each frame must be the one the
// first instance renders alone. 50 frames of 1920x1080 unless KORVANTA_STRESS_FRAMES and
// KORVANTA_STRESS_SIZE ("WIDTHxHEIGHT") say otherwise: the sanitizer presets lower them.

#include "small_stack.h"
#include "support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <ofxParam.h>

#include "korvanta/common/hash.h"

namespace korvanta::ofx::test {
namespace {

constexpr int render_threads = 8;

struct Edit {
    const char* name;
    host::Value value;
};

/// Every tool on, with the settings a colourist would touch; the monitor views, which replace
/// the picture, and the blur mode, which stands in for the film tools, stay off.
const std::vector<Edit>& all_tools_on() {
    static const std::vector<Edit> edits = {
        {"halationEnabled", 1},
        {"grainEnabled", 1},
        {"gateWeaveEnabled", 1},
        {"overscanEnabled", 1},
        {"colorHeadEnabled", 1},
        {"slideColorHeadYellow", 20.0},
        {"filmCompressionGroupEnabled", 1},
        {"compressionLevel", 100.0},
        {"printCorrectionExposure", 1.0},
        {"blackPoint", 10.0},
        {"outputImpact", 50.0},
    };
    return edits;
}

int env_int(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

struct Size {
    int width = 1920, height = 1080;
};

Size frame_size() {
    Size size;
    if (const char* text = std::getenv("KORVANTA_STRESS_SIZE"); text && *text)
        std::sscanf(text, "%dx%d", &size.width, &size.height);
    return size;
}

/// A scene with bright lights on a graded background, so that halation and grain have work.
host::FloatImage scene(Size size) {
    host::FloatImage image(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            float* p = image.pixel(x, y);
            const bool light = (x / 64 + y / 64) % 7 == 0 && x % 64 < 12 && y % 64 < 12;
            p[0] = light ? 6.0f : 0.1f + 0.5f * float(x) / float(size.width);
            p[1] = light ? 5.0f : 0.2f + 0.3f * float(y) / float(size.height);
            p[2] = light ? 4.0f : 0.25f;
            p[3] = 1.0f;
        }
    return image;
}

/// The frame's pixels, bit for bit.
std::uint64_t frame_hash(const host::FloatImage& image) {
    const std::vector<float> values = pixels(image);
    return fnv1a64(std::string_view(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float)));
}

/// Renders frame `frame` of `instance` from `source`; the hash of the output.
std::uint64_t render_frame(host::Instance& instance, host::FloatImage& source, int frame) {
    auto output = filled(source.width(), source.height(), -1.0f);
    host::RenderRequest request;
    request.time = frame;
    request.images["Source"] = source.view();
    request.images["Output"] = output.view();
    instance.render(request);
    return frame_hash(output);
}

/// Runs `body` on a thread of its own whose work runs on a render thread's small stack; an
/// exception's text goes to `failure`.
std::thread small_stack_thread(std::function<void()> body, std::string& failure) {
    return std::thread([body = std::move(body), &failure] {
        try {
            korvanta::testing::run_on_small_stack(body);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
}

/// The ninth thread's edits: each preset of each preset selector in turn, then slider moves
/// and tools toggled, with a small frame rendered after each edit.
void edit_until(host::Instance& instance, const std::atomic<bool>& done, std::atomic<int>& edits) {
    std::vector<std::pair<std::string, host::Value>> cycle;
    for (const char* selector : {"halationProfileSelector", "grainProfileSelector", "gateWeaveProfileSelector"}) {
        if (!instance.has_param(selector)) continue;
        const auto& param = instance.param(selector);
        for (const std::string& option : param.properties().get_strings(kOfxParamPropChoiceEnum))
            cycle.emplace_back(selector, option);
    }
    for (const HalationSlider& slider : halation_sliders()) cycle.emplace_back(slider.param, 30.0);
    for (const Edit& edit : all_tools_on()) cycle.emplace_back(edit.name, edit.value);
    cycle.emplace_back("halationEnabled", 0);
    cycle.emplace_back("grainEnabled", 0);
    cycle.emplace_back("gateWeaveImpact", 0.0);
    auto source = scene({96, 54});
    for (std::size_t i = 0; !done.load(); ++i) {
        const auto& [name, value] = cycle[i % cycle.size()];
        instance.user_edit(name, value);
        (void)render_frame(instance, source, int(i % 5));
        edits.fetch_add(1);
    }
}

TEST(Stress, InstancesRenderAloneWhileAnotherIsEdited) {
    const int frames = env_int("KORVANTA_STRESS_FRAMES", 50);
    const Size size = frame_size();
    Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE);
    auto source = scene(size);

    std::vector<std::unique_ptr<host::Instance>> instances;
    for (int i = 0; i <= render_threads; ++i) {
        instances.push_back(loaded.plugin.create_instance());
        for (const Edit& edit : all_tools_on()) {
            ASSERT_TRUE(instances.back()->has_param(edit.name)) << edit.name;
            instances.back()->user_edit(edit.name, edit.value);
        }
    }

    // Each frame alone, on the test's own thread: the reference.
    std::vector<std::uint64_t> alone(frames);
    for (int f = 0; f < frames; ++f) alone[f] = render_frame(*instances.front(), source, f);
    // Grain and gate weave move with time: frames differ, so a stale frame would be seen.
    if (frames > 1) EXPECT_NE(alone[0], alone[1]);

    std::atomic<bool> done{false};
    std::atomic<int> edits{0};
    std::string editor_failure;
    std::vector<std::vector<std::uint64_t>> rendered(render_threads, std::vector<std::uint64_t>(frames));
    std::vector<std::string> failures(render_threads);
    {
        std::thread editor = small_stack_thread([&] { edit_until(*instances[render_threads], done, edits); }, editor_failure);
        std::vector<std::thread> renderers;
        for (int t = 0; t < render_threads; ++t)
            renderers.push_back(small_stack_thread(
                [&, t] {
                    for (int f = 0; f < frames; ++f) rendered[t][f] = render_frame(*instances[t], source, f);
                },
                failures[t]));
        for (auto& renderer : renderers) renderer.join();
        done = true;
        editor.join();
    }

    EXPECT_EQ(editor_failure, "");
    EXPECT_GT(edits.load(), 0);
    for (int t = 0; t < render_threads; ++t) {
        SCOPED_TRACE("instance " + std::to_string(t));
        EXPECT_EQ(failures[t], "");
        for (int f = 0; f < frames; ++f) EXPECT_EQ(rendered[t][f], alone[f]) << "frame " << f;
        EXPECT_TRUE(instances[t]->messages().empty()) << instances[t]->messages().front().text;
    }
}

}  // namespace
}  // namespace korvanta::ofx::test
