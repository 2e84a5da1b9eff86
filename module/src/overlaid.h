#pragma once
// A fitted picture composited over a pixel, the arithmetic of "kernel_overlay_image" (overlay.cu
// describes it), shared with the launches that draw a picture inside a longer pass; and a value as
// a texture stores it, for passes that fuse launches which wrote their results into one.

#include <korvanta/module/kernel.h>
#include <korvanta/module/light.h>

namespace {

using namespace korvanta::module;

/// `c` with the pixel of `image` that lands on destination pixel (x, y) composited over it, the
/// picture's top-left corner at `offset`.
KORVANTA_TEXTURE_2D(V)
__device__ __forceinline__ float4 overlaid(float4 c, const V& image, float2 offset, int x, int y, float amount,
                                           bool is_mode_999) {
  const int ix = x - static_cast<int>(floorf(offset.x));
  const int iy = y - static_cast<int>(floorf(offset.y));
  const bool inside = ix >= 0 && iy >= 0 && ix < static_cast<int>(image.width) && iy < static_cast<int>(image.height);
  float4 result = c;
  if (inside) {  // a branch, so that the pixels the picture leaves cost no composite
    const float4 picture = texel(image, ix, iy);
    const float alpha = is_mode_999 ? (picture.w > 0.0f ? 1.0f : 0.0f) : clamp01(picture.w * (256.0f / 255.0f));
    const float w = clamp01(amount) * alpha;
    const float4 mixed =
        make_float4(c.x + (picture.x - c.x) * w, c.y + (picture.y - c.y) * w, c.z + (picture.z - c.z) * w, c.w);
    result = w > 0.0f ? mixed : c;
  }
  return result;
}

/// `v` written into `t` and read back: the same value for float texels, rounded for the others.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ float4 as_stored(const V& t, float4 v) {
#if defined(__CUDACC__)
  if (t.element_size == 16) return v;
  if (t.element_size == 8) return t.half ? from_half(to_half(v)) : from_unorm16(to_unorm16(v));
  return from_unorm8(to_unorm8(v));
#else
  switch (storage_of(t)) {
    case Storage::float4_texels:
      return v;
    case Storage::half4_texels:
      return from_half(to_half(v));
    case Storage::unorm16_texels:
      return from_unorm16(to_unorm16(v));
    default:
      return from_unorm8(to_unorm8(v));
  }
#endif
}

}  // namespace
