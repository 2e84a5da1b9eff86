// Monitor views of the working image (Rec.709 primaries, 2.2 encoding): they show exposure, they
// do not grade it, so they work on the encoded signal as a waveform monitor does.
//
// False colours: the signal's Rec.709 luma in IRE (100 at an encoded 1.0) picks one of the
// palette's zones; the zones split 0 to 100 IRE evenly, the darkest signal taking the first entry
// and anything from 15/16 of full white up (super-whites to the legend's 109 IRE and beyond) the
// last, so that the legend's ramp, black to full white, shows every zone in a band of its own.
// The palette holds each entry's red, green and blue. Alpha is kept.
//
// Clipping colours: a pixel whose brightest channel lies above `high` is shown red, one whose
// brightest channel lies below `low` (every channel crushed) blue; every other pixel is kept.

#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace {

constexpr float false_color_full_scale_ire = 100.0f;

}  // namespace

KORVANTA_KERNEL(kernel_falseColor, Texture2D source, Texture2D destination, const float* palette, int palette_size) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const float zones = static_cast<float>(palette_size);
  // The zone of the luma in IRE, 100 IRE at an encoded 1.0; NaN falls to the first zone.
  const float scaled = luminance(c) * (100.0f * zones / false_color_full_scale_ire);
  const int zone = static_cast<int>(min(max(scaled, 0.0f), zones - 1.0f));
  const float* entry = palette + 3 * zone;
  write(destination, x, y, make_float4(entry[0], entry[1], entry[2], c.w));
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
