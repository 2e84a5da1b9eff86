// Speed of the input-side effect kernels on a 3840 x 2160 float frame, each beside a memcpy of the
// frame's bytes on the same number of stand-in workers.
// Goals at 8 workers: the stream transform with a 65-point table within 3x the memcpy, the
// chromatic-aberration reduction at its defaults (working size 720 lines) within 6x, each monitor
// view (false colours, clipping colours) within 2x. The false colours are also timed with their
// legend.
//
// Run: build/default/bench/kernels/korvanta_kernels_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_kernels_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <korvanta/common/globals.h>
#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/device_cache.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/ca_reduction_kernel.h>
#include <korvanta/kernels/clipping_colors_kernel.h>
#include <korvanta/kernels/false_colors_kernel.h>
#include <korvanta/kernels/stream_transform.h>
#include <korvanta/processor/stream_input.h>
#include <korvanta/bench/frames.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>

namespace {

using namespace korvanta;

constexpr std::size_t frame_width = 3840;
constexpr std::size_t frame_height = 2160;
constexpr std::size_t frame_bytes = frame_width * frame_height * 16;

const StreamSpace& aces_cct() {
  static const StreamSpace space = [] {
    set_extended_input_spaces(true);
    const processor::video::StreamInputPlugin list;
    return list.get(static_cast<std::size_t>(list.index_of_id("aces_cct_ap1")));
  }();
  return space;
}

void BM_Memcpy_Frame(benchmark::State& state) { bench::memcpy_on_threads(state, frame_bytes); }

void stream_transform(benchmark::State& state, int direction) {
  const void* queue = korvanta::bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  StreamTransform transform(queue, nullptr, nullptr, aces_cct(), direction, 1.0f);
  transform.process(source, destination);  // loads the table and warms the caches
  for (auto _ : state) transform.process(source, destination);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_StreamTransform_IntoWorking(benchmark::State& state) { stream_transform(state, 1); }
void BM_StreamTransform_IntoStream(benchmark::State& state) { stream_transform(state, 0); }

// Squares of 96 pixels, dark and light, whose red lands 3 pixels right and blue 3 pixels left of
// green: a fringe along every edge, as a lens leaves them.
std::shared_ptr<TextureHolder> fringed_frame(const void* queue) {
  TextureDesc desc;
  desc.width = frame_width;
  desc.height = frame_height;
  desc.pixel_format = TextureDesc::rgba_float;
  std::vector<float> pixels(frame_width * frame_height * 4);
  const auto level = [](std::size_t x, std::size_t y) { return ((x / 96 + y / 96) % 2) != 0 ? 0.8f : 0.1f; };
  for (std::size_t y = 0; y < frame_height; ++y)
    for (std::size_t x = 0; x < frame_width; ++x) {
      float* p = &pixels[4 * (y * frame_width + x)];
      p[0] = level(x + frame_width - 3, y);
      p[1] = level(x, y);
      p[2] = level(x + 3, y);
      p[3] = 1.0f;
    }
  return TextureHolder::Make(queue, desc, pixels.data());
}

void ca_reduction(benchmark::State& state, bool fringed) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = fringed ? fringed_frame(queue) : bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  State defaults;
  defaults.input.ca_reduction.enabled = true;
  CAReductionKernel kernel(queue, defaults, nullptr, nullptr);
  kernel.process(source, destination);
  for (auto _ : state) kernel.process(source, destination);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_CAReduction_Defaults(benchmark::State& state) { ca_reduction(state, false); }
// A frame with fringes along many edges: a share of its pixels lose chroma.
void BM_CAReduction_Fringed(benchmark::State& state) { ca_reduction(state, true); }

template <class K>
void monitor_view(benchmark::State& state, const typename K::Options& options) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  K kernel(queue, options, nullptr, nullptr);
  kernel.process(source, destination);
  for (auto _ : state) kernel.process(source, destination);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

// The plain copy kernel: the floor of a kernel that reads and writes each pixel once.
void BM_Pass(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  PassKernel kernel(queue, source, destination);
  kernel.process();
  for (auto _ : state) kernel.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_FalseColors(benchmark::State& state) { monitor_view<FalseColorsKernel>(state, {.scale_enabled = false}); }
// With the legend, as the post stage runs it: a new kernel each frame, whose pictures are fitted to
// the frame (at this size, the pictures' own).
void BM_FalseColors_Legend(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  FalseColorsKernel(queue, {}, nullptr, nullptr).process(source, destination);  // decodes the pictures
  for (auto _ : state) FalseColorsKernel(queue, {}, nullptr, nullptr).process(source, destination);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}
void BM_ClippingColors(benchmark::State& state) {
  monitor_view<ClippingColorsKernel>(state, {5.0f / 255.0f, 250.0f / 255.0f});
}

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_StreamTransform_IntoWorking)->Apply(korvanta::bench::workers);
BENCHMARK(BM_StreamTransform_IntoStream)->Apply(korvanta::bench::workers);
BENCHMARK(BM_CAReduction_Defaults)->Apply(korvanta::bench::workers);
BENCHMARK(BM_CAReduction_Fringed)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Pass)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FalseColors)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FalseColors_Legend)->Apply(korvanta::bench::workers);
BENCHMARK(BM_ClippingColors)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
