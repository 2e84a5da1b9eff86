// Moves pixels between a plain RGBA float buffer (four floats per pixel, rows without padding)
// and a texture of any pixel format.

#include <korvanta/module/kernel.h>

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_buffer_to_texture, const float* buffer, Texture2D texture) {
  KORVANTA_PER_PIXEL(texture);
  const float* p = buffer + 4 * (static_cast<size_t>(y) * texture.width + x);
  write(texture, x, y, make_float4(p[0], p[1], p[2], p[3]));
}

KORVANTA_KERNEL(kernel_texture_to_buffer, Texture2D texture, float* buffer) {
  KORVANTA_PER_PIXEL(texture);
  const float4 v = read(texture, x, y);
  float* p = buffer + 4 * (static_cast<size_t>(y) * texture.width + x);
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
  p[3] = v.w;
}
