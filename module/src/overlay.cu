// An image drawn over the frame: the fitted picture, placed at an offset in destination pixels,
// composited over the source by its alpha times the amount. The picture is a display aid (a
// false-colour scale, a gradient), so it is mixed in the frame's encoding as it is shown, not in
// linear light. The pictures are 8-bit images read at 1/256 a step, so alpha is taken at 1/255 a
// step: an opaque pixel covers the frame whole. Mode 999 shows the picture's panels solid (any
// alpha counts as full); mode 1000, which the host's load sets for every render, is the plain
// composite. Pixels the picture does not cover keep the source.

#include <korvanta/module/light.h>

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_overlay_image, Texture2D source, Texture2D destination, Texture2D image, float amount,
                bool is_mode_999, bool /*is_mode_1000*/, float2 offset) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const int ix = x - static_cast<int>(floorf(offset.x));
  const int iy = y - static_cast<int>(floorf(offset.y));
  const bool inside = ix >= 0 && iy >= 0 && ix < static_cast<int>(image.width) && iy < static_cast<int>(image.height);
  const float4 picture = inside ? texel(image, ix, iy) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  const float alpha = is_mode_999 ? (picture.w > 0.0f ? 1.0f : 0.0f) : clamp01(picture.w * (256.0f / 255.0f));
  const float w = clamp01(amount) * alpha;
  const float4 mixed =
      make_float4(c.x + (picture.x - c.x) * w, c.y + (picture.y - c.y) * w, c.z + (picture.z - c.z) * w, c.w);
  const float4 result = inside && w > 0.0f ? mixed : c;
  write(destination, x, y, result);
}
