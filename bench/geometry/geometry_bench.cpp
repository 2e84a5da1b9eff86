// Speed of the film geometry kernels on a 3840 x 2160 float frame, each beside a memcpy of the
// frame's bytes on the same number of stand-in workers.
// Goals at 8 workers: overscan with a gate at its defaults within 4x the memcpy (the gate and every
// perforation picture cut once, before the timed frames), gate weave within 3x.
//
// Run: build/default/bench/geometry/korvanta_geometry_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_geometry_bench

#include <benchmark/benchmark.h>

#include <korvanta/assets/gate_repository.h>
#include <korvanta/bench/kernel_run.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/common/hash.h>
#include <korvanta/kernels/gate_weave_kernel.h>
#include <korvanta/kernels/gates_cache.h>
#include <korvanta/kernels/overscan_assembler.h>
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
  get_gates_cache().reset();  // so that it counts this queue's pictures alone
  OverscanKernel kernel(queue, s, source, destination);
  // Each frame shows two of the perforation pictures: assemble gate layers until every picture of
  // the set has been cut, so that the timed frames cut none.
  const auto& bundle = get_gate_repository().get(fnv1a64(s.overscan.id));
  const GateImageSet* pictures = bundle->negative_perforation.images;
  double frame = 0;
  for (int k = 0; k < 1000 && get_gates_cache().perforation_count() < pictures->size(); ++k) {
    OverscanAssembler(source, bundle, s.overscan, ++frame).make_layer();
  }
  // Two frames, as a render's first two: each makes a mask while the one before is still held.
  for (int k = 0; k < 2; ++k) {
    s.overscan.time = ++frame;
    kernel.set_state(s);
    kernel.process();
  }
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
