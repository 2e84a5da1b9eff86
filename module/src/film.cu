// The negative: the film profile, the normalisation before it, and film expand.
//
// kernel_korvanta_film_profile maps each pixel through a film stock's 3-D tables, indexed by the
// working encoding (Rec.709 primaries, 2.2 power) in [0, 1], trilinear between their points.
// - Push/pull: the light is scaled by 2^push_pull before the lookup (in the encoding, a gain of
//   2^(push_pull / 2.2)). The box-speed table weighs normal_weight = exp(-2 push_pull^2); the
//   rest goes to the pushed table above 0 EV and to the pulled one below, so a correction of one
//   stop or more renders (almost) the pushed or pulled stock alone.
// - Light outside the tables' range is not clipped: a channel above 1 or below 0 is looked up at
//   the edge and its excess added to the result. With compression the excess above 1 rolls off,
//   e / (1 + impact e), so highlights approach one more unit without a hard edge.
// - Paper compensation takes the box-speed table's black as the film base: the result is
//   stretched per channel so that the table's black goes to 0 and its white stays.
// - amount mixes the source (0) with the result (1). Alpha is kept.
//
// kernel_korvanta_clut_normalize brings the image into the tables' domain: negative channels (out
// of gamut for the stock) become 0; with full_range, channels above 1 become 1 as well. An image
// inside [0, 1] passes exactly.
//
// kernel_film_expand stretches the encoded values so that the black point goes to 0 and the white
// point to 1: every channel (mode 0) or the luma alone, the colour differences kept (mode 1);
// impact mixes the source (0) with the result (1). Black 0 and white 1 leave the pixel as it is.

#include <korvanta/module/light.h>
#include <korvanta/module/lut.h>

using namespace korvanta::module;

// Named, since the toolkit build compiles every kernel source as one translation unit.
namespace film_kernels {

__device__ __forceinline__ float3 clamped(float3 c) { return make_float3(clamp01(c.x), clamp01(c.y), clamp01(c.z)); }

/// The excess of a channel above 1, rolled off by `impact`; below 0 it is kept as it is.
__device__ __forceinline__ float excess(float v, float edge, float impact) {
  const float e = v - edge;
  return e > 0.0f ? e / (1.0f + impact * e) : e;
}

/// The channel stretched so that `base` goes to 0 and `white` stays.
__device__ __forceinline__ float off_base(float v, float base, float white) {
  const float span = white - base;
  return span > 1e-6f ? (v - base) * (white / span) : v;
}

__device__ __forceinline__ float luma709(float4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

}  // namespace film_kernels

KORVANTA_KERNEL(kernel_korvanta_film_profile, Texture2D source, Texture2D destination, Texture3D normal_lut,
                Texture3D pushed_lut, Texture3D pulled_lut, float amount, float push_pull, float normal_weight,
                bool compression, float compression_impact, bool compensate_paper) {
  using namespace film_kernels;
  KORVANTA_PER_PIXEL(destination);
  const float4 in = read(source, x, y);
  const float gain = push_pull == 0.0f ? 1.0f : exp2f(push_pull / 2.2f);
  const float3 c = make_float3(in.x * gain, in.y * gain, in.z * gain);
  const float3 at = clamped(c);
  float4 v = lookup3d(normal_lut, at);
  if (normal_weight < 1.0f) {
    // One lookup per branch: a reference chosen between two tables would keep both in memory.
    const float4 w = push_pull > 0.0f ? lookup3d(pushed_lut, at) : lookup3d(pulled_lut, at);
    v = lerp(w, v, normal_weight);
  }
  if (compensate_paper) {
    const int last = static_cast<int>(normal_lut.width) - 1;
    const float4 base = read(normal_lut, 0, 0, 0);
    const float4 white = read(normal_lut, last, last, last);
    v = make_float4(off_base(v.x, base.x, white.x), off_base(v.y, base.y, white.y), off_base(v.z, base.z, white.z), v.w);
  }
  const float impact = compression ? compression_impact : 0.0f;
  const float4 film = make_float4(v.x + excess(c.x, at.x, impact), v.y + excess(c.y, at.y, impact),
                                  v.z + excess(c.z, at.z, impact), in.w);
  float4 out = lerp(in, film, amount);
  out.w = in.w;
  write(destination, x, y, out);
}

KORVANTA_KERNEL(kernel_korvanta_clut_normalize, Texture2D source, Texture2D destination, bool full_range) {
  KORVANTA_PER_PIXEL(destination);
  const float4 in = read(source, x, y);
  const float top = full_range ? 1.0f : 3.402823466e+38f;
  const float4 out = make_float4(min(max(in.x, 0.0f), top), min(max(in.y, 0.0f), top), min(max(in.z, 0.0f), top), in.w);
  write(destination, x, y, out);
}

KORVANTA_KERNEL(kernel_film_expand, Texture2D source, Texture2D destination, float blacks, float whites, float impact,
                int mode) {
  using namespace film_kernels;
  KORVANTA_PER_PIXEL(destination);
  const float4 in = read(source, x, y);
  const float span = max(whites - blacks, 1e-4f);
  const float4 channels = make_float4((in.x - blacks) / span, (in.y - blacks) / span, (in.z - blacks) / span, in.w);
  const float y0 = luma709(in);
  const float shift = (y0 - blacks) / span - y0;
  const float4 luma_only = make_float4(in.x + shift, in.y + shift, in.z + shift, in.w);
  const float4 stretched = mode == 1 ? luma_only : channels;
  float4 out = lerp(in, stretched, impact);
  out.w = in.w;
  write(destination, x, y, out);
}
