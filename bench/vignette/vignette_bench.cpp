// Speed of the vignette on a 3840 x 2160 float frame, beside a memcpy of the frame's bytes on the
// same number of stand-in workers.
// Goal at 8 workers: the vignette at its defaults within 2x the memcpy, out of place and in place.
//
// Run: build/default/bench/vignette/korvanta_vignette_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_vignette_bench

#include <benchmark/benchmark.h>

#include <korvanta/bench/kernel_run.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/kernels/vignette_kernel.h>
#include <korvanta/states/state.h>

namespace {

using namespace korvanta;

using bench::frame_bytes;
using bench::frame_height;
using bench::frame_width;

void BM_Memcpy_Frame(benchmark::State& state) { bench::memcpy_on_threads(state, frame_bytes); }

void BM_Vignette_Defaults(benchmark::State& state) {
  State s;
  s.vignette_options.enabled = true;
  bench::run_kernel<VignetteKernel>(state, s);
}

// Inside the overscan gate the vignette runs in place.
void BM_Vignette_InPlace(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto frame = bench::textured_frame(queue, frame_width, frame_height);
  State s;
  s.vignette_options.enabled = true;
  s.vignette_options.exposure.value = -0.0001f;  // the frame's values barely drift over the iterations
  VignetteKernel kernel(queue, s, frame, frame);
  kernel.process();
  for (auto _ : state) kernel.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Vignette_Defaults)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Vignette_InPlace)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
