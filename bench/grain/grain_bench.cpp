// Speed of film grain on a 3840 x 2160 float frame, beside a memcpy of the frame's bytes on the
// same number of stand-in workers: the whole frame (softening, grain field, resampling), then each
// step alone on the same frame.
// Goal at 8 workers: film grain at its defaults within 6x the memcpy, its grain field drawn once
// per frame.
//
// Run: build/default/bench/grain/korvanta_grain_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_grain_bench

#include <benchmark/benchmark.h>

#include <korvanta/bench/kernel_run.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/film_grain_kernel.h>
#include <korvanta/kernels/scan_grain_kernel.h>
#include <korvanta/states/state.h>

namespace {

using namespace korvanta;

using bench::frame_bytes;
using bench::frame_height;
using bench::frame_width;

void BM_Memcpy_Frame(benchmark::State& state) { bench::memcpy_on_threads(state, frame_bytes); }

// Frames of one grain kernel on the state `s`, each at its own time (`advance`) or all at one.
template <class Kernel>
void render_frames(benchmark::State& state, State s, bool advance) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  Kernel kernel(queue, s, source, destination);
  kernel.process();
  for (auto _ : state) {
    if (advance) s.grain_options.frame_time += 1;
    kernel.update(s);
    kernel.process();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

// Each frame at its own time, so that every frame draws its own field.
void BM_FilmGrain_Defaults(benchmark::State& state) { render_frames<FilmGrainKernel>(state, State{}, true); }

// One frame rendered again and again with the same options, as while a colourist adjusts another
// tool: the field drawn for it stays in the grain texture.
void BM_FilmGrain_SameFrameAgain(benchmark::State& state) {
  State s;
  s.grain_options.frame_time = 1;
  render_frames<FilmGrainKernel>(state, s, false);
}

// Scan grain at its defaults otherwise, each frame at its own time.
void BM_ScanGrain_Defaults(benchmark::State& state) {
  State s;
  s.grain_options.type = 1;
  render_frames<ScanGrainKernel>(state, s, true);
}

// The steps of one frame alone: the softening blur, the grain field, the resampler.
struct Steps {
  explicit Steps(benchmark::State& state)
      : queue(bench::queue_with_workers(static_cast<unsigned>(state.range(0)))),
        source(bench::textured_frame(queue, frame_width, frame_height)),
        destination(bench::textured_frame(queue, frame_width, frame_height)),
        kernel(queue, State{}, source, destination),
        grain(TextureHolder::Make(queue, kernel.grain_texture_desc())) {}
  const void* queue;
  std::shared_ptr<TextureHolder> source, destination;
  FilmGrainKernel kernel;
  std::shared_ptr<TextureHolder> grain;
};

void BM_FilmGrain_Softening(benchmark::State& state) {
  Steps steps(state);
  OpticalResolution blur(steps.queue, steps.kernel.optical_resolution_radius(), ChannelsTransform{}, 0, false, "");
  blur.process(steps.source, steps.destination);
  for (auto _ : state) blur.process(steps.source, steps.destination);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_FilmGrain_Generator(benchmark::State& state) {
  Steps steps(state);
  FilmGrainGenerator generator(steps.queue, steps.kernel.generator_options(), steps.source, steps.grain);
  generator.process();
  for (auto _ : state) generator.process();
  state.counters["grain_texels"] =
      static_cast<double>(steps.grain->get_width()) * static_cast<double>(steps.grain->get_height());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_FilmGrain_Resampler(benchmark::State& state) {
  Steps steps(state);
  FilmGrainGenerator(steps.queue, steps.kernel.generator_options(), steps.source, steps.grain).process();
  impl::FilmGrainKernelImpl resampler(steps.queue, State{}, false, steps.destination, steps.destination, steps.grain,
                                      nullptr);
  resampler.process();
  for (auto _ : state) resampler.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmGrain_Defaults)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmGrain_SameFrameAgain)->Apply(korvanta::bench::workers);
BENCHMARK(BM_ScanGrain_Defaults)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmGrain_Softening)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmGrain_Generator)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmGrain_Resampler)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
