// Speed of the film road's kernels on a 3840 x 2160 float frame, each beside a memcpy of the
// frame's bytes on the same number of stand-in workers: the film profile through three 64-point
// tables, the print at its defaults and at full strength, the two together as a chain renders
// them, and the further colour kernels (normalise, expand, saturation, colour head).
//
// Run: build/default/bench/kernels/korvanta_film_kernels_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_film_kernels_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <korvanta/bench/frames.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/common/globals.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/film_color_kernels.h>
#include <korvanta/kernels/film_print_kernel.h>
#include <korvanta/kernels/film_profile_kernel.h>

#include "user/lut_fixture.h"

namespace {

using namespace korvanta;

constexpr std::size_t frame_width = 3840;
constexpr std::size_t frame_height = 2160;
constexpr std::size_t frame_bytes = frame_width * frame_height * 16;

/// A film stock of three 64-point tables, with the bench's own key in the product's key file.
State film_state() {
  static const std::string folder = [] {
    const auto key = korvanta::testing::test_key();
    std::filesystem::create_directories(std::filesystem::path(profile_cipher_key_path()).parent_path());
    std::ofstream(profile_cipher_key_path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanta-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const auto curve = [](float r, float g, float b) { return std::array{r * r, g, 1 - b}; };
    const auto png = korvanta::testing::make_square_lut_png(8, curve);
    korvanta::testing::write_lut_file(pattern + "/film.mlut", false, {{"nsid", "bench"}}, {png, png, png});
    return pattern;
  }();
  State state;
  state.film.profile.storage_dir_path = folder;
  state.film.profile.local_path = "/film.mlut";
  return state;
}

template <class K>
void run(benchmark::State& state, const State& settings) {
  const void* queue = bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = bench::textured_frame(queue, frame_width, frame_height);
  const auto destination = bench::textured_frame(queue, frame_width, frame_height);
  K kernel(queue, settings, source, destination);
  kernel.process();
  for (auto _ : state) kernel.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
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
void BM_FilmProfile(benchmark::State& state) { run<FilmProfileKernel>(state, film_state()); }
void BM_FilmPrint_Defaults(benchmark::State& state) { run<FilmPrintKernel>(state, print_state(false)); }
void BM_FilmPrint_Strong(benchmark::State& state) { run<FilmPrintKernel>(state, print_state(true)); }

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
void BM_Expand(benchmark::State& state) { run<FilmExpandKernel>(state, expand_state()); }
void BM_Saturation(benchmark::State& state) { run<FilmSaturationKernel>(state, saturation_state()); }
void BM_ColorHead(benchmark::State& state) { run<ColorHeadKernel>(state, colour_head_state()); }

void workers(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Memcpy_Frame)->Apply(workers);
BENCHMARK(BM_FilmProfile)->Apply(workers);
BENCHMARK(BM_FilmPrint_Defaults)->Apply(workers);
BENCHMARK(BM_FilmPrint_Strong)->Apply(workers);
BENCHMARK(BM_FilmProfileThenPrint_Defaults)->Apply(workers);
BENCHMARK(BM_Normalize)->Apply(workers);
BENCHMARK(BM_Expand)->Apply(workers);
BENCHMARK(BM_Saturation)->Apply(workers);
BENCHMARK(BM_ColorHead)->Apply(workers);

}  // namespace

BENCHMARK_MAIN();
