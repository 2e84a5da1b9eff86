// Speed of the camera-side kernels of the input on a 3840 x 2160 float frame, each beside a memcpy
// of the frame's bytes on the same number of stand-in workers: the source boost with the developer
// on, the white balance, and the camera profile through a 64-point table.
//
// Run: build/default/bench/kernels/korvanta_camera_kernels_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_camera_kernels_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <korvanta/common/globals.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/camera_profile_kernel.h>
#include <korvanta/kernels/source_boost.h>
#include <korvanta/kernels/wb_kernel.h>
#include <korvanta/bench/frames.h>
#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>

#include "user/lut_fixture.h"

namespace {

using namespace korvanta;

constexpr std::size_t frame_width = 3840;
constexpr std::size_t frame_height = 2160;
constexpr std::size_t frame_bytes = frame_width * frame_height * 16;

State developing_state() {
  State state;
  state.input.camera.exposure.compensation = 0.5f;
  state.input.developer.enabled = true;
  state.input.developer.contrast.value = 30;
  state.input.developer.color_boost.value = 20;
  state.input.wb.temperature.value = 40;
  state.input.wb.tint.value = -10;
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

/// A camera profile of 64 points per axis, with the bench's own key in the product's key file.
State profile_state() {
  static const std::string folder = [] {
    const auto key = korvanta::testing::test_key();
    std::filesystem::create_directories(std::filesystem::path(profile_cipher_key_path()).parent_path());
    std::ofstream(profile_cipher_key_path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanta-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const auto curve = [](float r, float g, float b) { return std::array{r * r, g, 1 - b}; };
    korvanta::testing::write_lut_file(pattern + "/camera.clut", true, {{"nsid", "bench"}},
                                      {korvanta::testing::make_square_lut_png(8, curve)});
    return pattern;
  }();
  State state;
  state.input.camera.profile.storage_dir_path = folder;
  state.input.camera.profile.local_path = "/camera.clut";
  return state;
}

void BM_Memcpy_Frame(benchmark::State& state) { bench::memcpy_on_threads(state, frame_bytes); }
void BM_SourceBoost(benchmark::State& state) { run<SourceBoost>(state, developing_state()); }
void BM_WhiteBalance(benchmark::State& state) { run<WBKernel>(state, developing_state()); }
void BM_CameraProfile(benchmark::State& state) { run<CameraProfileKernel>(state, profile_state()); }

void workers(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Memcpy_Frame)->Apply(workers);
BENCHMARK(BM_SourceBoost)->Apply(workers);
BENCHMARK(BM_WhiteBalance)->Apply(workers);
BENCHMARK(BM_CameraProfile)->Apply(workers);

}  // namespace

BENCHMARK_MAIN();
