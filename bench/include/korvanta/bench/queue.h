#pragma once
// The command queue of the benchmarks: a stand-in with a given number of workers.

#include <memory>
#include <vector>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/device_cache.h>

namespace korvanta::bench {

/// A queue of a fresh device cache over a stand-in with `workers` workers. The caches stay alive,
/// as the layer's per-queue records do.
inline const void* queue_with_workers(unsigned workers) {
  cuda_host::Config config = cuda_host::default_config();
  config.workers = workers;
  cuda_host::configure(config);
  static std::vector<std::unique_ptr<gpu_device_cache>> caches;
  caches.push_back(std::make_unique<gpu_device_cache>());
  return caches.back()->get_default_command_queue();
}

}  // namespace korvanta::bench
