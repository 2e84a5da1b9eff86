#pragma once
// Shared set-up of the GPU layer's tests: stand-in devices, borrowed queues and the recording module.

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/device_cache.h>

#include "recording_module.h"

namespace korvanta::test {

inline const std::string recording_module = KORVANTA_RECORDING_MODULE;

/// A device of the stand-in with `blocks` resident blocks per multiprocessor.
inline cudaDeviceProp device(int major = 8, int multiprocessors = 4, int blocks = 16) {
  cudaDeviceProp p = cuda_host::default_device();
  p.major = major;
  p.multiProcessorCount = multiprocessors;
  p.maxBlocksPerMultiProcessor = blocks;
  return p;
}

/// Configures the stand-in and makes a device cache over it. Caches live to the end of the process:
/// the layer's per-queue records outlive any one cache, and a stream address must not come back.
inline gpu_device_cache& make_cache(std::vector<cudaDeviceProp> devices, long fail_allocation_after = -1) {
  cuda_host::Config config = cuda_host::default_config();
  config.devices = std::move(devices);
  config.workers = 2;
  config.fail_allocation_after = fail_allocation_after;
  cuda_host::configure(config);
  static std::vector<std::unique_ptr<gpu_device_cache>> caches;
  caches.push_back(std::make_unique<gpu_device_cache>());
  return *caches.back();
}

/// A queue of a fresh cache over one device.
inline const void* make_queue(int major = 8, int blocks = 16) {
  return make_cache({device(major, 4, blocks)}).get_default_command_queue();
}

/// Sets the allocation countdown of the stand-in, keeping its devices.
inline void fail_allocations_after(long count) {
  cuda_host::Config config = cuda_host::current_config();
  config.fail_allocation_after = count;
  cuda_host::configure(config);
}

/// An encoder of no back end: the device-neutral defaults over overridable raw bytes.
struct BytesEncoder : CommandEncoder {
  std::size_t get_block_max_size() const override { return 256; }
  void set(const void*, std::size_t, int) override {}
  void set(const std::shared_ptr<MemoryHolder>&, int) override {}
  void set(const std::shared_ptr<TextureHolder>&, int) override {}
  using CommandEncoder::set;
};

/// The launches the recording module has seen, cleared by `take`.
inline std::vector<RecordedLaunch> take_launches() {
  void* handle = dlopen(recording_module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return {};
  using Log = std::vector<RecordedLaunch>* (*)();
  auto log = reinterpret_cast<Log>(dlsym(handle, "recorded_launches"));
  std::vector<RecordedLaunch> launches = std::move(*log());
  log()->clear();
  dlclose(handle);
  return launches;
}

}  // namespace korvanta::test
