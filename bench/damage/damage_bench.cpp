// Speed of film damage on a 3840 x 2160 float frame, beside a memcpy of the frame's bytes on the
// same number of stand-in workers.
// Goal at 8 workers: damage at its defaults (dust, hairs and scratches, amount jitter on) within
// 4x the memcpy; the tiles are decoded and uploaded once, before the timed frames.
//
// Run: build/default/bench/damage/korvanta_damage_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_damage_bench

#include <benchmark/benchmark.h>

#include <korvanta/bench/kernel_run.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/kernels/film_damage_kernel.h>
#include <korvanta/kernels/patch_cache.h>
#include <korvanta/states/state.h>

namespace {

using namespace korvanta;

using bench::frame_bytes;
using bench::frame_height;
using bench::frame_width;
// Frames drawn before timing: every tile the timed frames choose is then on the device.
constexpr int warm_frames = 64;

void BM_Memcpy_Frame(benchmark::State& state) { bench::memcpy_on_threads(state, frame_bytes); }

void BM_FilmDamage_Defaults(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  State s;
  s.film_damage.enabled = true;
  FilmDamageKernel kernel(queue, s, source, destination);
  for (int frame = 0; frame < warm_frames; ++frame) {
    s.film_damage.frame_time = frame;
    kernel.set_state(s);
    kernel.process();
  }
  const std::uint64_t decoded = get_patch_cache()->decodes();
  double frame = 0;
  for (auto _ : state) {
    s.film_damage.frame_time = frame;
    frame = frame + 1 < warm_frames ? frame + 1 : 0;
    kernel.set_state(s);
    kernel.process();
  }
  state.counters["decodes_while_timed"] = static_cast<double>(get_patch_cache()->decodes() - decoded);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmDamage_Defaults)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
