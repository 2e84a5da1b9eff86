// The two blurs on full frames, each beside a memcpy of the same bytes on the same number of
// stand-in workers:
// - FastBlur of a 3840 x 2160 float RGBA frame at radius 25, 100 and 268.8; goal: at most 7x the
//   memcpy at 8 workers at every radius (the reduction by powers of two keeps the cost from growing
//   with it);
// - GaussianBlur of a 1920 x 1080 float frame on two channels (the halation's case) at radius 2.6
//   and 20 with accuracy 1e-8; goal: at most 6x the 1080p memcpy at 8 workers. The halation's
//   highlight weighting is measured beside the plain blur.
//
// Run: build/default/bench/blurs/korvanta_blur_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_blur_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <korvanta/bench/frames.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/kernels/fast_blur.h>

namespace {

using namespace korvanta;

constexpr std::size_t uhd_width = 3840, uhd_height = 2160;
constexpr std::size_t hd_width = 1920, hd_height = 1080;

void BM_Memcpy_UhdFrame(benchmark::State& state) { bench::memcpy_on_threads(state, uhd_width * uhd_height * 16); }
void BM_Memcpy_HdFrame(benchmark::State& state) { bench::memcpy_on_threads(state, hd_width * hd_height * 16); }

void BM_FastBlur_UhdFrame(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, uhd_width, uhd_height);
  const auto destination = bench::textured_frame(queue, uhd_width, uhd_height);
  FastBlur blur(queue, nullptr, nullptr, static_cast<float>(state.range(1)) / 10.0f, 0);
  blur.process(source, destination);  // warms the caches and the texture pool
  for (auto _ : state) blur.process(source, destination);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uhd_width * uhd_height * 16));
}

void gaussian(benchmark::State& state, const ChannelsTransform& transform) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, hd_width, hd_height);
  const auto destination = bench::textured_frame(queue, hd_width, hd_height);
  const float r = static_cast<float>(state.range(1)) / 10.0f;
  GaussianBlur blur(queue, source, destination, make_float4(r, r * 0.5f, 0.0f, 0.0f), transform, 0, 1e-8f, false, "");
  blur.process();
  for (auto _ : state) blur.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * hd_width * hd_height * 16));
}

void BM_GaussianBlur_HdFrame_TwoChannels(benchmark::State& state) { gaussian(state, ChannelsTransform{}); }

// The halation's first transform at its default power: red and green weighted towards highlights.
void BM_GaussianBlur_HdFrame_TwoChannels_Weighted(benchmark::State& state) {
  ChannelsTransform t;
  t.factors_a = {6.35f * 1.5f, 4.35f * 1.5f, 4.0f, 0.0f};
  t.factors_b = {1.0f, 1.0f, 1.0f, 0.0f};
  t.int_params = {1, 1, 0, 0};
  t.direction = 0;
  gaussian(state, t);
}

// Radii in tenths of a pixel.
void fast_radii(benchmark::internal::Benchmark* b) {
  for (const int workers : {1, 8})
    for (const int radius : {250, 1000, 2688}) b->Args({workers, radius});
  b->ArgNames({"workers", "radius10"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void gaussian_radii(benchmark::internal::Benchmark* b) {
  for (const int workers : {1, 8})
    for (const int radius : {26, 200}) b->Args({workers, radius});
  b->ArgNames({"workers", "radius10"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Memcpy_UhdFrame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FastBlur_UhdFrame)->Apply(fast_radii);
BENCHMARK(BM_Memcpy_HdFrame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_GaussianBlur_HdFrame_TwoChannels)->Apply(gaussian_radii);
BENCHMARK(BM_GaussianBlur_HdFrame_TwoChannels_Weighted)->Apply(gaussian_radii);

}  // namespace

BENCHMARK_MAIN();
