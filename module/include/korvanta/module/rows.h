#pragma once
// Helpers of row forms (kernel.h) for kernels whose launch may mix float and half-float textures:
// each texture typed by its own storage, a row's texels addressed once per run (its bounds checked
// there rather than at every access) and texels loaded two to an eight-lane vector, pixel-major
// (r g b a of the first pixel in the low half, of the second in the high half). Arithmetic that
// is written once for float4 and for such vectors uses the overloads below, which give every
// lane what the float4 function of light.h gives its channel.

#include <korvanta/module/light.h>

namespace korvanta::module {

__device__ __forceinline__ float larger(float a, float b) { return max(a, b); }
__device__ __forceinline__ float smaller(float a, float b) { return min(a, b); }
__device__ __forceinline__ float4 larger(float4 a, float4 b) { return max4(a, b); }
__device__ __forceinline__ float4 smaller(float4 a, float4 b) { return min4(a, b); }
__device__ __forceinline__ float4 plus(float4 a, float4 b) { return make_float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
/// (1 - w) a + w b on every channel, as lerp().
__device__ __forceinline__ float4 between(float4 a, float4 b, float w) { return lerp(a, b, w); }
/// sum + w v on every channel.
__device__ __forceinline__ float4 add_weighted(float4 sum, float w, float4 v) {
  return make_float4(sum.x + w * v.x, sum.y + w * v.y, sum.z + w * v.z, sum.w + w * v.w);
}

#if !defined(__CUDACC__)
__forceinline__ lanes::f32x8 larger(lanes::f32x8 a, lanes::f32x8 b) { return lanes::max(a, b); }
__forceinline__ lanes::f32x8 smaller(lanes::f32x8 a, lanes::f32x8 b) { return lanes::min(a, b); }
__forceinline__ lanes::f32x8 plus(lanes::f32x8 a, lanes::f32x8 b) { return a + b; }
__forceinline__ lanes::f32x8 add_weighted(lanes::f32x8 sum, float w, lanes::f32x8 v) { return sum + w * v; }
__forceinline__ lanes::f32x8 between(lanes::f32x8 a, lanes::f32x8 b, float w) { return (1.0f - w) * a + w * b; }

namespace rows {

using lanes::f32x8;

/// Calls f with `t` typed by its storage where it holds float or half-float texels, and returns
/// true; returns false, calling nothing, for any other storage.
template <class V, class F>
__forceinline__ bool typed(const V& t, F&& f) {
  switch (storage_of(t)) {
    case Storage::float4_texels:
      f(typed_as<Storage::float4_texels>(t));
      return true;
    case Storage::half4_texels:
      f(typed_as<Storage::half4_texels>(t));
      return true;
    default:
      return false;
  }
}

/// The same for two textures: f(a, b) typed, or false.
template <class A, class B, class F>
__forceinline__ bool typed(const A& a, const B& b, F&& f) {
  bool done = false;
  typed(a, [&](const auto& ta) { done = typed(b, [&](const auto& tb) { f(ta, tb); }); });
  return done;
}

/// Row y of `t`, of whose texels a run accesses only the first `t.width`: trapping once here,
/// unless they lie inside the array, stands for the checks of each access.
template <class V>
__forceinline__ unsigned char* row_address(const V& t, int y) {
  if ((t.width > t.extent[0]) | (static_cast<unsigned>(y) >= t.extent[1])) {
    cuda_host::device::trap();
  }
  return t.data + static_cast<size_t>(y) * t.row_pitch;
}

template <class V>
inline constexpr bool half_texels = V::fixed_storage == Storage::half4_texels;

/// Texel i of a row of a typed view, as read() gives it.
template <class V>
__forceinline__ float4 texel_at(const V&, const unsigned char* row, int i) {
  static_assert(V::fixed_storage == Storage::float4_texels || half_texels<V>);
  if constexpr (half_texels<V>) {
    return from_half(reinterpret_cast<const ushort4*>(row)[i]);
  } else {
    return reinterpret_cast<const float4*>(row)[i];
  }
}

/// Texels i and i + 1 of a row, pixel-major.
template <class V>
__forceinline__ f32x8 pair_at(const V& t, const unsigned char* row, int i) {
  if constexpr (half_texels<V>) {
#if defined(__F16C__)
    return reinterpret_cast<f32x8>(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8 * static_cast<size_t>(i)))));
#else
    const float4 a = texel_at(t, row, i), b = texel_at(t, row, i + 1);
    return f32x8{a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w};
#endif
  } else {
    (void)t;
    f32x8 v;
    __builtin_memcpy(&v, row + 16 * static_cast<size_t>(i), sizeof v);
    return v;
  }
}

/// Texels i0 and i1 of a row, pixel-major.
template <class V>
__forceinline__ f32x8 pair_at(const V& t, const unsigned char* row, int i0, int i1) {
  if constexpr (half_texels<V>) {
#if defined(__F16C__)
    long long lo, hi;
    __builtin_memcpy(&lo, row + 8 * static_cast<size_t>(i0), 8);
    __builtin_memcpy(&hi, row + 8 * static_cast<size_t>(i1), 8);
    return reinterpret_cast<f32x8>(_mm256_cvtph_ps(_mm_set_epi64x(hi, lo)));
#else
    const float4 a = texel_at(t, row, i0), b = texel_at(t, row, i1);
    return f32x8{a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w};
#endif
  } else {
    (void)t;
    using f32x4 = float __attribute__((vector_size(16)));
    f32x4 lo, hi;
    __builtin_memcpy(&lo, row + 16 * static_cast<size_t>(i0), sizeof lo);
    __builtin_memcpy(&hi, row + 16 * static_cast<size_t>(i1), sizeof hi);
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
  }
}

/// The channels of eight pixels from four pixel-major pairs: pixels 2m and 2m + 1 in pairs[m].
__forceinline__ lanes::Channels from_pairs(const f32x8 (&pairs)[4]) {
  // Pixels 0, 2, 4, 6, 1, 3, 5, 7 after the transpose, then into the lanes' order.
  f32x8 channels[4];
  lanes::transpose_halves(pairs, channels);
  lanes::Channels out;
  for (int c = 0; c < 4; ++c) out.c[c] = __builtin_shufflevector(channels[c], channels[c], 0, 4, 1, 5, 2, 6, 3, 7);
  return out;
}

/// The channels of texels x .. x + 7 of a row `w` texels wide, mirrored where they lie outside it;
/// inside it, loaded two to a vector and transposed once.
template <class V>
__forceinline__ lanes::Channels texels8(const V& t, const unsigned char* row, int x, int w) {
  if (x >= 0 && x + 8 <= w) {
    const f32x8 pairs[4] = {pair_at(t, row, x), pair_at(t, row, x + 2), pair_at(t, row, x + 4), pair_at(t, row, x + 6)};
    return from_pairs(pairs);
  }
  float4 p[8];
  for (int i = 0; i < 8; ++i) {
    p[i] = texel_at(t, row, mirror_index(x + i, w));
  }
  return lanes::split(p);
}

/// Writes texel i of a row, as write() does.
template <class V>
__forceinline__ void put(const V& t, unsigned char* row, int i, float4 v) {
  static_assert(V::fixed_storage == Storage::float4_texels || half_texels<V>);
  if constexpr (half_texels<V>) {
    ushort4* p = reinterpret_cast<ushort4*>(row) + i;
    if (t.streaming) {
      cuda_host::device::stream_store(p, to_half(v));
    } else {
      *p = to_half(v);
    }
  } else {
    float4* p = reinterpret_cast<float4*>(row) + i;
    if (t.streaming) {
      cuda_host::device::stream_store(p, v);
    } else {
      *p = v;
    }
  }
}

/// Writes texels i0 and i1 of a row from a pixel-major pair, converted at once.
template <class V>
__forceinline__ void put_pair(const V& t, unsigned char* row, int i0, int i1, f32x8 v) {
  if (t.streaming) {
    put(t, row, i0, make_float4(v[0], v[1], v[2], v[3]));
    put(t, row, i1, make_float4(v[4], v[5], v[6], v[7]));
    return;
  }
  if constexpr (half_texels<V>) {
#if defined(__F16C__)
    const __m128i h = _mm256_cvtps_ph(reinterpret_cast<__m256>(v), _MM_FROUND_TO_NEAREST_INT);
    const long long lo = _mm_cvtsi128_si64(h), hi = _mm_extract_epi64(h, 1);
    __builtin_memcpy(row + 8 * static_cast<size_t>(i0), &lo, 8);
    __builtin_memcpy(row + 8 * static_cast<size_t>(i1), &hi, 8);
#else
    put(t, row, i0, make_float4(v[0], v[1], v[2], v[3]));
    put(t, row, i1, make_float4(v[4], v[5], v[6], v[7]));
#endif
  } else {
    using f32x4 = float __attribute__((vector_size(16)));
    const f32x4 lo = __builtin_shufflevector(v, v, 0, 1, 2, 3), hi = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    __builtin_memcpy(row + 16 * static_cast<size_t>(i0), &lo, sizeof lo);
    __builtin_memcpy(row + 16 * static_cast<size_t>(i1), &hi, sizeof hi);
  }
}

/// Writes texels i and i + 1 of a row from a pixel-major pair.
template <class V>
__forceinline__ void put_pair(const V& t, unsigned char* row, int i, f32x8 v) {
  put_pair(t, row, i, i + 1, v);
}

/// Writes the first n of eight pixels to texels x0 .. x0 + n - 1 of a row.
template <class V>
__forceinline__ void put_pixels(const V& t, unsigned char* row, int x0, int n, const lanes::Pixels& pixels) {
  if (n == 8) {
    for (int l = 0; l < 4; ++l) {
      put_pair(t, row, x0 + l, x0 + l + 4, pixels.v[l]);
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    put(t, row, x0 + i, pixels[i]);
  }
}

/// Eight positions along x of a texture and the footprints sample() takes there: first texels
/// and their weights.
struct Footprints {
  f32x8 u;
  int i[8];
  float a[8];
  bool inside;  // every footprint lies inside the texture along x
};

/// The footprints of positions `u` on `t` (lanes::positions).
template <class V>
__forceinline__ Footprints footprints(const V& t, f32x8 u) {
  Footprints f;
  f.u = u;
  lanes::i32x8 i;
  f32x8 a;
  lanes::positions(t, u, i, a);
  for (int k = 0; k < 8; ++k) {
    f.i[k] = i[k];
    f.a[k] = a[k];
  }
  f.inside = true;
  for (int k = 0; k < 8; ++k) f.inside = f.inside & (static_cast<unsigned>(f.i[k]) < t.last[0]);
  return f;
}

/// Bilinear samples of `t` at the footprints `f` on the row at `v`, each what sample() gives it.
/// Where the footprints lie inside a typed view, lanes 2m and 2m + 1 are interpolated together,
/// pixel-major, and transposed once.
template <class V>
__forceinline__ lanes::Channels samples(const V& t, const Footprints& f, float v) {
  lanes::Channels out;
  if constexpr (V::fixed_storage == Storage::float4_texels || half_texels<V>) {
    int j, unused;
    float b, unused_weight;
    detail::positions(0.5f, v, t.fextent[0], t.fextent[1], unused, j, unused_weight, b);
    if (f.inside & (static_cast<unsigned>(j) < t.last[1])) {
      const unsigned char* r0 = t.data + static_cast<size_t>(j) * t.row_pitch;
      const unsigned char* r1 = r0 + t.row_pitch;
      f32x8 pairs[4];
      for (int m = 0; m < 4; ++m) {
        const float a0 = f.a[2 * m], a1 = f.a[2 * m + 1];
        const f32x8 w = f32x8{a0, a0, a0, a0, a1, a1, a1, a1};
        const int i0 = f.i[2 * m], i1 = f.i[2 * m + 1];
        const f32x8 top = (1.0f - w) * pair_at(t, r0, i0, i1) + w * pair_at(t, r0, i0 + 1, i1 + 1);
        const f32x8 bottom = (1.0f - w) * pair_at(t, r1, i0, i1) + w * pair_at(t, r1, i0 + 1, i1 + 1);
        pairs[m] = (1.0f - b) * top + b * bottom;
      }
      return from_pairs(pairs);
    }
  }
  if (!lanes::samples(t, f.u, v, out)) {
    float4 p[8];
    for (int k = 0; k < 8; ++k) {
      p[k] = sample(t, f.u[k], v);
    }
    out = lanes::split(p);
  }
  return out;
}

/// The same at positions `u`.
template <class V>
__forceinline__ lanes::Channels samples(const V& t, f32x8 u, float v) {
  return samples(t, footprints(t, u), v);
}

}  // namespace rows
#endif

}  // namespace korvanta::module
