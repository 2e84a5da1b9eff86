// The print: the print table and its application, saturation, and the colour head with split
// toning.
//
// kernel_film_print_lut renders the print corrections into a 3-D table. The table covers encoded
// values from 0 to `print_domain` (2.0, a little over two stops above white), so that highlights
// reach the print before anything limits them. Per point, in linear light:
// 1. exposure: the light times 2^exposure;
// 2. colour density: each channel's distance from the Rec.709 luminance times (1 + colour density);
// 3. tonal contrast: the distance from mid grey (0.18) in stops times (1 + tonal contrast);
// 4. with emulation, the print film's range: in stops from mid grey, s -> U tanh(g s / U) above
//    grey and L tanh(g s / L) below, with U the stops from grey to paper white (1.0) and L those
//    from grey to the print's deepest black, 10^-density; g = print model / 200 is the slope at
//    grey. Highlights approach paper white, shadows the print's black, both without an edge.
// The table holds the encoded result.
//
// kernel_film_print maps each pixel through the print table, trilinear, and mixes the source (0)
// with it (1) by the strength. Channels beyond the table's range are looked up at its edge with
// their excess added. At strength 0 the source passes exactly, without a lookup.
//
// kernel_film_saturation scales each pixel's colour differences from its luma by the saturation
// (1 keeps the pixel exactly, 0 gives grey). It works on the encoded values, as a print's dyes
// shape what is already encoded.
//
// kernel_color_head: the printer's colour head and split toning.
// - Filtration: yellow, magenta and cyan in -1 to 1 take up to one stop of blue, green or red light
//   away (or add it, below 0); preserve_exposure in 0 to 1 divides the gains by that power of their
//   Rec.709 luminance, so at 1 the filtration moves the colour but not the brightness. The gains
//   are uniform: the host computes them from the filters and preserve_exposure and passes them.
// - Split toning: the tones of shadows, midtones and highlights (warm above 0, cool below) are
//   weighted by (1 - Y)^2, 2 Y (1 - Y) and Y^2 of the pixel's encoded luma Y in [0, 1]; their sum t
//   scales red by (1 + t / 2) and blue by (1 - t / 2), normalised to keep the luma.
// - Density mode 2 keeps each pixel's brightest channel (its density) as it was.
// - The result is mixed with the source by opacity times the film gate's weight (1 without a
//   gate). With every filter and tone at 0 the pixel passes exactly.
// Gains are applied to the encoded values: under the 2.2 power, a gain g of linear light is the
// gain g^(1/2.2) of the encoded value.

#include <korvanta/module/light.h>
#include <korvanta/module/lut.h>

using namespace korvanta::module;

// Named, since the toolkit build compiles every kernel source as one translation unit.
namespace print_kernels {

/// The encoded range the print table covers.
constexpr float print_domain = 2.0f;
constexpr float mid_grey = 0.18f;

__device__ __forceinline__ float luma709(float4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

/// Stops from mid grey of positive light; `floor` for none.
__device__ __forceinline__ float stops(float l, float floor) { return l > 0.0f ? log2f(l / mid_grey) : floor; }

__device__ __forceinline__ float contrast(float l, float k) {
  return k == 0.0f || !(l > 0.0f) ? l : mid_grey * exp2f(stops(l, 0.0f) * (1.0f + k));
}

/// The print film's range limiter of one channel.
__device__ __forceinline__ float print_range(float l, float upper, float lower, float slope) {
  const float s = slope * stops(l, -1e30f);
  const float limited = s > 0.0f ? upper * tanhf(s / upper) : lower * tanhf(s / lower);
  return mid_grey * exp2f(limited);
}

__device__ __forceinline__ float4 gains(float4 c, float r, float g, float b) {
  return make_float4(c.x * r, c.y * g, c.z * b, c.w);
}

}  // namespace print_kernels

KORVANTA_KERNEL(kernel_film_print_lut, Texture3D identity, Texture3D lut, float exposure, bool emulation,
                float tonal_contrast, float print_density, float color_density, int print_model) {
  using namespace print_kernels;
  KORVANTA_PER_VOXEL(lut);
  const float4 p = read(identity, x, y, z);
  float4 l = decode(make_float4(p.x * print_domain, p.y * print_domain, p.z * print_domain, 1.0f));
  const float gain = exp2f(exposure);
  l = gains(l, gain, gain, gain);
  const float Y = luminance(l);
  const float k = 1.0f + color_density;
  l = make_float4(Y + (l.x - Y) * k, Y + (l.y - Y) * k, Y + (l.z - Y) * k, 1.0f);
  l = make_float4(contrast(l.x, tonal_contrast), contrast(l.y, tonal_contrast), contrast(l.z, tonal_contrast), 1.0f);
  if (emulation) {
    const float upper = log2f(1.0f / mid_grey);
    const float lower = max(log2f(mid_grey) + max(print_density, 0.1f) * 3.321928095f, 0.1f);
    const float slope = max(static_cast<float>(print_model), 1.0f) / 200.0f;
    l = make_float4(print_range(l.x, upper, lower, slope), print_range(l.y, upper, lower, slope),
                    print_range(l.z, upper, lower, slope), 1.0f);
  }
  write(lut, x, y, z, encode(l));
}

KORVANTA_KERNEL(kernel_film_print, Texture2D source, Texture2D destination, Texture3D lut, float strength) {
  using namespace print_kernels;
  KORVANTA_PER_PIXEL(destination);
  const float4 in = read(source, x, y);
  float4 out = in;
  if (strength > 0.0f) {
    const float3 u = make_float3(in.x / print_domain, in.y / print_domain, in.z / print_domain);
    const float3 at = make_float3(clamp01(u.x), clamp01(u.y), clamp01(u.z));
    const float4 v = lookup3d(lut, at);
    const float4 printed = make_float4(v.x + (u.x - at.x) * print_domain, v.y + (u.y - at.y) * print_domain,
                                       v.z + (u.z - at.z) * print_domain, in.w);
    out = lerp(in, printed, min(strength, 1.0f));
    out.w = in.w;
  }
  write(destination, x, y, out);
}

KORVANTA_KERNEL(kernel_film_saturation, Texture2D source, Texture2D destination, float /*reserved*/,
                float saturation) {
  using namespace print_kernels;
  KORVANTA_PER_PIXEL(destination);
  const float4 in = read(source, x, y);
  const float Y = luma709(in);
  const float k = saturation - 1.0f;
  write(destination, x, y, make_float4(in.x + (in.x - Y) * k, in.y + (in.y - Y) * k, in.z + (in.z - Y) * k, in.w));
}

KORVANTA_KERNEL(kernel_color_head, Texture2D source, Texture2D destination, Texture2D mask, float yellow, float magenta,
                float cyan, float /*unit*/, float /*preserve_exposure*/, float shadows, float midtones,
                float highlights, float opacity, int density_mode, float red_gain, float green_gain, float blue_gain) {
  using namespace print_kernels;
  KORVANTA_PER_PIXEL(destination);
  const float4 in = read(source, x, y);
  // The filtration, its uniform gains computed once by the host.
  float4 c = gains(in, red_gain, green_gain, blue_gain);
  // Split toning by the source's luma.
  const float Y = clamp01(luma709(in));
  const float ws = (1.0f - Y) * (1.0f - Y), wh = Y * Y;
  const float t = shadows * ws + midtones * (1.0f - ws - wh) + highlights * wh;
  const float tr = 1.0f + 0.5f * t, tb = max(1.0f - 0.5f * t, 0.0f);
  const float tn = 1.0f / (0.2126f * tr + 0.7152f + 0.0722f * tb);
  c = gains(c, tr * tn, tn, tb * tn);
  if (density_mode == 2) {
    const float before = brightest(in), after = brightest(c);
    const float d = after > 0.0f ? before / after : 1.0f;
    c = gains(c, d, d, d);
  }
  // A 1 x 1 mask stands for no gate: everything passes.
  const bool gated = mask.width > 1 || mask.height > 1;
  const float w = opacity * (gated ? clamp01(sample(mask, (x + 0.5f) / destination.width,
                                                     (y + 0.5f) / destination.height).x)
                                   : 1.0f);
  const bool neutral = yellow == 0.0f && magenta == 0.0f && cyan == 0.0f && t == 0.0f;
  // At full weight the result is the filtered pixel (the mix would give it too, but for infinities).
  float4 out = w == 1.0f ? c : lerp(in, c, w);
  out.w = in.w;
  write(destination, x, y, neutral ? in : out);
}
