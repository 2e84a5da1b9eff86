// Speed of the camera-side kernels of the input on a 3840 x 2160 float frame, each beside a memcpy
// of the frame's bytes on the same number of stand-in workers: the source boost with the developer
// on, the white balance, and the camera profile through a 64-point table.
//
// Run: build/default/bench/kernels/korvanta_camera_kernels_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_camera_kernels_bench

#include <benchmark/benchmark.h>

#include <korvanta/bench/profile_run.h>
#include <korvanta/bench/threads.h>
#include <korvanta/kernels/camera_profile_kernel.h>
#include <korvanta/kernels/source_boost.h>
#include <korvanta/kernels/wb_kernel.h>

namespace {

using namespace korvanta;
using bench::frame_bytes;
using bench::run_kernel;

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

/// A camera profile of 64 points per axis.
State profile_state() {
  static const std::string folder = bench::write_profile_folder("camera.clut", true, 1);
  State state;
  state.input.camera.profile.storage_dir_path = folder;
  state.input.camera.profile.local_path = "/camera.clut";
  return state;
}

void BM_Memcpy_Frame(benchmark::State& state) { bench::memcpy_on_threads(state, frame_bytes); }
void BM_SourceBoost(benchmark::State& state) { run_kernel<SourceBoost>(state, developing_state()); }
void BM_WhiteBalance(benchmark::State& state) { run_kernel<WBKernel>(state, developing_state()); }
void BM_CameraProfile(benchmark::State& state) { run_kernel<CameraProfileKernel>(state, profile_state()); }

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_SourceBoost)->Apply(korvanta::bench::workers);
BENCHMARK(BM_WhiteBalance)->Apply(korvanta::bench::workers);
BENCHMARK(BM_CameraProfile)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
