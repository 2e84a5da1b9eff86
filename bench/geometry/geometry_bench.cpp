// Speed of the film geometry kernels on a 3840 x 2160 float frame, each beside a memcpy of the
// frame's bytes on the same number of stand-in workers.
// Goals at 8 workers: overscan with a gate at its defaults within 4x the memcpy (the gate textures
// cut once, before the timed frames), gate weave within 3x.
//
// Run: build/default/bench/geometry/korvanta_geometry_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_geometry_bench

#include <benchmark/benchmark.h>

#include <korvanta/bench/kernel_run.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/kernels/gate_weave_kernel.h>
#include <korvanta/kernels/overscan_kernel.h>
#include <korvanta/states/state.h>

namespace {

using namespace korvanta;

using bench::frame_bytes;
using bench::frame_height;
using bench::frame_width;

void BM_Memcpy_Frame(benchmark::State& state) { bench::memcpy_on_threads(state, frame_bytes); }

void BM_Overscan_Defaults(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  State s;
  s.overscan.enabled = true;
  OverscanKernel kernel(queue, s, source, destination);
  kernel.process();  // decodes and cuts the gate and perforation pictures
  double frame = 0;
  for (auto _ : state) {
    s.overscan.time = ++frame;  // a new frame each time: the perforation strips change
    kernel.set_state(s);
    kernel.process();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_GateWeave(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  State s;
  s.gate_weave.enabled = true;
  s.gate_weave.scale = 0.984f;
  s.gate_weave.translate_x = 0.0002f;
  s.gate_weave.translate_y = -0.0001f;
  s.gate_weave.angle = 0.0003f;
  GateWeaveKernel kernel(queue, s, source, destination);
  kernel.process();
  for (auto _ : state) kernel.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Overscan_Defaults)->Apply(korvanta::bench::workers);
BENCHMARK(BM_GateWeave)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
