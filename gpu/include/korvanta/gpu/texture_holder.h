#pragma once
// A GPU texture with shared ownership, and the operations that make transformed copies of one.

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <korvanta/common/error.h>
#include <korvanta/gpu/texture_desc.h>

namespace korvanta {

namespace texture {

/// Raised when a texture cannot be allocated or filled; the render path reports it to the user.
class memory_exception : public std::exception {
 public:
  explicit memory_exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace texture

/// Bit 0 and bit 1 select the two mirror axes of `TextureHolder::Flip`.
enum FlipMode : int {
  flip_none = 0,
  flip_horizontal = 1,
  flip_vertical = 2,
  flip_both = 3,
};

/// Quarter turns of `TextureHolder::Rotate90`; every mode but `rotate_none` swaps width and height.
enum Rotate90Mode : int {
  rotate_none = 0,
  rotate_clockwise = 1,
  rotate_counter_clockwise = 2,
};

class TextureHolder : public std::enable_shared_from_this<TextureHolder> {
 public:
  virtual ~TextureHolder() = default;

  virtual const void* get_command_queue() const = 0;
  /// The back end's texture record, which kernel arguments bind.
  virtual void* get_memory() = 0;
  virtual const void* get_memory() const = 0;

  /// Copies the pixels into host memory, `get_host_length` bytes: float RGBA for format 0 (converted
  /// from half floats where the texture stores them), the stored elements for the other formats.
  /// The copy is queued on the texture's queue. 603 for a short buffer, 400 for a CUDA failure.
  virtual Error get_bytes(void* buffer, std::size_t length) const = 0;
  /// Resizes the list to the host form of the pixels and copies them into it.
  virtual Error get_bytes(std::vector<float>& buffer) const = 0;
  /// Copies the stored elements, `get_length` bytes, into device memory. 603 for a null pointer.
  virtual Error copy_to_device(void* device_buffer) const = 0;

  virtual std::size_t get_width() const = 0;
  virtual std::size_t get_height() const = 0;
  virtual std::size_t get_depth() const = 0;
  virtual std::size_t get_channels() const = 0;
  /// Bytes of device storage.
  virtual std::size_t get_length() const = 0;
  /// Bytes of the host form that `get_bytes` writes and uploads read.
  virtual std::size_t get_host_length() const = 0;
  virtual TextureDesc::PixelFormat get_pixel_format() const = 0;
  virtual TextureDesc::Type get_type() const = 0;
  virtual TextureDesc get_desc() const = 0;

  /// Makes a texture on the queue, filled from `pixels` when not null (host memory in host form, or
  /// device memory when `device` is set). Throws `texture::memory_exception` only.
  static std::shared_ptr<TextureHolder> Make(const void* command_queue, const TextureDesc& desc,
                                             const void* pixels = nullptr, bool device = false);

  /// A copy without the given fractions of width (left, right) and height (top, bottom); empty when
  /// nothing remains.
  static std::shared_ptr<TextureHolder> Crop(const std::shared_ptr<TextureHolder>& source, float left, float right,
                                             float top, float bottom, TextureDesc::PixelFormat format);
  static std::shared_ptr<TextureHolder> Crop(const std::shared_ptr<TextureHolder>& source, float left, float right,
                                             float top, float bottom);
  static std::shared_ptr<TextureHolder> Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode,
                                             TextureDesc::PixelFormat format);
  static std::shared_ptr<TextureHolder> Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode);
  static std::shared_ptr<TextureHolder> Rotate90(const std::shared_ptr<TextureHolder>& source, Rotate90Mode mode,
                                                 TextureDesc::PixelFormat format);
  static std::shared_ptr<TextureHolder> Rotate90(const std::shared_ptr<TextureHolder>& source, Rotate90Mode mode);
};

}  // namespace korvanta
