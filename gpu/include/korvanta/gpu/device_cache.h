#pragma once
// The process-wide cache of CUDA devices and the command queues they lend.

#include <memory>
#include <vector>

namespace korvanta {

namespace impl {
struct gpu_device_cache;
}

namespace device {
/// The device id of a handle, -1 for null.
int get_id(const void* device);
}  // namespace device

class gpu_device_cache {
 public:
  /// Device-type bit of the CUDA devices.
  static constexpr int cuda_type = 2;

  /// Enumerates the devices and makes one context with 16 queues per device. Throws
  /// `std::runtime_error` when a context or stream cannot be made.
  gpu_device_cache();
  gpu_device_cache(const gpu_device_cache&) = delete;
  gpu_device_cache& operator=(const gpu_device_cache&) = delete;
  virtual ~gpu_device_cache();

  /// The handles of all devices when `type` has the CUDA bit, else none.
  virtual std::vector<const void*> get_device_list(int type) const;
  virtual std::vector<const void*> get_device_list() const;
  virtual const void* get_device(int id) const;
  /// The device with the most multiprocessors (the first of equals), or null without devices.
  virtual const void* get_default_device() const;
  /// A free queue of the device, marked in use; when all are lent another context with 16 more is
  /// made. Null when the device is unknown.
  virtual const void* get_command_queue(int device_id);
  virtual const void* get_default_command_queue();
  /// Marks the queue free again; false when no device owns it.
  virtual bool return_command_queue(const void* command_queue);

 private:
  std::shared_ptr<impl::gpu_device_cache> impl_;
};

/// The process-wide cache, made on first use.
gpu_device_cache& get_gpu_device_cache();

}  // namespace korvanta
