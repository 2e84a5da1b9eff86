#pragma once
// The kernel-argument encoder: typed set operations by parameter index, and the launch shape.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <korvanta/common/math.h>
#include <korvanta/gpu/math_types.h>
#include <korvanta/states/stream_space.h>

namespace korvanta {

class MemoryHolder;
class TextureHolder;

class CommandEncoder {
 public:
  /// The extent a launch covers.
  struct Size {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t depth = 0;
    /// The texture's extent; {0, 0, 0} for an empty pointer.
    static Size From(const std::shared_ptr<TextureHolder>& texture);
  };
  struct Extent3 {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t depth = 0;
  };
  /// The launch shape.
  struct ComputeSize {
    Extent3 grid;
    Extent3 block;
    /// Blocks along width times blocks along height.
    std::size_t blocks_count = 0;
  };

  virtual ~CommandEncoder() = default;

  /// The device's maximum threads per block.
  virtual std::size_t get_block_max_size() const = 0;
  virtual ComputeSize get_compute_size(const std::shared_ptr<TextureHolder>& texture) const;
  virtual ComputeSize get_compute_size(const Size& size) const;
  /// Device-neutral rule: a block of at most the device's threads, a grid counted in threads and
  /// rounded up to whole blocks.
  virtual ComputeSize get_compute_size(std::size_t width, std::size_t height, std::size_t depth) const;

  /// The device-neutral rule for a device of `threads` threads per block: up to 256 threads a block
  /// 16 wide, up to 1024 a block 16 high, beyond that 32 high; the grid counted in threads.
  static ComputeSize threads_rule(std::size_t threads, std::size_t width, std::size_t height, std::size_t depth);
  /// The CUDA rule: square blocks of `edge` (the device's resident blocks per multiprocessor, at
  /// least 1), the grid counted in blocks; depth is neither divided nor rounded.
  static ComputeSize resident_blocks_rule(std::size_t edge, std::size_t width, std::size_t height, std::size_t depth);

  /// The stream-space record of the stream transform kernels, 236 bytes; the host addresses of the
  /// tables are not part of it.
  virtual void set(const StreamSpace& value, int index);
  virtual void set(const math::bool4& value, int index);
  virtual void set(const math::bool3& value, int index);
  virtual void set(const math::bool2& value, int index);
  virtual void set(const math::int4& value, int index);
  virtual void set(const math::int3& value, int index);
  virtual void set(const math::int2& value, int index);
  virtual void set(const math::uint4& value, int index);
  virtual void set(const math::uint3& value, int index);
  virtual void set(const math::uint2& value, int index);
  virtual void set(const math::float4x4& value, int index);
  virtual void set(const math::float3x3& value, int index);
  virtual void set(const math::float2x2& value, int index);
  virtual void set(const math::float4& value, int index);
  virtual void set(const math::float3& value, int index);
  virtual void set(const math::float2& value, int index);
  virtual void set(float value, int index);
  virtual void set(std::uint32_t value, int index);
  virtual void set(std::uint16_t value, int index);
  virtual void set(std::uint8_t value, int index);
  virtual void set(std::int32_t value, int index);
  virtual void set(std::int16_t value, int index);
  virtual void set(std::int8_t value, int index);
  virtual void set(char value, int index);
  virtual void set(bool value, int index);
  /// The bytes, copied, passed by value.
  virtual void set(const void* bytes, std::size_t count, int index) = 0;
  /// The buffer's device address; an empty pointer leaves the parameter as it was.
  virtual void set(const std::shared_ptr<MemoryHolder>& buffer, int index) = 0;
  /// The texture's kernel record, read from the live record at launch.
  virtual void set(const std::shared_ptr<TextureHolder>& texture, int index) = 0;
};

}  // namespace korvanta
