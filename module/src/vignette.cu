// The vignette: the light of the frame falls off towards its edges, as through a lens.
//
// Distances are measured from the centre in units of half the frame's height, so a ratio of 0 gives
// a circle; the ratio stretches the ellipse's horizontal axis by 2^ratio (wider for ratio > 0,
// narrower for ratio < 0): horizontal distances are scaled by `aspect`, 2^-ratio, which the host
// computes once. Between the inner and the outer edge radius the weight rises from 0 to 1 along a
// smooth cubic; the pixel's light is scaled by 2^(exposure * weight) in linear light, and
// that scaled light is mixed with the pixel's own by opacity. Alpha is kept. A pixel whose scale is
// exactly 1 (inside the inner edge, exposure 0, opacity 0) keeps its value exactly. Only the pixel
// being written is read, so the kernel runs in place.
//
// Scaling linear light by s in the 2.2 encoding is scaling the encoded value by s^(1/2.2) (also for
// negative values, which decode with their sign), so the pixel is never decoded; at full opacity
// that factor is 2^(exposure * weight / 2.2), one power per pixel.

#include <korvanta/module/args/vignette.h>
#include <korvanta/module/light.h>

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_vignette, Texture2D source, Texture2D destination, float2 centre, float inner_edge,
                float outer_edge, float exposure, float /*ratio*/, float opacity, int /*reserved_a*/, int /*reserved_b*/,
                int /*reserved_c*/, int /*reserved_d*/, int /*width*/, float aspect) {
  KORVANTA_PER_PIXEL(destination);
  const float w = static_cast<float>(destination.width);
  const float h = static_cast<float>(destination.height);
  const float unit = 2.0f / h;
  const float dx = ((static_cast<float>(x) + 0.5f) - centre.x * w) * unit * aspect;
  const float dy = ((static_cast<float>(y) + 0.5f) - centre.y * h) * unit;
  // smooth_ramp of light.h, with the division by the uniform span made a product.
  const float d = sqrtf(dx * dx + dy * dy);
  const float span = outer_edge - inner_edge;
  const float t = span > 0.0f ? clamp01((d - inner_edge) * (1.0f / span)) : (d >= outer_edge ? 1.0f : 0.0f);
  const float weight = t * t * (3.0f - 2.0f * t);
  const float stops = exposure * weight;
  // No stops (inside the inner edge, or no exposure) scale by exactly 1: the power is skipped there.
  const float k = stops == 0.0f    ? 1.0f
                  : opacity == 1.0f ? exp2f(stops * (1.0f / 2.2f))
                                    : powf(max(1.0f + (exp2f(stops) - 1.0f) * opacity, 0.0f), 1.0f / 2.2f);
  const float4 c = read(source, x, y);
  write(destination, x, y, make_float4(c.x * k, c.y * k, c.z * k, c.w));
}
