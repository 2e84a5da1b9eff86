#pragma once
// Texel addressing and interpolation shared by the stand-in's texture fetches and the kernels' own
// sampling helpers, so that hardware-filtered and explicitly filtered textures follow one rule.
// Plain device code: it compiles with nvcc and, for the stand-in, as ordinary C++ (no library calls,
// so that it stays inline on the fetch path).

#if defined(__CUDACC__)
#include <cuda_runtime.h>
#define KORVANTA_TEXEL_INLINE __host__ __device__ __forceinline__
#else
#include <korvanta/cuda_host/vector_types.h>
#define KORVANTA_TEXEL_INLINE inline __attribute__((always_inline))
#endif

namespace korvanta::texel {

// The address modes, by the values of cudaTextureAddressMode.
enum : unsigned char { wrap = 0, clamp = 1, mirror = 2, border = 3 };

/// Index of texel i of n under mirror addressing: the edge texel repeats (-1 -> 0, n -> n - 1).
KORVANTA_TEXEL_INLINE int mirror_index(int i, int n) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) {
    return i;
  }
  if (n <= 0) {
    return 0;
  }
  const int period = 2 * n;
  int m = i % period;
  if (m < 0) {
    m += period;
  }
  return m < n ? m : period - 1 - m;
}

/// Index of texel i of n under an address mode; -1 selects the border colour.
KORVANTA_TEXEL_INLINE int address(int i, int n, unsigned char mode) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) {
    return i;
  }
  switch (mode) {
    case wrap: {
      const int m = i % n;
      return m < 0 ? m + n : m;
    }
    case mirror:
      return mirror_index(i, n);
    case border:
      return -1;
    default:
      return i < 0 ? 0 : n - 1;
  }
}

/// Splits a texel-space coordinate into the index of the texel at or below it and the exact
/// fraction towards the next one. The coordinate is bounded first, so NaN (taken as the lower
/// bound) and huge values cannot overflow the index.
KORVANTA_TEXEL_INLINE int split(float v, float& fraction) {
  v = v > -1.0e9f ? v : -1.0e9f;  // NaN fails the comparison
  v = v < 1.0e9f ? v : 1.0e9f;
  int i = static_cast<int>(v);
  if (static_cast<float>(i) > v) {
    --i;
  }
  fraction = v - static_cast<float>(i);
  return i;
}

/// As split(), with the fraction rounded (to nearest even) to the 8 bits of the texture
/// hardware's filtering weight, so that every filtered sample follows the hardware's rule.
KORVANTA_TEXEL_INLINE int filter_split(float v, float& fraction) {
  const int i = split(v, fraction);
  // Adding and taking away 2^23 rounds a value in [0, 256] to a whole number, ties to even.
  fraction = ((fraction * 256.0f + 8388608.0f) - 8388608.0f) * (1.0f / 256.0f);
  return i;
}

/// Texel index and filtering weight of a normalized coordinate u on n texels, for linear
/// filtering (texel centres at (i + 0.5) / n).
KORVANTA_TEXEL_INLINE int position(float u, float n, float& fraction) { return filter_split(u * n - 0.5f, fraction); }

/// Linear interpolation, a + w (b - a), as (1 - w) a + w b so that w = 0 and w = 1 are exact.
KORVANTA_TEXEL_INLINE float lerp(float a, float b, float w) { return (1.0f - w) * a + w * b; }
KORVANTA_TEXEL_INLINE float2 lerp(float2 a, float2 b, float w) {
  return make_float2(lerp(a.x, b.x, w), lerp(a.y, b.y, w));
}
KORVANTA_TEXEL_INLINE float4 lerp(float4 a, float4 b, float w) {
  return make_float4(lerp(a.x, b.x, w), lerp(a.y, b.y, w), lerp(a.z, b.z, w), lerp(a.w, b.w, w));
}

}  // namespace korvanta::texel
