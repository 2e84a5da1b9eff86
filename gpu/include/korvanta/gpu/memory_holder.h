#pragma once
// A linear GPU buffer bound to kernels as a buffer argument.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <korvanta/common/error.h>

namespace korvanta {

class MemoryHolder : public std::enable_shared_from_this<MemoryHolder> {
 public:
  virtual ~MemoryHolder() = default;

  /// Length in bytes.
  virtual std::size_t get_length() const = 0;
  /// The device address.
  virtual const void* get_memory() = 0;
  virtual const void* get_memory() const = 0;
  /// The address of the stored device address (what a kernel parameter array points at), or null
  /// when there is no device memory.
  virtual const void* get_pointer() = 0;
  virtual const void* get_pointer() const = 0;
  /// Copies the whole buffer into host memory. 603 when there is no memory or the buffer is short,
  /// 400 on a CUDA failure.
  virtual Error get_bytes(void* buffer, std::size_t length) const = 0;
  virtual Error get_bytes(std::vector<std::uint8_t>& buffer) const = 0;

  /// A new device buffer of `length` bytes, filled from `host_buffer` when not null. `mem_flags`
  /// carries the texture description's memory flags; the CUDA back end has no use for them.
  /// Throws `std::runtime_error` for a zero length or a CUDA failure.
  static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* host_buffer, std::size_t length,
                                            int mem_flags = 1);
  /// A view of existing device memory from `device_memory` to the end of its allocation; it frees
  /// nothing.
  static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* device_memory);
  static std::shared_ptr<MemoryHolder> Make(const void* command_queue, void* device_memory);
  /// Host memory that kernels read and write in place while the holder lives (the queue's work on
  /// it is finished when it goes), or null where the device cannot map host memory or refuses this
  /// range: the caller then copies through a device buffer.
  static std::shared_ptr<MemoryHolder> Map(const void* command_queue, void* host_memory, std::size_t length);
};

}  // namespace korvanta
