// The product's whole render through the headless host, from a host image to a host image, on the
// demo's night scene at its defaults, beside a memcpy of the frame's bytes and beside the naive
// OpenCV halation, each on 1 and 8 workers; half (the default) and normal precision. The 4K render
// also reports the process's peak resident memory during the renders (host images included), in
// megabytes and in frames of 3840 x 2160 float RGBA. Goals: 4K within 15x the memcpy at 8 workers,
// at least 4x faster than the naive peer at 8 workers and as fast at 1, 1080p within 30x the
// memcpy, half at least as fast as normal, peak memory at most 6 frames.
//
// Run: build/default/bench/plugin/korvanta_plugin_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <korvanta/bench/naive_halation.h>
#include <korvanta/bench/threads.h>
#include <korvanta/cuda_host/configure.h>
#include <korvanta/ofxhost/host.h>
#include <korvanta/states/state.h>

#include "scene.h"

namespace {

namespace host = korvanta::ofxhost;

std::size_t frame_bytes(int width, int height) { return static_cast<std::size_t>(width) * height * 16; }

// The encoded night scene in a host image of the size given.
host::FloatImage scene_image(int width, int height) {
    korvanta::demo::Picture scene = korvanta::demo::draw_night_scene(width, height);
    korvanta::demo::encode_g22(scene);
    host::FloatImage image(width, height);
    for (int y = 0; y < height; ++y) std::memcpy(image.pixel(0, y), scene.at(0, y), static_cast<std::size_t>(width) * 16);
    return image;
}

// One loaded product and instance for the whole program; the plug-in keeps its caches across
// renders as in a host.
struct Product {
    Product() {
        const auto user = std::filesystem::temp_directory_path() / ("korvanta_plugin_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(user);
        ::setenv("KORVANTA_USER_LOCAL", user.c_str(), 1);
        plugin = &host_.load(KORVANTA_PRODUCT_BUNDLE, "com.korvanta.halation.v7");
        instance = plugin->create_instance();
    }
    host::Host host_;
    host::Plugin* plugin = nullptr;
    std::unique_ptr<host::Instance> instance;
};

Product& product() {
    static Product p;
    return p;
}

void set_workers(unsigned workers) {
    korvanta::cuda_host::Config config = korvanta::cuda_host::current_config();
    config.workers = workers;
    korvanta::cuda_host::configure(config);
}

// The peak resident memory since the last reset ("VmHWM"), in megabytes.
double peak_rss_megabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kilobytes
    return 0;
}

// Starts the peak over from the present resident memory, so that drawing the scene is not counted.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

void render_frames(benchmark::State& state, int width, int height, const char* precision) {
    set_workers(static_cast<unsigned>(state.range(0)));
    Product& p = product();
    p.instance->user_edit("precisionComputation", std::string(precision));
    host::FloatImage source = scene_image(width, height);
    host::FloatImage output(width, height);
    host::RenderRequest request;
    request.images["Source"] = source.view();
    request.images["Output"] = output.view();
    reset_peak_rss();
    p.instance->render(request);  // first use: module, device cache, presets
    for (auto _ : state) p.instance->render(request);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes(width, height)));
    // Only the first renders of the program see their own peak: memory that earlier ones leave
    // resident (caches, the allocator's arenas) counts from the reset on. The 4K renders run first.
    if (width == 3840) {
        const double peak = peak_rss_megabytes();
        state.counters["peak_rss_MB"] = peak;
        state.counters["peak_frames"] = peak * 1024.0 * 1024.0 / static_cast<double>(frame_bytes(width, height));
    }
}

void BM_Memcpy_4K(benchmark::State& state) { korvanta::bench::memcpy_on_threads(state, frame_bytes(3840, 2160)); }
void BM_Memcpy_1080p(benchmark::State& state) { korvanta::bench::memcpy_on_threads(state, frame_bytes(1920, 1080)); }
void BM_Render_4K_Half(benchmark::State& state) { render_frames(state, 3840, 2160, "half"); }
void BM_Render_4K_Normal(benchmark::State& state) { render_frames(state, 3840, 2160, "normal"); }
void BM_Render_1080p_Half(benchmark::State& state) { render_frames(state, 1920, 1080, "half"); }
void BM_Render_1080p_Normal(benchmark::State& state) { render_frames(state, 1920, 1080, "normal"); }

void BM_NaiveOpenCVHalation_4K(benchmark::State& state) {
    korvanta::demo::Picture scene = korvanta::demo::draw_night_scene(3840, 2160);
    korvanta::demo::encode_g22(scene);
    korvanta::State settings;
    settings.halation_options.enabled = true;
    korvanta::bench::naive_opencv_halation(state, scene.pixels, 3840, 2160, settings);
}

BENCHMARK(BM_Render_4K_Half)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Render_4K_Normal)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Memcpy_4K)->Apply(korvanta::bench::workers);
BENCHMARK(BM_NaiveOpenCVHalation_4K)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Render_1080p_Half)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Render_1080p_Normal)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Memcpy_1080p)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
