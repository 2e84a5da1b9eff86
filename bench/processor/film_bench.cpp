// The film filter on a 3840 x 2160 float frame with halation on at its defaults, beside a memcpy of
// the frame's bytes and beside a naive halation written with OpenCV (highlights above the
// threshold, a gaussian blur of red and of green at the same radii in pixels of the full frame,
// added back), each on the same number of workers; and the film filter with bloom on at its
// defaults. Goals at 8 workers: halation within 12x the memcpy and at least 4x faster than the
// naive halation, bloom within 10x the memcpy.
//
// The engine: a 1920 x 1080 frame through the film filter with every tool of the film road on at
// its defaults (the time curves applied as a render applies them), beside a memcpy of its bytes;
// then with each tool alone on (and with none) on one worker, whose time is the tool's cost, for
// each tool's share. Goal at 8 workers: under 1 s.
//
// Run: build/default/bench/processor/korvanta_processor_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_processor_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <korvanta/bench/naive_halation.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/device_cache.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/processor/film.h>
#include <korvanta/processor/random_time_curve.h>
#include <korvanta/states/state.h>

namespace {

using korvanta::State;
using korvanta::TextureHolder;

constexpr std::size_t frame_width = 3840;
constexpr std::size_t frame_height = 2160;
constexpr std::size_t frame_bytes = frame_width * frame_height * 16;
constexpr std::size_t engine_width = 1920;
constexpr std::size_t engine_height = 1080;
constexpr std::size_t engine_bytes = engine_width * engine_height * 16;

// Footage-like colours with scattered highlights: lamps and a bright window.
std::vector<float> frame_pixels(std::size_t frame_width = ::frame_width, std::size_t frame_height = ::frame_height) {
  std::vector<float> pixels;
  pixels.reserve(frame_width * frame_height * 4);
  for (std::size_t y = 0; y < frame_height; ++y)
    for (std::size_t x = 0; x < frame_width; ++x) {
      const float u = x / float(frame_width - 1), v = y / float(frame_height - 1);
      float r = 0.2f + 0.3f * u, g = 0.25f + 0.2f * v, b = 0.3f + 0.1f * std::sin(9.0f * u + 5.0f * v);
      const bool lamp = (x % 240) < 6 && (y % 180) < 6;
      const bool window = u > 0.6f && u < 0.75f && v > 0.1f && v < 0.3f;
      if (lamp || window) r = g = b = 1.2f;
      pixels.insert(pixels.end(), {r, g, b, 1.0f});
    }
  return pixels;
}

// The product's state: halation present and on at its defaults, no other tool present.
State halation_state() {
  State s;
  for (bool* flag :
       {&s.input.available, &s.input.camera.available, &s.input.ca_reduction.available, &s.film.available,
        &s.film_compression.available, &s.expand.available, &s.print_options.available,
        &s.print_options.color_head.available, &s.print_options.print_media.available, &s.grain_options.available,
        &s.bloom_options.available, &s.vignette_options.available, &s.film_damage.available,
        &s.film_breath.available, &s.overscan.available, &s.gate_weave.available, &s.output.available,
        &s.output.false_colors.available, &s.output.clipping_colors.available})
    *flag = false;
  s.halation_options.available = true;
  s.halation_options.enabled = true;
  return s;
}

// Bloom present and on at its defaults, no other tool present.
State bloom_state() {
  State s = halation_state();
  s.halation_options.available = false;
  s.bloom_options.available = true;
  s.bloom_options.enabled = true;
  return s;
}

// The tools of the film road, each with the switch that turns it on.
struct EngineTool {
  const char* name;
  void (*enable)(State&, bool);
};
const EngineTool engine_tools[] = {
    {"input", [](State& s, bool on) { s.input.enabled = on; s.input.ca_reduction.enabled = on; }},
    {"film_profile", [](State& s, bool on) { s.film.enabled = on; }},
    {"film_compression", [](State& s, bool on) { s.film_compression.enabled = on; }},
    {"expand", [](State& s, bool on) { s.expand.enabled = on; }},
    {"print", [](State& s, bool on) { s.print_options.enabled = on; }},
    {"color_head", [](State& s, bool on) { s.print_options.color_head.enabled = on; }},
    {"grain", [](State& s, bool on) { s.grain_options.enabled = on; }},
    {"halation", [](State& s, bool on) { s.halation_options.enabled = on; }},
    {"bloom", [](State& s, bool on) { s.bloom_options.enabled = on; }},
    {"vignette", [](State& s, bool on) { s.vignette_options.enabled = on; }},
    {"film_breath", [](State& s, bool on) { s.film_breath.enabled = on; }},
    {"gate_weave", [](State& s, bool on) { s.gate_weave.enabled = on; }},
    {"film_damage", [](State& s, bool on) { s.film_damage.enabled = on; }},
    {"overscan", [](State& s, bool on) { s.overscan.enabled = on; }},
    {"monitor_colors", [](State& s, bool on) { s.output.false_colors.enabled = on; }},
};

constexpr int every_tool = -1;
constexpr int no_tool = -2;

// Every tool present; on: every tool of the film road, none, or only the one `on` names.
State engine_state(int on) {
  State s;
  s.film_breath.available = true;
  s.gate_weave.available = true;
  for (int i = 0; i < static_cast<int>(std::size(engine_tools)); ++i)
    engine_tools[i].enable(s, on == every_tool || on == i);
  korvanta::RandomTimeCurves curves;
  curves.apply(s);
  return s;
}

void BM_Memcpy_Frame(benchmark::State& state) { korvanta::bench::memcpy_on_threads(state, frame_bytes); }
void BM_Memcpy_EngineFrame(benchmark::State& state) { korvanta::bench::memcpy_on_threads(state, engine_bytes); }

void film_frame(benchmark::State& state, const State& settings, std::size_t frame_width = ::frame_width,
                std::size_t frame_height = ::frame_height) {
  const void* queue = korvanta::bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const std::vector<float> pixels = frame_pixels(frame_width, frame_height);
  korvanta::TextureDesc desc;
  desc.width = frame_width;
  desc.height = frame_height;
  const auto source = TextureHolder::Make(queue, desc, pixels.data());
  const auto destination = TextureHolder::Make(queue, desc);
  const auto run = [&] {
    korvanta::processor::Film film(queue, settings);
    film.set_source(source);
    film.set_destination(destination);
    film.process();
  };
  run();
  for (auto _ : state) run();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_width * frame_height * 16));
}

void BM_FilmHalation_Frame(benchmark::State& state) { film_frame(state, halation_state()); }
void BM_FilmBloom_Frame(benchmark::State& state) { film_frame(state, bloom_state()); }

void BM_NaiveOpenCVHalation_Frame(benchmark::State& state) {
  korvanta::bench::naive_opencv_halation(state, frame_pixels(), frame_width, frame_height, halation_state());
}

void BM_Engine_AllTools(benchmark::State& state) {
  film_frame(state, engine_state(every_tool), engine_width, engine_height);
}
void BM_Engine_NoTool(benchmark::State& state) { film_frame(state, engine_state(no_tool), engine_width, engine_height); }

// range(1): the tool on.
void BM_Engine_OneTool(benchmark::State& state) {
  state.SetLabel(engine_tools[state.range(1)].name);
  film_frame(state, engine_state(static_cast<int>(state.range(1))), engine_width, engine_height);
}

void each_tool(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(std::size(engine_tools)); ++i) b->Args({1, i});
  b->ArgNames({"workers", "tool"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmHalation_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_NaiveOpenCVHalation_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmBloom_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Memcpy_EngineFrame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Engine_AllTools)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Engine_NoTool)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Engine_OneTool)->Apply(each_tool);

}  // namespace

BENCHMARK_MAIN();
