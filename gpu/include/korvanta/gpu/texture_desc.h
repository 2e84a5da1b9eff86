#pragma once
// Description of a GPU texture: size, channels, pixel format and dimensionality.

#include <cstddef>
#include <memory>
#include <string>

namespace korvanta {

class TextureHolder;

struct TextureDesc {
  /// Pixel storage. Format 0 is half-float RGBA where the device allows it (compute capability 5 or
  /// later, 2-D and 3-D textures), float RGBA otherwise; host memory always holds it as float RGBA.
  enum PixelFormat : int {
    rgba_half = 0,
    rgba_float = 1,
    rgba_8u = 2,
    rgba_16u = 3,
    rgba_32u = 4,
  };
  enum Type : int {
    type_1d = 0,
    type_2d = 1,
    type_3d = 2,
  };

  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t depth = 1;
  std::size_t channels = 4;
  PixelFormat pixel_format = rgba_float;
  Type type = type_2d;
  int mem_flags = 1;
  std::string label;

  /// Makes a texture of this description on the queue, filled from host pixels when given.
  std::shared_ptr<TextureHolder> make(const void* command_queue, const void* pixels = nullptr) const;

  /// Equal when every field but the label is equal.
  friend bool operator==(const TextureDesc& a, const TextureDesc& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.channels == b.channels &&
           a.pixel_format == b.pixel_format && a.type == b.type && a.mem_flags == b.mem_flags;
  }
};

}  // namespace korvanta
