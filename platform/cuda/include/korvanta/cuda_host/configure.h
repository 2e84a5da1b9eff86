#pragma once
// Test configuration of the CUDA stand-in: the devices it reports, the size of its worker pool,
// injected faults and the shuffled block order. Tests of a kernel that writes a texture it also
// reads turn the shuffled order on, as a GPU gives blocks and threads no order:
//
//   korvanta::cuda_host::Config config = korvanta::cuda_host::current_config();
//   config.shuffle_blocks = true;
//   cuda_host_configure(config);
//
// and a kernel that reads a neighbour written in the same launch then gives a result that differs
// from its reference. Configuration applies to the whole process from the next call on; contexts,
// streams and memory made earlier stay valid, and the allocation countdown restarts.

#include <cstddef>
#include <vector>

#include <korvanta/cuda_host/api.h>

namespace korvanta::cuda_host {

struct Config {
  /// One entry per device; device ordinal = index. Empty: no device at all.
  std::vector<cudaDeviceProp> devices;
  /// Threads that run the blocks of a launch; 0 means the machine's hardware threads.
  unsigned workers = 0;
  /// When >= 0, the allocation calls (cudaMalloc, cudaMallocArray, cudaMalloc3DArray) succeed this
  /// many more times, then fail with cudaErrorMemoryAllocation until reconfigured.
  long fail_allocation_after = -1;
  /// When set, every stream query (cuStreamGetCtx) fails with CUDA_ERROR_INVALID_HANDLE.
  bool fail_stream_query = false;
  /// When set, launches run their blocks in a random order, one block at a time and every other
  /// block's threads in reverse, instead of in launch order. The order differs from one launch to
  /// the next; `shuffle_seed` makes the sequence of orders repeatable.
  bool shuffle_blocks = false;
  unsigned long long shuffle_seed = 0x6b76636873687566ull;
  /// The strict mode of tests: kernels check every texel access and trap outside the texture
  /// (otherwise an access is checked once per row of threads and kept inside the texture), and
  /// fresh device memory is filled with a NaN pattern (all bits set), so that a kernel reading
  /// what nothing wrote gives NaN rather than the zeros no GPU promises. The process starts in
  /// it when the environment variable KORVANTA_CUDA_STRICT is set to 1.
  bool strict = false;
  /// When set, cuModuleLoad opens the baseline x86-64 build of a module even where the processor
  /// could run its x86-64-v3 build (the file of the same name with ".x86-64-v3" appended). The
  /// process starts with it set when the environment variable KORVANTA_CUDA_BASELINE is 1.
  bool baseline_module = false;
};

/// The default device: compute capability 8.6, one multiprocessor per hardware thread, 1024 threads
/// per block, 16 resident blocks per multiprocessor, texture limits of a current GPU, memory equal to
/// the machine's physical memory.
KORVANTA_CUDA_HOST_API cudaDeviceProp default_device();

/// The configuration the process starts with: one default device, default workers, no faults.
KORVANTA_CUDA_HOST_API Config default_config();

/// Replaces the current configuration.
KORVANTA_CUDA_HOST_API void configure(const Config& config);

/// The configuration in effect.
KORVANTA_CUDA_HOST_API Config current_config();

}  // namespace korvanta::cuda_host

/// Shorthand of the test API under its documented name.
inline void cuda_host_configure(const korvanta::cuda_host::Config& config) {
  korvanta::cuda_host::configure(config);
}
