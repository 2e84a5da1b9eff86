#pragma once
// The frames the benchmarks process.

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include <korvanta/gpu/texture_holder.h>

namespace korvanta::bench {

/// A float RGBA frame of smooth gradients with fine texture, as in a photographed frame:
/// neighbouring pixels fall in neighbouring cells of a table.
inline std::shared_ptr<TextureHolder> textured_frame(const void* queue, std::size_t width, std::size_t height) {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.pixel_format = TextureDesc::rgba_float;
  std::vector<float> pixels(width * height * 4);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      float* p = &pixels[4 * (y * width + x)];
      const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
      const float grain = static_cast<float>((x * 7 + y * 13) % 17) / 400.0f;
      p[0] = u + grain;
      p[1] = v;
      p[2] = 0.5f + 0.5f * std::sin(9.0f * u + 5.0f * v);
      p[3] = 1.0f;
    }
  return TextureHolder::Make(queue, desc, pixels.data());
}

}  // namespace korvanta::bench
