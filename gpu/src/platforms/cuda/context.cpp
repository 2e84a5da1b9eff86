/*
 * Works out which CUDA context, device and limits belong to a stream, and remembers the answer for
 * the whole process. The Context constructor first looks in a map keyed by stream; on a miss it
 * asks the driver, pushes the context to learn its device, reads the device's limits and stores
 * them. Later Context objects for the same stream copy that record. push and pop must be paired,
 * which ScopedPush does for a scope.
 */
#include "context.h"

#include <cstring>
#include <exception>
#include <map>
#include <mutex>

#include "check.h"

namespace korvanta::cuda {

// Carries each Context field except the queue, which is the map's key. A field added to Context
// must be added to of and into as well, or it keeps its default on a map hit.
struct ContextFields {
  DeviceRef device_ref;
  bool half_float;
  std::size_t max_threads_per_block;
  std::array<int, 3> max_block_size, max_texture_1d, max_texture_2d, max_texture_3d;

  static ContextFields of(const Context& c) {
    return {c.device_ref_,     c.half_float_,     c.max_threads_per_block_, c.max_block_size_,
            c.max_texture_1d_, c.max_texture_2d_, c.max_texture_3d_};
  }
  void into(Context& c) const {
    c.device_ref_ = device_ref;
    c.half_float_ = half_float;
    c.max_threads_per_block_ = max_threads_per_block;
    c.max_block_size_ = max_block_size;
    c.max_texture_1d_ = max_texture_1d;
    c.max_texture_2d_ = max_texture_2d;
    c.max_texture_3d_ = max_texture_3d;
  }
};

namespace {

struct RecordMap {
  std::mutex mutex;
  std::map<CUstream, ContextFields> records;
};

RecordMap& record_map() {
  static RecordMap map;
  return map;
}

}  // namespace

cudaDeviceProp device_properties(int device_id) {
  cudaDeviceProp properties;
  std::memset(&properties, 0, sizeof properties);
  cudaGetDeviceProperties(&properties, device_id);
  return properties;
}

Context::Context(const void* command_queue)
    : command_queue_(static_cast<CUstream>(const_cast<void*>(command_queue))) {
  RecordMap& map = record_map();
  // Held through the driver queries too, so two threads that bring the same new stream do not both
  // fill its record.
  std::lock_guard lock(map.mutex);
  if (auto found = map.records.find(command_queue_); found != map.records.end()) {
    // A stream destroyed with its context may come back at the same address in another one.
    CUcontext current = nullptr;
    if (cuStreamGetCtx(command_queue_, &current) != CUDA_SUCCESS || current == found->second.device_ref.context) {
      found->second.into(*this);
      return;
    }
    // The old entry has to go, because emplace below does nothing when the key is already there.
    map.records.erase(found);
  }
  KORVANTA_CUDA_CHECK(cuStreamGetCtx(get_cu_command_queue(), &device_ref_.context));
  // cuCtxGetDevice answers for the current context, hence the push around it.
  push();
  try {
    KORVANTA_CUDA_CHECK(cuCtxGetDevice(&device_ref_.device_id));
  } catch (...) {
    pop_quietly();
    throw;
  }
  pop();
  const cudaDeviceProp properties = device_properties(device_ref_.device_id);
  half_float_ = properties.major >= 5;
  max_threads_per_block_ = static_cast<std::size_t>(properties.maxThreadsPerBlock);
  max_block_size_ = {properties.maxThreadsDim[0], properties.maxThreadsDim[1], properties.maxThreadsDim[2]};
  // Axes that a texture type does not have are given as 1.
  max_texture_1d_ = {properties.maxTexture1D, 1, 1};
  max_texture_2d_ = {properties.maxTexture2D[0], properties.maxTexture2D[1], 1};
  max_texture_3d_ = {properties.maxTexture3D[0], properties.maxTexture3D[1], properties.maxTexture3D[2]};
  map.records.emplace(command_queue_, ContextFields::of(*this));
}

void Context::push() { KORVANTA_CUDA_CHECK(cuCtxPushCurrent(get_command_context())); }

// The popped context is written into the record, so an unpaired push in between would leave a
// foreign context there.
void Context::pop() { KORVANTA_CUDA_CHECK(cuCtxPopCurrent(&(device_ref_.context))); }

std::array<int, 3> Context::get_max_texture_size(TextureDesc::Type type) const {
  switch (type) {
    case TextureDesc::type_1d:
      return max_texture_1d_;
    case TextureDesc::type_2d:
      return max_texture_2d_;
    case TextureDesc::type_3d:
      return max_texture_3d_;
  }
  return {1, 1, 1};
}

ScopedPush::~ScopedPush() noexcept(false) {
  // Compares with the count at construction rather than with 0: a scope opened while another
  // exception is already unwinding still gets the checked pop.
  if (std::uncaught_exceptions() > exceptions_) {
    pop_quietly();
    return;
  }
  context_.pop();
}

}  // namespace korvanta::cuda
