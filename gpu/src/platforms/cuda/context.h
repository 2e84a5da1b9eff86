#pragma once
// The per-queue record of CUDA context, device and device limits that every GPU object holds and
// pushes around its CUDA calls.

#include <array>
#include <cstddef>

#include <korvanta/cuda_host/cuda_api.h>
#include <korvanta/gpu/texture_desc.h>

namespace korvanta::cuda {

struct DeviceRef {
  CUcontext context = nullptr;
  int device_id = 0;
};

class Context {
 public:
  /// Looks the queue up in the process-wide record map, querying CUDA on its first use. Throws
  /// `std::runtime_error` when the queue is not a valid stream.
  explicit Context(const void* command_queue);

  /// `cuCtxPushCurrent` of the queue's context, checked.
  void push();
  /// `cuCtxPopCurrent` into the record, checked.
  void pop();

  CUstream get_cu_command_queue() const { return command_queue_; }
  CUcontext get_command_context() const { return device_ref_.context; }
  int get_device_id() const { return device_ref_.device_id; }
  bool is_half_float() const { return half_float_; }
  std::size_t get_max_threads_per_block() const { return max_threads_per_block_; }
  std::array<int, 3> get_max_block_size() const { return max_block_size_; }
  std::array<int, 3> get_max_texture_size(TextureDesc::Type type) const;

 private:
  friend struct ContextFields;
  CUstream command_queue_ = nullptr;
  DeviceRef device_ref_;
  bool half_float_ = false;
  std::size_t max_threads_per_block_ = 16;
  std::array<int, 3> max_block_size_{1, 1, 1};
  std::array<int, 3> max_texture_1d_{1, 1, 1};
  std::array<int, 3> max_texture_2d_{1, 1, 1};
  std::array<int, 3> max_texture_3d_{1, 1, 1};
};

/// Pushes a record's context for the scope and pops it on every path out of it, quietly on the way
/// out of an exception.
class ScopedPush {
 public:
  explicit ScopedPush(Context& context) : context_(context) { context_.push(); }
  ~ScopedPush() noexcept(false);
  ScopedPush(const ScopedPush&) = delete;
  ScopedPush& operator=(const ScopedPush&) = delete;

 private:
  Context& context_;
  int exceptions_ = std::uncaught_exceptions();
};

/// Pops the calling thread's current context where nothing may throw: in destructors and on paths
/// that already fail, where the error that is leaving says more.
inline void pop_quietly() noexcept {
  CUcontext ignored;
  cuCtxPopCurrent(&ignored);
}

/// The properties of a device, zeroed first; the result of the query is not looked at.
cudaDeviceProp device_properties(int device_id);

}  // namespace korvanta::cuda
