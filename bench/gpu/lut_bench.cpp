// A 65-point 3-D LUT applied to a 3840 x 2160 float frame with trilinear interpolation, through the
// GPU layer and the module's cube lookup, beside a memcpy of the frame's bytes on the same number of
// workers. Goal at 8 workers: within 3x the memcpy, for both. The stream transform, which applies a
// stream's table on the way into the working space, is measured beside it.
//
// Run: build/default/bench/gpu/korvanta_gpu_bench.ofx.bundle/Contents/Linux-x86-64/korvanta_gpu_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <korvanta/bench/queue.h>
#include <korvanta/bench/threads.h>
#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/clut.h>
#include <korvanta/gpu/device_cache.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/stream_transform.h>

namespace {

using korvanta::TextureHolder;

constexpr std::size_t frame_width = 3840;
constexpr std::size_t frame_height = 2160;
constexpr std::size_t frame_bytes = frame_width * frame_height * 16;
constexpr std::size_t lut_size = 65;

void BM_Memcpy_Frame(benchmark::State& state) { korvanta::bench::memcpy_on_threads(state, frame_bytes); }

// A smooth table that is no identity, red fastest.
std::vector<float> table_points() {
  std::vector<float> points;
  for (std::size_t k = 0; k < lut_size; ++k)
    for (std::size_t j = 0; j < lut_size; ++j)
      for (std::size_t i = 0; i < lut_size; ++i) {
        const float r = i / 64.0f, g = j / 64.0f, b = k / 64.0f;
        points.insert(points.end(), {std::sqrt(r), g * g, 0.5f * (b + r), 1.0f});
      }
  return points;
}

// Colours vary smoothly across the frame, as in footage: red across, green down, blue in waves.
std::shared_ptr<TextureHolder> frame(const void* queue, bool filled) {
  korvanta::TextureDesc desc;
  desc.width = frame_width;
  desc.height = frame_height;
  if (!filled) return TextureHolder::Make(queue, desc);
  std::vector<float> pixels;
  pixels.reserve(frame_width * frame_height * 4);
  for (std::size_t y = 0; y < frame_height; ++y)
    for (std::size_t x = 0; x < frame_width; ++x) {
      const float u = x / float(frame_width - 1), v = y / float(frame_height - 1);
      pixels.insert(pixels.end(), {u, v, 0.5f + 0.5f * std::sin(12.0f * u + 7.0f * v), 1.0f});
    }
  return TextureHolder::Make(queue, desc, pixels.data());
}

void BM_Lut3D65_Frame(benchmark::State& state) {
  const void* queue = korvanta::bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  korvanta::CLutCubeInput lut(queue);
  if (lut.load_from_data(table_points(), lut_size)) {
    state.SkipWithError("the table could not be loaded");
    return;
  }
  const auto source = frame(queue, true);
  const auto destination = frame(queue, false);
  // The cube-to-square conversion looks each texel of its argument 0 up in the cube of argument 2.
  const korvanta::Function apply(queue, "kernel_convert3DLut_to_2DLut");
  const auto run = [&] {
    apply.execute([&](korvanta::CommandEncoder& encoder) {
      encoder.set(source, 0);
      encoder.set(destination, 1);
      encoder.set(lut.get_texture(), 2);
      return korvanta::CommandEncoder::Size::From(destination);
    });
  };
  run();
  for (auto _ : state) run();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_StreamTransform65_Frame(benchmark::State& state) {
  const void* queue = korvanta::bench::queue_with_workers(static_cast<unsigned>(state.range(0)));
  static const std::vector<float> points = table_points();
  korvanta::StreamSpace space;
  space.id = "bench_space";
  space.transform_lut.is_identity = false;
  space.transform_lut.forward = korvanta::CompiledLut{true, static_cast<std::int32_t>(lut_size), 4, points.data()};
  const auto source = frame(queue, true);
  const auto destination = frame(queue, false);
  korvanta::StreamTransform transform(queue, source, destination, space, 1, 1.0f);
  transform.process();
  for (auto _ : state) transform.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

BENCHMARK(BM_Memcpy_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_Lut3D65_Frame)->Apply(korvanta::bench::workers);
BENCHMARK(BM_StreamTransform65_Frame)->Apply(korvanta::bench::workers);

}  // namespace

BENCHMARK_MAIN();
