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
// that factor is 2^(exposure * weight / 2.2), one power per pixel. On the stand-in the powers are
// libmvec's and a row runs eight pixels in one vector (its row form).

#include <korvanta/module/args/vignette.h>
#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace vignette_scale {

// The scale's arithmetic on one value type: float with nvcc; on the stand-in eight lanes, of which
// the body takes the first, so that the body and the row form give a pixel the same bits.
#if defined(__CUDACC__)
using Values = float;
__device__ __forceinline__ float first(float v) { return v; }
__device__ __forceinline__ float pick(bool take, float a, float b) { return take ? a : b; }
__device__ __forceinline__ float lower(float a, float b) { return min(a, b); }
__device__ __forceinline__ float upper(float a, float b) { return max(a, b); }
__device__ __forceinline__ float root(float v) { return sqrtf(v); }
__device__ __forceinline__ float power2(float v) { return exp2f(v); }
__device__ __forceinline__ float power(float v, float p) { return powf(v, p); }
#else
using Values = lanes::f32x8;
using Mask = lanes::i32x8;
__forceinline__ float first(Values v) { return v[0]; }
__forceinline__ Values pick(Mask take, Values a, Values b) { return take ? a : b; }
// min and max of every lane, as min(float, float) and max(float, float) give them.
__forceinline__ Values lower(Values a, Values b) { return ((a < b) | (b != b)) ? a : b; }
__forceinline__ Values upper(Values a, Values b) { return lanes::max(a, b); }
__forceinline__ Values root(Values v) {
  Values r;
  for (int i = 0; i < 8; ++i) r[i] = sqrtf(v[i]);
  return r;
}
__forceinline__ Values power2(Values v) { return lanes::exp2(v); }
__forceinline__ Values power(Values v, float p) { return lanes::pow(v, p); }
#endif

/// The factor of the encoded values at the horizontal distances `dx` on the row at `dy` (both in
/// half heights, dx stretched). No stops (inside the inner edge, or no exposure) give exactly 1.
__device__ __forceinline__ Values encoded_scale(Values dx, float dy, float inner_edge, float outer_edge,
                                                float exposure, float opacity) {
  const Values zero = Values{} + 0.0f;
  const Values one = Values{} + 1.0f;
  // smooth_ramp of light.h, with the division by the uniform span made a product.
  const Values d = root(dx * dx + dy * dy);
  const float span = outer_edge - inner_edge;
  const Values t = span > 0.0f ? lower(upper((d - inner_edge) * (1.0f / span), zero), one)
                               : pick(d >= outer_edge, one, zero);
  const Values weight = t * t * (3.0f - 2.0f * t);
  const Values stops = exposure * weight;
  const Values k = opacity == 1.0f ? power2(stops * (1.0f / 2.2f))
                                   : power(upper(1.0f + (power2(stops) - 1.0f) * opacity, zero), 1.0f / 2.2f);
  return pick(stops == 0.0f, one, k);
}

}  // namespace vignette_scale

KORVANTA_KERNEL_ROWS(kernel_vignette, Texture2D source, Texture2D destination, float2 centre, float inner_edge,
                     float outer_edge, float exposure, float /*ratio*/, float opacity, int /*reserved_a*/,
                     int /*reserved_b*/, int /*reserved_c*/, int /*reserved_d*/, int /*width*/, float aspect) {
  KORVANTA_PER_PIXEL(destination);
  const float w = static_cast<float>(destination.width);
  const float h = static_cast<float>(destination.height);
  const float unit = 2.0f / h;
  const float dx = ((static_cast<float>(x) + 0.5f) - centre.x * w) * unit * aspect;
  const float dy = ((static_cast<float>(y) + 0.5f) - centre.y * h) * unit;
  const float k =
      vignette_scale::first(vignette_scale::encoded_scale(vignette_scale::Values{} + dx, dy, inner_edge, outer_edge, exposure, opacity));
  const float4 c = read(source, x, y);
  write(destination, x, y, make_float4(c.x * k, c.y * k, c.z * k, c.w));
}

#if !defined(__CUDACC__)
// Eight pixels' scales at once: the body's arithmetic, with what is uniform along the row taken once.
KORVANTA_ROWS(kernel_vignette, Texture2D source, Texture2D destination, float2 centre, float inner_edge,
              float outer_edge, float exposure, float /*ratio*/, float opacity, int /*reserved_a*/,
              int /*reserved_b*/, int /*reserved_c*/, int /*reserved_d*/, int /*width*/, float aspect) {
  const int y = run.y;
  const float w = static_cast<float>(destination.width);
  const float h = static_cast<float>(destination.height);
  const float unit = 2.0f / h;
  const float cx = centre.x * w;
  const float dy = ((static_cast<float>(y) + 0.5f) - centre.y * h) * unit;
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    vignette_scale::Values xs;
    for (int i = 0; i < 8; ++i) xs[i] = static_cast<float>(min(x0 + i, run.x_end - 1));
    const vignette_scale::Values dx = ((xs + 0.5f) - cx) * unit * aspect;
    const vignette_scale::Values k = vignette_scale::encoded_scale(dx, dy, inner_edge, outer_edge, exposure, opacity);
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    for (int i = 0; i < n; ++i) {
      const float4 c = read(source, x0 + i, y);
      write(destination, x0 + i, y, make_float4(c.x * k[i], c.y * k[i], c.z * k[i], c.w));
    }
  }
}
#endif
