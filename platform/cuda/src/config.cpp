/*
 * Builds the configuration the process starts with, swaps in another on request and keeps the
 * per-device memory accounts. The shared state is created on first use, and configure() later goes
 * through the same apply step under the state mutex. reserve_memory and release_memory leave the
 * locking to their caller.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host.h"

namespace korvanta::cuda_host {
namespace {

size_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) {
    return size_t{1} << 32;
  }
  return static_cast<size_t>(pages) * static_cast<size_t>(page_size);
}

unsigned hardware_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

void apply(State& s, const Config& config) {
  s.config = config;
  s.allocations_left = config.fail_allocation_after;
  // Only ever grows: the usage of a device absent from the new configuration stays on record, so
  // release_memory can still lower it. With 3 entries and 1 configured device, 3 remain.
  s.device_used.resize(std::max(s.device_used.size(), config.devices.size()), 0);
}

}  // namespace

State& state() {
  static State* const instance = [] {
    // A local static is initialized once even when threads race, so apply needs no lock here.
    // default_config must not call state(), which would re-enter this initializer.
    auto* s = new State;
    apply(*s, default_config());
    return s;
  }();
  return *instance;
}

cudaDeviceProp default_device() {
  cudaDeviceProp p{};
  std::strncpy(p.name, "Korvanta CPU Device", sizeof p.name - 1);
  p.totalGlobalMem = physical_memory();
  p.maxThreadsPerBlock = 1024;
  p.canMapHostMemory = 1;
  p.maxThreadsDim[0] = 1024;
  p.maxThreadsDim[1] = 1024;
  p.maxThreadsDim[2] = 64;
  p.major = 8;
  p.minor = 6;
  p.multiProcessorCount = static_cast<int>(hardware_threads());
  p.maxTexture1D = 131072;
  p.maxTexture2D[0] = 131072;
  p.maxTexture2D[1] = 65536;
  p.maxTexture3D[0] = 16384;
  p.maxTexture3D[1] = 16384;
  p.maxTexture3D[2] = 16384;
  p.maxBlocksPerMultiProcessor = 16;
  return p;
}

Config default_config() {
  Config c;
  c.devices.push_back(default_device());
  const char* strict = std::getenv("KORVANTA_CUDA_STRICT");
  c.strict = strict != nullptr && std::strcmp(strict, "1") == 0;
  const char* baseline = std::getenv("KORVANTA_CUDA_BASELINE");
  c.baseline_module = baseline != nullptr && std::strcmp(baseline, "1") == 0;
  return c;
}

void configure(const Config& config) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  apply(s, config);
}

Config current_config() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.config;
}

unsigned workers_of(const Config& config) { return config.workers == 0 ? hardware_threads() : config.workers; }

unsigned worker_count() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return workers_of(s.config);
}

bool reserve_memory(State& s, int device, size_t bytes) {
  if (s.allocations_left == 0) {
    return false;
  }
  if (device < 0 || static_cast<size_t>(device) >= s.config.devices.size()) {
    return false;
  }
  const size_t total = s.config.devices[device].totalGlobalMem;
  size_t& used = s.device_used[device];
  // The clamp keeps the subtraction from wrapping when a new configuration gives less memory than
  // is in use: with total 100 and used 120, nothing is free and a request for 1 byte fails.
  if (bytes > total - std::min(total, used)) {
    return false;
  }
  // A negative budget is never counted down, so it sets no limit. A request refused above uses up
  // none of it.
  if (s.allocations_left > 0) {
    --s.allocations_left;
  }
  used += bytes;
  return true;
}

void release_memory(State& s, int device, size_t bytes) {
  if (device >= 0 && static_cast<size_t>(device) < s.device_used.size()) {
    size_t& used = s.device_used[device];
    used -= std::min(used, bytes);
  }
}

}  // namespace korvanta::cuda_host
