// An image drawn over the frame: the fitted picture, placed at an offset in destination pixels,
// composited over the source by its alpha times the amount. The picture is a display aid (a
// false-colour scale, a gradient), so it is mixed in the frame's encoding as it is shown, not in
// linear light. Mode 999 shows the picture's panels solid (any alpha counts as full); mode 1000
// shows the picture alone, over black. Pixels the picture does not cover keep the source.

#include <korvanta/module/light.h>

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_overlay_image, Texture2D source, Texture2D destination, Texture2D image, float amount,
                bool is_mode_999, bool is_mode_1000, float2 offset) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const int ix = x - static_cast<int>(floorf(offset.x));
  const int iy = y - static_cast<int>(floorf(offset.y));
  const bool inside = ix >= 0 && iy >= 0 && ix < static_cast<int>(image.width) && iy < static_cast<int>(image.height);
  const float4 picture = inside ? texel(image, ix, iy) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  const float alpha = is_mode_999 ? (picture.w > 0.0f ? 1.0f : 0.0f) : clamp01(picture.w);
  const float4 base = is_mode_1000 ? make_float4(0.0f, 0.0f, 0.0f, c.w) : c;
  const float w = clamp01(amount) * alpha;
  const float4 mixed = make_float4(base.x + (picture.x - base.x) * w, base.y + (picture.y - base.y) * w,
                                   base.z + (picture.z - base.z) * w, c.w);
  const float4 result = inside && w > 0.0f ? mixed : base;
  write(destination, x, y, result);
}
