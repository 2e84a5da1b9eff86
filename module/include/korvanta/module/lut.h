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
#include <korvanta/module/light.h>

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

/// trilinear() of corner values on the lanes of T, a + w (b - a) as lerp3 takes it: corner(di, dj, dk)
/// is the point at offsets 0 or 1 along each axis.
template <class T, class Corner>
__forceinline__ T trilinear_corners(const Corner& corner, T wa, T wb, T wd) {
  const auto mix = [](T p, T q, T w) { return p + w * (q - p); };
  const T front = mix(mix(corner(0, 0, 0), corner(1, 0, 0), wa), mix(corner(0, 1, 0), corner(1, 1, 0), wa), wb);
  const T back = mix(mix(corner(0, 0, 1), corner(1, 0, 1), wa), mix(corner(0, 1, 1), corner(1, 1, 1), wa), wb);
  return mix(front, back, wd);
}

/// trilinear() of float texels on four lanes: the same operations in the same order, so the same
/// values, with each point one load from offsets computed once per axis. The texels' fourth
/// channel is interpolated too.
template <class V>
__forceinline__ __m128 trilinear_float_lanes(const V& lut, int i, int j, int k, int i1, int j1, int k1, float a, float b,
                                             float d) {
  // The indices kept inside the array, as the checked reads keep them.
  const size_t x[2] = {static_cast<size_t>(clamp_index(i, lut.extent[0])) * 16,
                       static_cast<size_t>(clamp_index(i1, lut.extent[0])) * 16};
  const size_t y[2] = {static_cast<size_t>(clamp_index(j, lut.extent[1])) * lut.row_pitch,
                       static_cast<size_t>(clamp_index(j1, lut.extent[1])) * lut.row_pitch};
  const size_t z[2] = {static_cast<size_t>(clamp_index(k, lut.extent[2])) * lut.slice_pitch,
                       static_cast<size_t>(clamp_index(k1, lut.extent[2])) * lut.slice_pitch};
  const unsigned char* base = lut.data;
  const auto corner = [&](int di, int dj, int dk) {
    return _mm_loadu_ps(reinterpret_cast<const float*>(base + z[dk] + y[dj] + x[di]));
  };
  return trilinear_corners(corner, _mm_set1_ps(a), _mm_set1_ps(b), _mm_set1_ps(d));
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

#if !defined(__CUDACC__)
/// lut_position of eight values, lane by lane the same operations.
__forceinline__ lanes::f32x8 lut_positions(lanes::f32x8 v, int n, lanes::i32x8& lower) {
  const lanes::f32x8 zero = {};
  const lanes::f32x8 saturated = v > 0.0f ? (v < 1.0f ? v : zero + 1.0f) : zero;
  const lanes::f32x8 x = saturated * static_cast<float>(n - 1);
  const lanes::i32x8 i = __builtin_convertvector(x, lanes::i32x8);
  const int top = max(n - 2, 0);
  lower = i < top ? i : lanes::i32x8{} + top;
  return x - __builtin_convertvector(lower, lanes::f32x8);
}

/// The table's values at eight colours, two pixels a vector as lanes::Pixels holds them: pair q
/// holds pixel q in its low four lanes and pixel q + 4 in its high four, the texels' four
/// channels each.
struct Pairs {
  lanes::f32x8 p[4];
};

/// Pixel `l`'s colour in pairs, with the alpha `a`.
__forceinline__ float4 pixel_of(const Pairs& t, int l, float a) {
  const lanes::f32x8 v = t.p[l & 3];
  const int o = l >= 4 ? 4 : 0;
  return make_float4(v[o], v[o + 1], v[o + 2], a);
}

// Lanes Q and Q + 4 of w, each on four lanes.
template <int Q>
__forceinline__ lanes::f32x8 pair_weight(lanes::f32x8 w) {
  return __builtin_shufflevector(w, w, Q, Q, Q, Q, Q + 4, Q + 4, Q + 4, Q + 4);
}

// Pixels Q and Q + 4 between the points at byte offsets `at` (the lower point of each axis) of
// a table in which each axis's next point lies `step` bytes further: the same operations as
// trilinear_float_lanes on every lane.
template <int Q>
__forceinline__ lanes::f32x8 trilinear_pair(const unsigned char* base, lanes::i32x8 at, const size_t (&step)[3],
                                            lanes::f32x8 a, lanes::f32x8 b, lanes::f32x8 d) {
  const unsigned char* p0 = base + static_cast<unsigned>(at[Q]);
  const unsigned char* p1 = base + static_cast<unsigned>(at[Q + 4]);
  const auto corner = [&](int di, int dj, int dk) {
    const size_t o = (di != 0 ? step[0] : 0) + (dj != 0 ? step[1] : 0) + (dk != 0 ? step[2] : 0);
#if defined(__AVX2__)
    return reinterpret_cast<lanes::f32x8>(
        _mm256_loadu2_m128(reinterpret_cast<const float*>(p1 + o), reinterpret_cast<const float*>(p0 + o)));
#else
    const __m128 lo = _mm_loadu_ps(reinterpret_cast<const float*>(p0 + o));
    const __m128 hi = _mm_loadu_ps(reinterpret_cast<const float*>(p1 + o));
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
#endif
  };
  return trilinear_corners(corner, pair_weight<Q>(a), pair_weight<Q>(b), pair_weight<Q>(d));
}

/// lookup3d of eight colours, the colour channels bit for bit; the fourth channel, the table's
/// interpolated or 1, is the caller's to replace. Float tables read without checks take the
/// positions and the points' offsets in vectors where every point lies inside the array, and each
/// pixel's points as lookup3d reads them otherwise.
KORVANTA_TEXTURE_3D(V) __forceinline__ Pairs lookup3d_pairs(const V& lut, lanes::f32x8 r, lanes::f32x8 g, lanes::f32x8 b) {
  const int n = static_cast<int>(lut.width);
  Pairs out;
  if constexpr (unchecked_float_texels<V>()) {
    lanes::i32x8 i, j, k;
    const lanes::f32x8 a = lut_positions(r, n, i), wb = lut_positions(g, n, j), d = lut_positions(b, n, k);
    const bool inside = n >= 2 && static_cast<unsigned>(n) <= lut.extent[0] && static_cast<unsigned>(n) <= lut.extent[1] &&
                        static_cast<unsigned>(n) <= lut.extent[2] &&
                        lut.slice_pitch * lut.extent[2] <= static_cast<size_t>(0x7fffffff);
    if (inside) {
      // i + 1, j + 1 and k + 1 are points of the table: no index needs clamping.
      const lanes::i32x8 at = i * 16 + j * static_cast<int>(lut.row_pitch) + k * static_cast<int>(lut.slice_pitch);
      const size_t step[3] = {16, lut.row_pitch, lut.slice_pitch};
      out.p[0] = trilinear_pair<0>(lut.data, at, step, a, wb, d);
      out.p[1] = trilinear_pair<1>(lut.data, at, step, a, wb, d);
      out.p[2] = trilinear_pair<2>(lut.data, at, step, a, wb, d);
      out.p[3] = trilinear_pair<3>(lut.data, at, step, a, wb, d);
      return out;
    }
    __m128 t[8];
    for (int l = 0; l < 8; ++l) {
      t[l] = trilinear_float_lanes(lut, i[l], j[l], k[l], min(i[l] + 1, n - 1), min(j[l] + 1, n - 1),
                                   min(k[l] + 1, n - 1), a[l], wb[l], d[l]);
    }
    // Pairs put together in registers, which pairs loaded from stored pixels would wait for.
    for (int q = 0; q < 4; ++q) {
      out.p[q] = __builtin_shufflevector(t[q], t[q + 4], 0, 1, 2, 3, 4, 5, 6, 7);
    }
  } else {
    for (int q = 0; q < 4; ++q) {
      const float4 lo = lookup3d(lut, make_float3(r[q], g[q], b[q]));
      const float4 hi = lookup3d(lut, make_float3(r[q + 4], g[q + 4], b[q + 4]));
      out.p[q] = lanes::f32x8{lo.x, lo.y, lo.z, lo.w, hi.x, hi.y, hi.z, hi.w};
    }
  }
  return out;
}

/// The four channels of pairs, each in its own vector.
__forceinline__ lanes::Channels channels_of(const Pairs& t) {
  lanes::Channels out;
  lanes::transpose_halves(t.p, out.c);
  return out;
}
#endif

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
