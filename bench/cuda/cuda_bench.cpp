// Speed of the CUDA stand-in on 3840 x 2160 float RGBA frames, each figure beside a memcpy of the
// same bytes on the same number of threads (1, 8 and all of the machine's):
// - a full-frame pass kernel: within 1.5x the memcpy at 8 workers; the same into a fresh allocation;
// - one linear-filtered fetch (a kernel making 16 per pixel): at most 4 ns per fetch per worker
//   (the counter ns_per_fetch_per_worker); a bilinear reduction to 1920 x 1080: within 3x memcpy;
// - a frame's upload and read-back through a float texture and through a half-float one (the
//   product's default precision): half within 2x float;
// - host-to-device and device-to-host copies of a frame, linear and into arrays: within 2x memcpy.
//
// Run: build/default/bench/cuda/korvanta_cuda_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <korvanta/bench/threads.h>
#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/kernels/cuda/texture_record.h>

namespace {

using korvanta::cuda::device::Texture2DRecord;
namespace host = korvanta::cuda_host;

constexpr int frame_width = 3840;
constexpr int frame_height = 2160;
constexpr size_t frame_bytes = size_t{frame_width} * frame_height * 16;

void check(int result, const char* what) {
  if (result != 0) {
    std::fprintf(stderr, "%s failed: %d\n", what, result);
    std::abort();
  }
}

// A texture as the GPU layer makes it: float or half RGBA, mirror addressing, normalized coordinates.
class Texture {
 public:
  Texture(int width, int height, bool half) {
    const cudaChannelFormatDesc desc = half ? cudaCreateChannelDesc<ushort4>() : cudaCreateChannelDesc<float4>();
    check(cudaMallocArray(&array_, &desc, width, height, cudaArraySurfaceLoadStore), "cudaMallocArray");
    cudaResourceDesc resource{};
    resource.resType = cudaResourceTypeArray;
    resource.res.array.array = array_;
    cudaTextureDesc t{};
    t.addressMode[0] = t.addressMode[1] = cudaAddressModeMirror;
    t.filterMode = half ? cudaFilterModePoint : cudaFilterModeLinear;
    t.normalizedCoords = 1;
    check(cudaCreateTextureObject(&record_.texture, &resource, &t, nullptr), "cudaCreateTextureObject");
    check(cudaCreateSurfaceObject(&record_.surface, &resource), "cudaCreateSurfaceObject");
    record_.width = width;
    record_.height = height;
    record_.normalized = true;
    record_.half = half;
    record_.element_size = half ? 8 : 16;
  }
  ~Texture() {
    cuTexObjectDestroy(record_.texture);
    cuSurfObjectDestroy(record_.surface);
    cudaFreeArray(array_);
  }
  Texture2DRecord* record() { return &record_; }
  cudaArray_t array() { return array_; }

  // Fills every texel with a varying, non-zero value (untouched memory would read from the zero page).
  void fill() {
    const size_t row = record_.width * record_.element_size;
    std::vector<unsigned char> bytes(row * record_.height);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<unsigned char>(i * 13 + 1);
    }
    check(cudaMemcpy2DToArrayAsync(array_, 0, 0, bytes.data(), row, row, record_.height, cudaMemcpyHostToDevice,
                                   nullptr),
          "fill");
  }

 private:
  cudaArray_t array_ = nullptr;
  Texture2DRecord record_{};
};

// One context with the module loaded, on a stand-in with the given worker count.
class Device {
 public:
  explicit Device(unsigned workers) {
    host::Config config = host::default_config();
    config.workers = workers;
    host::configure(config);
    check(cuCtxCreate(&context_, 0, 0), "cuCtxCreate");
    check(cuModuleLoad(&module_, KORVANTA_MODULE_PATH), "cuModuleLoad");
    check(cuModuleLoad(&bench_module_, KORVANTA_BENCH_MODULE_PATH), "cuModuleLoad");
  }
  ~Device() { cuCtxDestroy(context_); }

  void launch(const char* name, std::vector<void*> params, int width, int height) {
    CUfunction f = nullptr;
    if (cuModuleGetFunction(&f, module_, name) != CUDA_SUCCESS) {
      check(cuModuleGetFunction(&f, bench_module_, name), name);
    }
    const unsigned b = 16;
    check(cuLaunchKernel(f, (width + b - 1) / b, (height + b - 1) / b, 1, b, b, 1, 0, nullptr, params.data(), nullptr),
          name);
  }

 private:
  CUcontext context_ = nullptr;
  CUmodule module_ = nullptr;
  CUmodule bench_module_ = nullptr;
};

using korvanta::bench::memcpy_on_threads;

void BM_Memcpy_Frame(benchmark::State& state) { memcpy_on_threads(state, frame_bytes); }

// A tile small enough to stay in the caches: what remains is the stand-in's cost per thread.
constexpr int tile = 256;
constexpr size_t tile_bytes = size_t{tile} * tile * 16;

void BM_Memcpy_CachedTile(benchmark::State& state) { memcpy_on_threads(state, tile_bytes); }

// The pass kernel over a float texture of the given size, once before timing to warm the caches.
void pass_on_threads(benchmark::State& state, int width, int height) {
  Device device(static_cast<unsigned>(state.range(0)));
  Texture source(width, height, false), destination(width, height, false);
  source.fill();
  device.launch("kernel_korvanta_pass", {source.record(), destination.record()}, width, height);
  for (auto _ : state) {
    device.launch("kernel_korvanta_pass", {source.record(), destination.record()}, width, height);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 16);
}

void BM_Pass_CachedTile(benchmark::State& state) {
  pass_on_threads(state, tile, tile);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * tile * tile);
}

void BM_Pass_FloatFrame(benchmark::State& state) { pass_on_threads(state, frame_width, frame_height); }

// A pass into a texture made for it and released after, as a render's intermediate textures are:
// the allocation's pages are those a frame-sized block kept from the previous iteration.
void BM_Pass_FreshTexture(benchmark::State& state) {
  Device device(static_cast<unsigned>(state.range(0)));
  Texture source(frame_width, frame_height, false);
  source.fill();
  for (auto _ : state) {
    Texture destination(frame_width, frame_height, false);
    device.launch("kernel_korvanta_pass", {source.record(), destination.record()}, frame_width, frame_height);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

// Sixteen linear-filtered fetches per pixel of a 1920 x 1080 destination from a 4K source.
void sample16(benchmark::State& state, bool half) {
  const auto workers = static_cast<unsigned>(state.range(0));
  Device device(workers);
  Texture source(frame_width, frame_height, half), destination(frame_width / 2, frame_height / 2, false);
  source.fill();
  device.launch("bench_sample16", {source.record(), destination.record()}, frame_width / 2, frame_height / 2);
  for (auto _ : state) {
    device.launch("bench_sample16", {source.record(), destination.record()}, frame_width / 2, frame_height / 2);
  }
  const double fetches = 16.0 * (frame_width / 2) * (frame_height / 2);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * fetches));
  state.counters["ns_per_fetch_per_worker"] = benchmark::Counter(
      fetches * 1e-9 / workers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Sample16_Float(benchmark::State& state) { sample16(state, false); }
void BM_Sample16_Half(benchmark::State& state) { sample16(state, true); }

// A float frame from the host into a texture of the given precision and back, as the converters
// move it: linear copies to and from a staging buffer, and the two conversion kernels.
void upload_and_read_back(benchmark::State& state, bool half) {
  Device device(static_cast<unsigned>(state.range(0)));
  Texture texture(frame_width, frame_height, half);
  std::vector<float> pixels(frame_bytes / 4, 0.5f);
  void* staging = nullptr;
  check(cudaMalloc(&staging, frame_bytes), "cudaMalloc");
  const auto round_trip = [&] {
    check(cudaMemcpyAsync(staging, pixels.data(), frame_bytes, cudaMemcpyHostToDevice, nullptr), "upload");
    device.launch("kernel_buffer_to_texture", {&staging, texture.record()}, frame_width, frame_height);
    device.launch("kernel_texture_to_buffer", {texture.record(), &staging}, frame_width, frame_height);
    check(cudaMemcpyAsync(pixels.data(), staging, frame_bytes, cudaMemcpyDeviceToHost, nullptr), "read-back");
  };
  round_trip();
  for (auto _ : state) {
    round_trip();
  }
  cudaFree(staging);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_FloatUploadAndReadBack(benchmark::State& state) { upload_and_read_back(state, false); }
void BM_HalfUploadAndReadBack(benchmark::State& state) { upload_and_read_back(state, true); }

void BM_Bilinear_FrameToHalfSize(benchmark::State& state) {
  Device device(static_cast<unsigned>(state.range(0)));
  Texture source(frame_width, frame_height, false), destination(frame_width / 2, frame_height / 2, false);
  source.fill();
  device.launch("kernel_bilinear", {source.record(), destination.record()}, frame_width / 2, frame_height / 2);
  for (auto _ : state) {
    device.launch("kernel_bilinear", {source.record(), destination.record()}, frame_width / 2, frame_height / 2);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

// A frame between host memory and device memory, linear or into a texture's array.
void copy_frame(benchmark::State& state, bool to_device, bool array) {
  Device device(static_cast<unsigned>(state.range(0)));
  std::vector<unsigned char> host(frame_bytes, 1);
  Texture texture(frame_width, frame_height, false);
  void* linear = nullptr;
  check(cudaMalloc(&linear, frame_bytes), "cudaMalloc");
  const size_t row = size_t{frame_width} * 16;
  const auto copy = [&] {
    if (array && to_device) {
      check(cudaMemcpy2DToArrayAsync(texture.array(), 0, 0, host.data(), row, row, frame_height,
                                     cudaMemcpyHostToDevice, nullptr), "copy");
    } else if (array) {
      check(cudaMemcpy2DFromArrayAsync(host.data(), row, texture.array(), 0, 0, row, frame_height,
                                       cudaMemcpyDeviceToHost, nullptr), "copy");
    } else if (to_device) {
      check(cudaMemcpyAsync(linear, host.data(), frame_bytes, cudaMemcpyHostToDevice, nullptr), "copy");
    } else {
      check(cudaMemcpyAsync(host.data(), linear, frame_bytes, cudaMemcpyDeviceToHost, nullptr), "copy");
    }
  };
  copy();
  for (auto _ : state) {
    copy();
    benchmark::ClobberMemory();
  }
  cudaFree(linear);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void BM_Copy_HostToDevice(benchmark::State& state) { copy_frame(state, true, false); }
void BM_Copy_DeviceToHost(benchmark::State& state) { copy_frame(state, false, false); }
void BM_Copy_HostToArray(benchmark::State& state) { copy_frame(state, true, true); }
void BM_Copy_ArrayToHost(benchmark::State& state) { copy_frame(state, false, true); }

// 1, 8 and all of the machine's threads.
void worker_counts(benchmark::internal::Benchmark* b) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const int n : {1, 8}) {
    if (n < cores) {
      b->Arg(n);
    }
  }
  b->Arg(cores);
  b->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Memcpy_CachedTile)->Arg(1)->ArgName("threads")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Pass_CachedTile)->Arg(1)->ArgName("threads")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Memcpy_Frame)->Apply(worker_counts);
BENCHMARK(BM_Pass_FloatFrame)->Apply(worker_counts);
BENCHMARK(BM_Pass_FreshTexture)->Apply(worker_counts);
BENCHMARK(BM_Sample16_Float)->Apply(worker_counts);
BENCHMARK(BM_Sample16_Half)->Apply(worker_counts);
BENCHMARK(BM_Bilinear_FrameToHalfSize)->Apply(worker_counts);
BENCHMARK(BM_FloatUploadAndReadBack)->Apply(worker_counts);
BENCHMARK(BM_HalfUploadAndReadBack)->Apply(worker_counts);
BENCHMARK(BM_Copy_HostToDevice)->Apply(worker_counts);
BENCHMARK(BM_Copy_DeviceToHost)->Apply(worker_counts);
BENCHMARK(BM_Copy_HostToArray)->Apply(worker_counts);
BENCHMARK(BM_Copy_ArrayToHost)->Apply(worker_counts);

}  // namespace

BENCHMARK_MAIN();
