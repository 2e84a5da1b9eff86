// Speed of the film road's kernels on a 3840 x 2160 float frame, each beside a memcpy of the
// frame's bytes on the same number of stand-in workers: the film profile through three 64-point
// tables, the print at its defaults and at full strength, the two together as a chain renders
// them, and the further colour kernels (normalise, expand, saturation, colour head).
//
// Run: build/default/bench/kernels/korvanta_film_kernels_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_film_kernels_bench

#include <benchmark/benchmark.h>

#include <korvanta/bench/profile_run.h>
#include <korvanta/bench/threads.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/film_color_kernels.h>
#include <korvanta/kernels/film_print_kernel.h>
#include <korvanta/kernels/film_profile_kernel.h>

namespace {

using namespace korvanta;
using bench::frame_bytes;
using bench::frame_height;
using bench::frame_width;
using bench::run_kernel;

/// A film stock of three 64-point tables.
State film_state() {
  static const std::string folder = bench::write_profile_folder("film.mlut", false, 3);
  State state;
  state.film.profile.storage_dir_path = folder;
  state.film.profile.local_path = "/film.mlut";
  return state;
}

State print_state(bool strong) {
  State state;
  if (strong) {
    state.print_options.exposure = 0.5f;
    state.print_options.tonal_contrast.value = 10;
  }
  return state;
}

State colour_head_state() {
  State state;
  state.print_options.color_head.yellow.value = 10;
  state.print_options.color_head.magenta.value = -5;
  state.print_options.toning.enabled = true;
  state.print_options.toning.shadows.value = -30;
  state.print_options.toning.highlights.value = 20;
  return state;
}

State expand_state() {
  State state;
  state.expand.blacks.value = 5;
  state.expand.whites.value = 95;
  return state;
}

State saturation_state() {
  State state;
  state.print_options.saturation.value = 70;
  return state;
}

void BM_Memcpy_Frame(benchmark::State& state) { bench::memcpy_on_threads(state, frame_bytes); }
void BM_FilmProfile(benchmark::State& state) { run_kernel<FilmProfileKernel>(state, film_state()); }
void BM_FilmPrint_Defaults(benchmark::State& state) { run_kernel<FilmPrintKernel>(state, print_state(false)); }
void BM_FilmPrint_Strong(benchmark::State& state) { run_kernel<FilmPrintKernel>(state, print_state(true)); }

/// The film profile then the print at their defaults, as two items of a chain: source to a
/// working frame, and back.
void BM_FilmProfileThenPrint_Defaults(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto middle = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  FilmProfileKernel film(queue, film_state(), source, middle);
  FilmPrintKernel print(queue, print_state(false), middle, destination);
  film.process();
  print.process();
  for (auto _ : state) {
    film.process();
    print.process();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_Normalize(benchmark::State& state) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  FilmNormalizeKernel kernel(queue, source, destination, false);
  kernel.process();
  for (auto _ : state) kernel.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}
void BM_Expand(benchmark::State& state) { run_kernel<FilmExpandKernel>(state, expand_state()); }
void BM_Saturation(benchmark::State& state) { run_kernel<FilmSaturationKernel>(state, saturation_state()); }
void BM_ColorHead(benchmark::State& state) { run_kernel<ColorHeadKernel>(state, colour_head_state()); }

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmProfile)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmPrint_Defaults)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmPrint_Strong)->Apply(korvanta::bench::workers);
BENCHMARK(BM_FilmProfileThenPrint_Defaults)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Normalize)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Expand)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Saturation)->Apply(korvanta::bench::workers);
BENCHMARK(BM_ColorHead)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
