// Monitor views of the working image (Rec.709 primaries, 2.2 encoding): they show exposure, they
// do not grade it, so they work on the encoded signal as a waveform monitor does.
//
// False colours: the signal's Rec.709 luma in IRE (100 at an encoded 1.0) picks one of the
// palette's zones; the zones split 0 to 100 IRE evenly, the darkest signal taking the first entry
// and anything from 15/16 of full white up (super-whites to the legend's 109 IRE and beyond) the
// last, so that the legend's ramp, black to full white, shows every zone in a band of its own.
// The palette holds each entry's red, green and blue. Alpha is kept.
//
// "kernel_korvanta_false_color_legend" is the false colours with their legend in one pass: per
// pixel the legend's ramp composited over the source, its false colour, then the legend's scale
// composited over that ("kernel_overlay_image" for both pictures), each result taken as the
// destination stores it, so the pass gives the bits of the three launches in turn.
//
// Clipping colours: a pixel whose brightest channel lies above `high` is shown red, one whose
// brightest channel lies below `low` (every channel crushed) blue; every other pixel is kept.

#include "overlaid.h"

using namespace korvanta::module;

namespace {

constexpr float false_color_full_scale_ire = 100.0f;

__device__ __forceinline__ float4 false_colored(float4 c, const float* palette, int palette_size) {
  const float zones = static_cast<float>(palette_size);
  // The zone of the luma in IRE, 100 IRE at an encoded 1.0; NaN falls to the first zone.
  const float scaled = luminance(c) * (100.0f * zones / false_color_full_scale_ire);
  const int zone = static_cast<int>(min(max(scaled, 0.0f), zones - 1.0f));
  const float* entry = palette + 3 * zone;
  return make_float4(entry[0], entry[1], entry[2], c.w);
}

}  // namespace

KORVANTA_KERNEL(kernel_falseColor, Texture2D source, Texture2D destination, const float* palette, int palette_size) {
  KORVANTA_PER_PIXEL(destination);
  write(destination, x, y, false_colored(fetch(source, destination, x, y), palette, palette_size));
}

KORVANTA_KERNEL(kernel_korvanta_false_color_legend, Texture2D source, Texture2D destination, const float* palette,
                int palette_size, Texture2D ramp, float2 ramp_offset, Texture2D scale, float2 scale_offset,
                float amount, bool is_mode_999) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const float4 ramped = as_stored(destination, overlaid(c, ramp, ramp_offset, x, y, amount, is_mode_999));
  const float4 colored = as_stored(destination, false_colored(ramped, palette, palette_size));
  write(destination, x, y, overlaid(colored, scale, scale_offset, x, y, amount, is_mode_999));
}

KORVANTA_KERNEL(kernel_clipping_colors, Texture2D source, Texture2D destination, float low, float high) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const float top = brightest(c);
  const float4 marked = top > high  ? make_float4(1.0f, 0.0f, 0.0f, c.w)
                        : top < low ? make_float4(0.0f, 0.0f, 1.0f, c.w)
                                    : c;
  write(destination, x, y, marked);
}
