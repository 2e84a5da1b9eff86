#pragma once
// Loading pixels into GPU textures: encoded images held in memory (PNG and the other formats the
// image library decodes) and raw four-channel pixel buffers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include <korvanta/common/error.h>
#include <korvanta/gpu/texture_desc.h>

namespace korvanta {

class TextureHolder;

/// The width and height an encoded image's header declares, read without decoding it; none for
/// bytes of a format `TextureInput` does not decode or a header it cannot read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> read_image_size(std::span<const std::uint8_t> bytes);

namespace impl {
class TextureInput;
}

/// Anything that hands out a loaded texture.
class TextureIO {
 public:
  /// The loaded texture; empty before a successful load.
  virtual const std::shared_ptr<TextureHolder>& get_texture() = 0;
  virtual const std::shared_ptr<TextureHolder>& get_texture() const = 0;

 protected:
  ~TextureIO() = default;
};

/// Makes textures of one pixel format. Every loading operation reports through `Error` and never
/// throws; a failed load keeps the texture of the previous successful one.
class TextureInput : public TextureIO {
 public:
  /// Throws `std::runtime_error` when the queue's CUDA context cannot be queried.
  TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format);

  const std::shared_ptr<TextureHolder>& get_texture() override;
  const std::shared_ptr<TextureHolder>& get_texture() const override;

  /// Decodes an encoded image, converts it to four channels of the input's pixel format and
  /// uploads it; an image one pixel high becomes a 1-D texture. The header is read first: 300 for
  /// a format the image library decodes only through a temporary file (OpenEXR, Radiance HDR,
  /// PFM, Sun raster, JPEG 2000, ...), and for a picture whose header declares more than the
  /// device's texture limit or more than 512 MiB decoded or converted; 300 also for a sample depth
  /// or channel count it does not handle; 400 for bytes that are no image (PNG, JPEG, TIFF, BMP,
  /// WebP, PNM and PAM are decoded) and for allocation failures.
  virtual Error load_from_image(const void* bytes, std::size_t count);
  virtual Error load_from_image(const std::vector<std::uint8_t>& bytes);
  /// Decodes and converts without making a texture: `pixels` receives the converted image (four
  /// channels of the input's pixel format, rows without padding).
  virtual Error read_pixels(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& pixels,
                            std::size_t& width, std::size_t& height, std::size_t& channels);
  /// Not supported by this back end: 300.
  virtual Error load_from_file(const std::string& path);
  /// Not supported by this back end: 300.
  virtual Error load_from_files(const std::vector<std::string>& paths);
  /// Uploads four-channel pixels in the host form of the input's pixel format (float RGBA for
  /// formats 0 and 1): 3-D when depth >= 2, else 1-D when height is 1, else 2-D.
  virtual Error load_from_data(const void* pixels, std::size_t width, std::size_t height);
  virtual Error load_from_data(const void* pixels, std::size_t width, std::size_t height, std::size_t depth);
  /// Not supported by this back end: 300.
  virtual Error load_from_device(const void* device_pixels, std::size_t width, std::size_t height,
                                 std::size_t depth);
  virtual Error load_from_data(const std::vector<float>& pixels, std::size_t width, std::size_t height);
  /// Pixels as raw bytes of the input's host form, handed on unchanged.
  virtual Error load_from_data(const std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t height);
  virtual Error load_from_data(const std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t height,
                               std::size_t depth);
  virtual ~TextureInput();

  /// Decodes and converts an encoded image to four channels of `pixel_format` without the GPU.
  static Error load_image_bits(const std::vector<std::uint8_t>& bytes, TextureDesc::PixelFormat pixel_format,
                               std::vector<std::uint8_t>& pixels, std::size_t& width, std::size_t& height,
                               std::size_t& channels);

 protected:
  /// Uploads pixels as a texture of the given dimensionality.
  Error load_texture(const void* pixels, std::size_t width, std::size_t height, std::size_t depth,
                     TextureDesc::Type type);

 private:
  std::shared_ptr<impl::TextureInput> impl_;
};

}  // namespace korvanta
