#pragma once
// Lookups in the colour tables of the GPU layer, with exact texel reads, so that results do not
// depend on a table's pixel format or the texture's filtering.
//
// A table of n points per axis maps the colour (i, j, k) / (n - 1) to its texel; colours between
// points are interpolated trilinearly and colours outside [0, 1] take the nearest edge.
// - 3-D: texel (i, j, k) of an n x n x n texture.
// - 2-D: n = t * t slices of n x n texels (red across, green down); slice k (blue) lies at tile
//   (k mod t, k / t) of a t x t grid, so the texture is t^3 texels on a side.
// - 1-D: curves in a cube like a 3-D table; channel c of the output depends only on channel c of
//   the input and is read along the grey diagonal.

#include <korvanta/module/kernel.h>

namespace korvanta::module {

/// Position of a colour channel among n points: the lower point and the fraction towards the next.
__device__ __forceinline__ int lut_position(float v, int n, float& fraction) {
  const float x = __saturatef(v) * static_cast<float>(n - 1);
  const int i = min(static_cast<int>(x), max(n - 2, 0));
  fraction = x - static_cast<float>(i);
  return i;
}

/// The colour of point (i, j, k) of an identity table of n points.
__device__ __forceinline__ float3 lut_point(int i, int j, int k, int n, float2 range) {
  const float s = n > 1 ? range.x / static_cast<float>(n - 1) : 0.0f;
  return make_float3(i * s + range.y, j * s + range.y, k * s + range.y);
}

__device__ __forceinline__ float3 lerp3(float3 a, float3 b, float w) {
  return make_float3(a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z));
}

/// Trilinear colour between the eight points around (i, j, k) with fractions (a, b, d); `at` reads
/// one point's colour.
template <class Read>
__device__ __forceinline__ float3 trilinear(const Read& at, int i, int j, int k, int i1, int j1, int k1, float a, float b,
                                            float d) {
  const float3 front = lerp3(lerp3(at(i, j, k), at(i1, j, k), a), lerp3(at(i, j1, k), at(i1, j1, k), a), b);
  const float3 back = lerp3(lerp3(at(i, j, k1), at(i1, j, k1), a), lerp3(at(i, j1, k1), at(i1, j1, k1), a), b);
  return lerp3(front, back, d);
}

#if !defined(__CUDACC__)
/// Whether the launch has typed the view as float texels read without bound checks.
template <class V>
constexpr bool unchecked_float_texels() {
  if constexpr (requires {
                  V::fixed_storage;
                  V::fixed_strict;
                }) {
    return V::fixed_storage == Storage::float4_texels && !V::fixed_strict;
  } else {
    return false;
  }
}

/// trilinear() of float texels on four lanes: the same operations in the same order, so the same
/// values, with each point one load from offsets computed once per axis. The texels' fourth
/// channel is interpolated too.
template <class V>
__forceinline__ __m128 trilinear_float_lanes(const V& lut, int i, int j, int k, int i1, int j1, int k1, float a, float b,
                                             float d) {
  // The indices kept inside the array, as the checked reads keep them.
  const size_t x0 = static_cast<size_t>(clamp_index(i, lut.extent[0])) * 16;
  const size_t x1 = static_cast<size_t>(clamp_index(i1, lut.extent[0])) * 16;
  const size_t y0 = static_cast<size_t>(clamp_index(j, lut.extent[1])) * lut.row_pitch;
  const size_t y1 = static_cast<size_t>(clamp_index(j1, lut.extent[1])) * lut.row_pitch;
  const size_t z0 = static_cast<size_t>(clamp_index(k, lut.extent[2])) * lut.slice_pitch;
  const size_t z1 = static_cast<size_t>(clamp_index(k1, lut.extent[2])) * lut.slice_pitch;
  const unsigned char* base = lut.data;
  const auto at = [&](size_t x, size_t y, size_t z) { return _mm_loadu_ps(reinterpret_cast<const float*>(base + z + y + x)); };
  const auto mix = [](__m128 p, __m128 q, __m128 w) { return _mm_add_ps(p, _mm_mul_ps(w, _mm_sub_ps(q, p))); };
  const __m128 wa = _mm_set1_ps(a), wb = _mm_set1_ps(b), wd = _mm_set1_ps(d);
  const __m128 front = mix(mix(at(x0, y0, z0), at(x1, y0, z0), wa), mix(at(x0, y1, z0), at(x1, y1, z0), wa), wb);
  const __m128 back = mix(mix(at(x0, y0, z1), at(x1, y0, z1), wa), mix(at(x0, y1, z1), at(x1, y1, z1), wa), wb);
  return mix(front, back, wd);
}

/// The same with alpha 1.
template <class V>
__forceinline__ float4 trilinear_float_texels(const V& lut, int i, int j, int k, int i1, int j1, int k1, float a,
                                              float b, float d) {
  const __m128 v = trilinear_float_lanes(lut, i, j, k, i1, j1, k1, a, b, d);
  float4 out;
  __builtin_memcpy(&out, &v, sizeof out);
  out.w = 1.0f;
  return out;
}
#endif

/// The table's colour at a colour, trilinear between its points; alpha is 1.
KORVANTA_TEXTURE_3D(V) __device__ __forceinline__ float4 lookup3d(const V& lut, float3 c) {
  const int n = static_cast<int>(lut.width);
  float a, b, d;
  const int i = lut_position(c.x, n, a);
  const int j = lut_position(c.y, n, b);
  const int k = lut_position(c.z, n, d);
  const int i1 = min(i + 1, n - 1), j1 = min(j + 1, n - 1), k1 = min(k + 1, n - 1);
  float3 v;
#if defined(__CUDACC__)
  // Float tables, the common case, skip the format dispatch of every read.
  if (lut.element_size == 16) {
    const auto at = [&](int x, int y, int z) {
      const float4 p = surf3Dread<float4>(lut.surface, x * 16, y, z);
      return make_float3(p.x, p.y, p.z);
    };
    v = trilinear(at, i, j, k, i1, j1, k1, a, b, d);
    return make_float4(v.x, v.y, v.z, 1.0f);
  }
#endif
#if !defined(__CUDACC__)
  if constexpr (unchecked_float_texels<V>()) {
    return trilinear_float_texels(lut, i, j, k, i1, j1, k1, a, b, d);
  }
#endif
  // On the stand-in the launch has typed the view by its storage already.
  const auto at = [&](int x, int y, int z) {
    const float4 p = read(lut, x, y, z);
    return make_float3(p.x, p.y, p.z);
  };
  v = trilinear(at, i, j, k, i1, j1, k1, a, b, d);
  return make_float4(v.x, v.y, v.z, 1.0f);
}

/// Tiles a side of a 2-D table: its side is t^3, with n = t^2 points per axis.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ int lut2d_tiles(const V& lut) {
  int t = 1;
  while ((t + 1) * (t + 1) * (t + 1) <= static_cast<int>(lut.width)) {
    ++t;
  }
  return t;
}

/// Bilinear value of slice k of a 2-D table with n points and t tiles a side.
KORVANTA_TEXTURE_2D(V)
__device__ __forceinline__ float4 lut2d_slice(const V& lut, int n, int t, int k, int i, int j, int i1, int j1, float a,
                                              float b) {
  const int x = (k % t) * n;
  const int y = (k / t) * n;
  return lerp(lerp(read(lut, x + i, y + j), read(lut, x + i1, y + j), a),
               lerp(read(lut, x + i, y + j1), read(lut, x + i1, y + j1), a), b);
}

/// The 2-D table's value at a colour, trilinear between its points.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ float4 lookup2d(const V& lut, float3 c) {
  const int t = lut2d_tiles(lut);
  const int n = t * t;
  float a, b, d;
  const int i = lut_position(c.x, n, a);
  const int j = lut_position(c.y, n, b);
  const int k = lut_position(c.z, n, d);
  const int i1 = min(i + 1, n - 1), j1 = min(j + 1, n - 1), k1 = min(k + 1, n - 1);
  return lerp(lut2d_slice(lut, n, t, k, i, j, i1, j1, a, b), lut2d_slice(lut, n, t, k1, i, j, i1, j1, a, b), d);
}

/// Curves of a table of any layout: channel c of the output is the table's channel c at the grey
/// of the input's channel c. `lookup` maps a float3 colour to the table's float4 value.
template <class Lookup>
__device__ __forceinline__ float4 lookup_diagonal(const Lookup& lookup, float3 c) {
  const float4 r = lookup(make_float3(c.x, c.x, c.x));
  const float4 g = lookup(make_float3(c.y, c.y, c.y));
  const float4 b = lookup(make_float3(c.z, c.z, c.z));
  return make_float4(r.x, g.y, b.z, 1.0f);
}

struct Lookup2D {
  const Texture2D& lut;
  __device__ __forceinline__ float4 operator()(float3 c) const { return lookup2d(lut, c); }
};

struct Lookup3D {
  const Texture3D& lut;
  __device__ __forceinline__ float4 operator()(float3 c) const { return lookup3d(lut, c); }
};

/// The curves of a 1-D table (held as a cube) at a colour.
KORVANTA_TEXTURE_3D(V) __device__ __forceinline__ float4 lookup1d(const V& lut, float3 c) {
  return lookup_diagonal([&](float3 p) { return lookup3d(lut, p); }, c);
}

}  // namespace korvanta::module
