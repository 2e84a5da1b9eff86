// An image drawn over the frame: the fitted picture, placed at an offset in destination pixels,
// composited over the source by its alpha times the amount. The picture is a display aid (a
// false-colour scale, a gradient), so it is mixed in the frame's encoding as it is shown, not in
// linear light. The pictures are 8-bit images read at 1/256 a step, so alpha is taken at 1/255 a
// step: an opaque pixel covers the frame whole. Mode 999 shows the picture's panels solid (any
// alpha counts as full); mode 1000, which the host's load sets for every render, is the plain
// composite. Pixels the picture does not cover keep the source.

#include "overlaid.h"

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_overlay_image, Texture2D source, Texture2D destination, Texture2D image, float amount,
                bool is_mode_999, bool /*is_mode_1000*/, float2 offset) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  write(destination, x, y, overlaid(c, image, offset, x, y, amount, is_mode_999));
}
