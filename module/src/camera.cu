// The input side's camera kernels: exposure and developer, white balance, and the camera profile.
//
// kernel_korvanta_source_boost: the camera exposure compensation in stops scales linear light by
// 2^exposure. With the developer on, its contrast k in [-1, 1] stretches the encoded values about a
// pivot of 0.5 + midtone point by (1 + k); colour contrast in [0, 1] blends from applying that
// stretch to the luminance alone (0, hues and saturation kept) to each channel (1); colour boost b
// in [-1, 1] then scales each channel's distance from the luminance by (1 + b). Contrast and boost
// shape the encoded image like a development curve, so they work on encoded values. Settings at
// their identities (exposure 0, contrast 0, boost 0, or the developer off) leave the pixel exactly
// as it is. Alpha is kept.
//
// kernel_white_balance: a von Kries scaling of linear light: temperature t warms by 2^(t/2) on red
// and 2^(-t/2) on blue, tint m shifts towards magenta by 2^(-m/2) on green and 2^(m/4) on red and
// blue; the gains are divided by their Rec.709 luminance so that greys keep their brightness.
// Temperature and tint 0 leave the pixel exactly as it is. Alpha is kept.
//
// Both scale linear light. Under the working 2.2 power, scaling linear light by g is scaling the
// encoded value by g^(1/2.2), so the kernels apply that gain to the stored values directly rather
// than decoding and encoding every pixel.
//
// kernel_korvanta_camera_profile: each pixel's encoded colour looked up in the profile's 3-D table
// (trilinear, colours outside [0, 1] take the table's edge); alpha is kept.

#include <korvanta/module/light.h>
#include <korvanta/module/lut.h>

using namespace korvanta::module;

// Named, since the toolkit build compiles every kernel source as one translation unit.
namespace camera_kernels {

__device__ __forceinline__ float luma(float4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

__device__ __forceinline__ float4 scaled(float4 c, float r, float g, float b) {
  return make_float4(c.x * r, c.y * g, c.z * b, c.w);
}

/// The developer's contrast and colour contrast on encoded values.
__device__ __forceinline__ float4 develop_contrast(float4 c, float contrast, float midtone, float color_contrast) {
  const float k = 1.0f + contrast;
  const float pivot = 0.5f + midtone;
  const float4 channels = make_float4(pivot + (c.x - pivot) * k, pivot + (c.y - pivot) * k, pivot + (c.z - pivot) * k, c.w);
  const float y = luma(c);
  const float shift = (pivot + (y - pivot) * k) - y;
  const float4 tone = make_float4(c.x + shift, c.y + shift, c.z + shift, c.w);
  const float w = __saturatef(color_contrast);
  return make_float4(tone.x + w * (channels.x - tone.x), tone.y + w * (channels.y - tone.y),
                     tone.z + w * (channels.z - tone.z), c.w);
}

__device__ __forceinline__ float4 boost_colour(float4 c, float boost) {
  const float y = luma(c);
  const float s = 1.0f + boost;
  return make_float4(y + (c.x - y) * s, y + (c.y - y) * s, y + (c.z - y) * s, c.w);
}

}  // namespace camera_kernels

using namespace camera_kernels;

KORVANTA_KERNEL(kernel_korvanta_source_boost, Texture2D source, Texture2D destination, float exposure, float contrast,
                float midtone, float color_contrast, float color_boost, bool developer) {
  KORVANTA_PER_PIXEL(destination);
  float4 c = fetch(source, destination, x, y);
  if (exposure != 0.0f) {
    const float gain = exp2f(exposure / 2.2f);
    c = scaled(c, gain, gain, gain);
  }
  if (developer) {
    if (contrast != 0.0f) {
      c = develop_contrast(c, contrast, midtone, color_contrast);
    }
    if (color_boost != 0.0f) {
      c = boost_colour(c, color_boost);
    }
  }
  write(destination, x, y, c);
}

namespace camera_kernels {

/// The white balance's gains of the encoded channels.
__device__ __forceinline__ float3 white_gains(float temperature, float tint) {
  const float r = exp2f(0.5f * temperature + 0.25f * tint);
  const float g = exp2f(-0.5f * tint);
  const float b = exp2f(-0.5f * temperature + 0.25f * tint);
  const float norm = 1.0f / (0.2126f * r + 0.7152f * g + 0.0722f * b);
  return make_float3(encode(r * norm), encode(g * norm), encode(b * norm));
}

}  // namespace camera_kernels

KORVANTA_KERNEL_ROWS(kernel_white_balance, Texture2D source, Texture2D destination, float temperature, float tint) {
  KORVANTA_PER_PIXEL(destination);
  float4 c = fetch(source, destination, x, y);
  if (temperature != 0.0f || tint != 0.0f) {
    const float3 k = white_gains(temperature, tint);
    c = scaled(c, k.x, k.y, k.z);
  }
  write(destination, x, y, c);
}

#if !defined(__CUDACC__)
// The gains once per row.
KORVANTA_ROWS(kernel_white_balance, Texture2D source, Texture2D destination, float temperature, float tint) {
  const bool balanced = temperature != 0.0f || tint != 0.0f;
  const float3 k = balanced ? white_gains(temperature, tint) : make_float3(1.0f, 1.0f, 1.0f);
  for (int x = run.x_begin; x < run.x_end; ++x) {
    const float4 c = fetch(source, destination, x, run.y);
    write(destination, x, run.y, balanced ? scaled(c, k.x, k.y, k.z) : c);
  }
}
#endif

KORVANTA_KERNEL(kernel_korvanta_camera_profile, Texture2D source, Texture2D destination, Texture3D lut) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const float4 v = lookup3d(lut, make_float3(c.x, c.y, c.z));
  write(destination, x, y, make_float4(v.x, v.y, v.z, c.w));
}
