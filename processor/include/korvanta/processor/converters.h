#pragma once
// Moving pixels between an RGBA float buffer (four floats per pixel) and a texture. Both converters
// do their work at construction, queued on the command queue.
//
// `row_bytes` is the distance from one row to the next as an OpenFX image gives it: 0 or
// width x 16 for rows without padding, larger for padded rows, negative for a buffer that holds
// its top row first (the pointer then names the bottom row, which lies last in memory).

#include <cstddef>
#include <memory>
#include <string>

#include <korvanta/gpu/command.h>

namespace korvanta {
class TextureHolder;
}

namespace korvanta::processor {

/// Makes a texture from a buffer: float RGBA, or with `conversion` the half-float format where the
/// device allows it.
class Rgba2Texture : public Function {
 public:
  /// `device_buffer`: the buffer is device memory. Throws `texture::memory_exception` when the
  /// texture cannot be made and `std::runtime_error` when the upload fails or a device buffer ends
  /// before the image.
  Rgba2Texture(const void* command_queue, const float* buffer, std::size_t width, std::size_t height,
               bool device_buffer, bool conversion, bool wait_until_completed = false,
               const std::string& library_path = "", std::ptrdiff_t row_bytes = 0);

  /// Uploads another buffer into a new texture; a null buffer only records the size. Throws
  /// `std::invalid_argument` for rows shorter than the width or not a whole number of floats.
  void set(const float* buffer, std::size_t width, std::size_t height, bool device_buffer,
           std::ptrdiff_t row_bytes = 0);
  std::shared_ptr<TextureHolder> get_texture() const { return texture_; }

 private:
  std::size_t width_ = 0;
  std::size_t height_ = 0;
  std::shared_ptr<TextureHolder> texture_;
  bool device_buffer_ = false;
  bool conversion_ = false;
};

/// Writes a texture into a buffer as float RGBA.
class RgbaFromTexture : public Function {
 public:
  /// `device_buffer`: the buffer is device memory. `conversion`: the texture holds half floats
  /// where the device allows it. Throws `std::runtime_error` when the copy fails or a device buffer
  /// ends before the image.
  RgbaFromTexture(const void* command_queue, float* buffer, const std::shared_ptr<TextureHolder>& texture,
                  bool device_buffer, bool conversion, bool wait_until_completed = false,
                  const std::string& library_path = "", std::ptrdiff_t row_bytes = 0);

 private:
  bool device_buffer_ = false;
  bool conversion_ = false;
};

}  // namespace korvanta::processor
