// Device memory: host memory (of no promised content) in a registry of allocations, so that any address inside
// an allocation finds it again.

#include <cstring>

#include "host.h"

namespace korvanta::cuda_host {

namespace {

// The allocation that holds an address, or none.
std::map<std::uintptr_t, Allocation>::const_iterator find_allocation(const State& s, std::uintptr_t address) {
  auto i = s.allocations.upper_bound(address);
  if (i == s.allocations.begin()) {
    return s.allocations.end();
  }
  --i;
  return address - i->first < i->second.size ? i : s.allocations.end();
}

}  // namespace

bool inside_allocation(const State& s, const void* address, size_t size) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  const auto i = find_allocation(s, a);
  return i != s.allocations.end() && size <= i->second.size - (a - i->first);
}

}  // namespace korvanta::cuda_host

using namespace korvanta::cuda_host;

extern "C" {

cudaError_t cudaMalloc(void** devPtr, size_t size) {
  if (devPtr == nullptr) {
    return cudaErrorInvalidValue;
  }
  *devPtr = nullptr;
  if (size == 0) {
    return cudaSuccess;
  }
  const int device = current_device();
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (!reserve_memory(s, device, size)) {
      return cudaErrorMemoryAllocation;
    }
  }
  const AlignedBlock block = allocate_block(size);
  std::lock_guard lock(s.mutex);
  if (block.raw == nullptr) {
    release_memory(s, device, size);
    return cudaErrorMemoryAllocation;
  }
  s.allocations.emplace(reinterpret_cast<std::uintptr_t>(block.data), Allocation{size, block.raw, device});
  *devPtr = block.data;
  return cudaSuccess;
}

cudaError_t cudaFree(void* devPtr) {
  if (devPtr == nullptr) {
    return cudaSuccess;
  }
  State& s = state();
  AlignedBlock block{};
  size_t size = 0;
  {
    std::lock_guard lock(s.mutex);
    const auto i = s.allocations.find(reinterpret_cast<std::uintptr_t>(devPtr));
    if (i == s.allocations.end() || i->second.raw == nullptr) {
      return cudaErrorInvalidValue;
    }
    release_memory(s, i->second.device, i->second.size);
    block = {i->second.raw, static_cast<unsigned char*>(devPtr)};
    size = i->second.size;
    s.allocations.erase(i);
  }
  free_block(block, size);
  return cudaSuccess;
}

// Registered host memory is device memory at the same address, as under unified addressing: it
// joins the registry of allocations until it is unregistered, and counts against no device.
cudaError_t cudaHostRegister(void* ptr, size_t size, unsigned int flags) {
  if (ptr == nullptr || size == 0 || (flags & ~static_cast<unsigned>(cudaHostRegisterMapped)) != 0) {
    return cudaErrorInvalidValue;
  }
  const auto a = reinterpret_cast<std::uintptr_t>(ptr);
  if (a > UINTPTR_MAX - size) {
    return cudaErrorInvalidValue;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  // No range of the registry may overlap it: the allocation below it, and any that starts inside.
  const auto above = s.allocations.lower_bound(a);
  const bool overlaps = (above != s.allocations.end() && above->first < a + size) || find_allocation(s, a) != s.allocations.end();
  if (overlaps) {
    return cudaErrorHostMemoryAlreadyRegistered;
  }
  s.allocations.emplace(a, Allocation{size, nullptr, current_device()});
  return cudaSuccess;
}

cudaError_t cudaHostUnregister(void* ptr) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  const auto i = s.allocations.find(reinterpret_cast<std::uintptr_t>(ptr));
  if (ptr == nullptr || i == s.allocations.end() || i->second.raw != nullptr) {
    return cudaErrorHostMemoryNotRegistered;
  }
  s.allocations.erase(i);
  return cudaSuccess;
}

cudaError_t cudaHostGetDevicePointer(void** pDevice, void* pHost, unsigned int flags) {
  if (pDevice == nullptr || flags != 0) {
    return cudaErrorInvalidValue;
  }
  *pDevice = nullptr;
  State& s = state();
  std::lock_guard lock(s.mutex);
  const auto i = find_allocation(s, reinterpret_cast<std::uintptr_t>(pHost));
  if (pHost == nullptr || i == s.allocations.end() || i->second.raw != nullptr) {
    return cudaErrorInvalidValue;
  }
  *pDevice = pHost;
  return cudaSuccess;
}

cudaError_t cudaMemcpyAsync(void* dst, const void* src, size_t count, enum cudaMemcpyKind kind,
                            cudaStream_t stream) {
  if (count == 0) {
    return cudaSuccess;
  }
  if (dst == nullptr || src == nullptr) {
    return cudaErrorInvalidValue;
  }
  const bool src_device = device_source(kind);
  const bool dst_device = device_target(kind);
  if (kind != cudaMemcpyHostToHost && kind != cudaMemcpyDefault && !src_device && !dst_device) {
    return cudaErrorInvalidMemcpyDirection;
  }
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!valid_stream(s, stream)) {
      return cudaErrorInvalidResourceHandle;
    }
    // Device ranges must lie inside one allocation: a copy past the end is a caller's fault that a
    // GPU would report too, and here it would corrupt host memory.
    if ((src_device && !inside_allocation(s, src, count)) || (dst_device && !inside_allocation(s, dst, count))) {
      return cudaErrorInvalidValue;
    }
  }
  // The copy itself runs unlocked so that queues on other threads are not serialised behind it.
  // Overlapping ranges are moved by one thread, whose memmove keeps them right.
  const auto d = reinterpret_cast<std::uintptr_t>(dst);
  const auto o = reinterpret_cast<std::uintptr_t>(src);
  if (d < o + count && o < d + count) {
    std::memmove(dst, src, count);
  } else {
    copy_rows(static_cast<unsigned char*>(dst), count, static_cast<const unsigned char*>(src), count, count, 1);
  }
  return cudaSuccess;
}

CUresult cuMemGetAddressRange(CUdeviceptr* pbase, size_t* psize, CUdeviceptr dptr) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  const auto i = find_allocation(s, static_cast<std::uintptr_t>(dptr));
  if (i == s.allocations.end()) {
    return CUDA_ERROR_NOT_FOUND;
  }
  if (pbase != nullptr) {
    *pbase = i->first;
  }
  if (psize != nullptr) {
    *psize = i->second.size;
  }
  return CUDA_SUCCESS;
}

}  // extern "C"
