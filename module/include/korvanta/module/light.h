#pragma once
// Light arithmetic shared by the effects that spread or mix light. The working encoding is
// Rec.709 primaries with a 2.2 power; light is added and spread only after decoding it, and
// encoded again before it is written. Negative values keep their sign through both directions.

#include <korvanta/module/kernel.h>

#if !defined(__CUDACC__)
// glibc's vector maths (libmvec): the SSE variants on four lanes, which every x86-64 has, and the
// AVX2 ones on eight where the module is built for them. Their pows agree lane for lane; their
// log1ps do not, so a kernel takes one log1p for all its lanes (lanes::log1p3 and lanes::log1p).
extern "C" __m128 _ZGVbN4vv_powf(__m128, __m128);
extern "C" __m128 _ZGVbN4v_log1pf(__m128);
extern "C" __m128 _ZGVbN4v_exp2f(__m128);
#if defined(__AVX2__)
extern "C" __m256 _ZGVdN8vv_powf(__m256, __m256);
extern "C" __m256 _ZGVdN8v_log1pf(__m256);
extern "C" __m256 _ZGVdN8v_exp2f(__m256);
#endif
#endif

namespace korvanta::module {

/// v to the power p, mirrored for negative v.
__device__ __forceinline__ float signed_pow(float v, float p) { return v < 0.0f ? -powf(-v, p) : powf(v, p); }

/// The same on four lanes at once: one vector pow on the stand-in, four on a GPU.
__device__ __forceinline__ float4 signed_pow(float4 v, float p) {
#if defined(__CUDACC__)
  return make_float4(signed_pow(v.x, p), signed_pow(v.y, p), signed_pow(v.z, p), signed_pow(v.w, p));
#else
  __m128 x;
  __builtin_memcpy(&x, &v, sizeof x);
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 negative = _mm_cmplt_ps(x, _mm_setzero_ps());
  const __m128 r = _mm_xor_ps(_ZGVbN4vv_powf(_mm_andnot_ps(sign, x), _mm_set1_ps(p)), _mm_and_ps(negative, sign));
  float4 out;
  __builtin_memcpy(&out, &r, sizeof out);
  return out;
#endif
}

// Bit casts and conversions of a float, or lane by lane of a vector of floats, for arithmetic
// written once for both.
__device__ __forceinline__ int as_bits(float x) { return __float_as_int(x); }
__device__ __forceinline__ float as_floats(int i) { return __int_as_float(i); }
__device__ __forceinline__ float to_floats(int i) { return static_cast<float>(i); }
__device__ __forceinline__ int to_ints(float x) { return static_cast<int>(x); }  // truncated
#if !defined(__CUDACC__)
// Eight-lane values pass only between inlined helpers: the note that a module built without AVX
// passes them differently concerns no call.
#pragma GCC diagnostic ignored "-Wpsabi"
namespace vectors {
using f32x4 = float __attribute__((vector_size(16)));
using i32x4 = int __attribute__((vector_size(16)));
using f32x8 = float __attribute__((vector_size(32)));
using i32x8 = int __attribute__((vector_size(32)));
}  // namespace vectors
#define KORVANTA_LANE_CASTS(F, I)                                                               \
  __forceinline__ vectors::I as_bits(vectors::F x) { return reinterpret_cast<vectors::I>(x); } \
  __forceinline__ vectors::F as_floats(vectors::I i) { return reinterpret_cast<vectors::F>(i); } \
  __forceinline__ vectors::F to_floats(vectors::I i) { return __builtin_convertvector(i, vectors::F); } \
  __forceinline__ vectors::I to_ints(vectors::F x) { return __builtin_convertvector(x, vectors::I); }
KORVANTA_LANE_CASTS(f32x4, i32x4)
KORVANTA_LANE_CASTS(f32x8, i32x8)
#undef KORVANTA_LANE_CASTS
#endif

/// log2 of a positive finite x: exponent bits plus the atanh series of the mantissa about 1
/// (to s^7, within 3e-8 absolute). F is a float or (on the stand-in) a vector of floats,
/// computed lane by lane alike.
template <class F>
__device__ __forceinline__ F fast_log2(F x) {
  const auto bits = as_bits(x);
  // Mantissa in [sqrt(1/2), sqrt(2)) so the series converges fast on either side of 1.
  const auto exponent = (bits - 0x3f3504f3) >> 23;
  const F m = as_floats(bits - (exponent << 23));
  const F s = (m - 1.0f) / (m + 1.0f);
  const F s2 = s * s;
  const F l = s * (2.0f * 1.44269504f) * (1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f))));
  return to_floats(exponent) + l;
}

/// 2^y for y within [-126, 127]: exponent bits times a polynomial of 2^f, |f| <= 0.5, within
/// 2.1e-7 relative and exactly 1 at f = 0. y is rounded to the nearest integer n by adding
/// 1.5 * 2^23, whose sum holds n in its low bits.
template <class F>
__device__ __forceinline__ F exp2_within(F y) {
  const F t = y + 12582912.0f;
  const F f = y - (t - 12582912.0f);
  const F p = 1.0f + f * (0.693147181f + f * (0.240223490f + f * (0.0555038101f + f * (0.00966636852f + f * 0.00133813025f))));
  return p * as_floats((as_bits(t) + 127) << 23);
}

/// Whether p log2 a lies within [-126, 127] for every float a >= 0, inf and NaN included (fast_log2
/// gives them at most 128, and subnormals at least -150), so that 2^y needs no bounds.
__device__ __forceinline__ bool within_exp2_range(float p) { return p > 0.0f && p < 0.84f; }

/// a^p for a positive finite a and p in (0, 0.84) or [2, 2.84) (the working encoding's 1 / 2.2
/// and 2.2) by fast_log2 and exp2_within: a power below 0.84 as it is, one from 2 on as
/// a^2 a^(p - 2), whose products overflow and underflow as powf's result does.
template <class F>
__device__ __forceinline__ F finite_pow(F a, float p) {
  if (within_exp2_range(p)) {
    return exp2_within(p * fast_log2(a));
  }
  return a * a * exp2_within((p - 2.0f) * fast_log2(a));
}

/// The working encoding's power |v|^p with v's sign (p: 2.2 or 1 / 2.2) by finite_pow, within
/// 6e-6 of powf for normal v. Zeros, infinities and NaNs come out as powf gives them (a negative
/// zero as +0, as signed_pow gives it); subnormal v as 0 for 2.2, and about 4e-18 for 1 / 2.2.
template <class F>
__device__ __forceinline__ F encoding_pow(F v, float p) {
  const auto bits = as_bits(v);
  const F a = as_floats(bits & 0x7fffffff);
  F r = finite_pow(a, p);
  r = (a > 0.0f) & (a < __int_as_float(0x7f800000)) ? r : a;
  return as_floats(as_bits(r) | (v < 0.0f ? bits & static_cast<int>(0x80000000u) : 0 * bits));
}

__device__ __forceinline__ float decode(float v) { return encoding_pow(v, 2.2f); }
__device__ __forceinline__ float encode(float v) { return encoding_pow(v, 1.0f / 2.2f); }

/// Colour channels decoded into linear light; alpha as it is.
__device__ __forceinline__ float4 decode(float4 c) {
#if defined(__CUDACC__)
  return make_float4(decode(c.x), decode(c.y), decode(c.z), c.w);
#else
  const vectors::f32x4 l = encoding_pow(vectors::f32x4{c.x, c.y, c.z, c.w}, 2.2f);
  return make_float4(l[0], l[1], l[2], c.w);
#endif
}
__device__ __forceinline__ float4 encode(float4 c) {
#if defined(__CUDACC__)
  return make_float4(encode(c.x), encode(c.y), encode(c.z), c.w);
#else
  const vectors::f32x4 e = encoding_pow(vectors::f32x4{c.x, c.y, c.z, c.w}, 1.0f / 2.2f);
  return make_float4(e[0], e[1], e[2], c.w);
#endif
}

/// a + (b - a) w on every channel.
__device__ __forceinline__ float4 mix(float4 a, float4 b, float w) {
  return make_float4(a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w, a.w + (b.w - a.w) * w);
}

/// Rec.709 luminance of linear light.
__device__ __forceinline__ float luminance(float4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

__device__ __forceinline__ float brightest(float4 c) { return max(c.x, max(c.y, c.z)); }

#if !defined(__CUDACC__)
__forceinline__ __m128 as_m128(float4 v) {
  __m128 m;
  __builtin_memcpy(&m, &v, sizeof m);
  return m;
}
/// The lanes of a where `take` is set, else those of b.
__forceinline__ float4 pick(__m128 take, __m128 a, __m128 b) {
  const __m128 r = _mm_or_ps(_mm_and_ps(take, a), _mm_andnot_ps(take, b));
  float4 out;
  __builtin_memcpy(&out, &r, sizeof out);
  return out;
}
#endif

/// min and max of every channel, as min(float, float) and max(float, float) give them (a NaN
/// operand gives the other one): one comparison of all four on the stand-in.
__device__ __forceinline__ float4 min4(float4 a, float4 b) {
#if defined(__CUDACC__)
  return make_float4(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z), min(a.w, b.w));
#else
  const __m128 p = as_m128(a), q = as_m128(b);
  return pick(_mm_or_ps(_mm_cmplt_ps(p, q), _mm_cmpunord_ps(q, q)), p, q);
#endif
}
__device__ __forceinline__ float4 max4(float4 a, float4 b) {
#if defined(__CUDACC__)
  return make_float4(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z), max(a.w, b.w));
#else
  const __m128 p = as_m128(a), q = as_m128(b);
  return pick(_mm_or_ps(_mm_cmplt_ps(q, p), _mm_cmpunord_ps(q, q)), p, q);
#endif
}

__device__ __forceinline__ float clamp01(float v) { return min(max(v, 0.0f), 1.0f); }

/// 0 at or below `a`, 1 at or above `b`, a smooth cubic between; a step at `b` when b <= a.
__device__ __forceinline__ float smooth_ramp(float a, float b, float v) {
  if (!(b > a)) {
    return v >= b ? 1.0f : 0.0f;
  }
  const float t = clamp01((v - a) / (b - a));
  return t * t * (3.0f - 2.0f * t);
}

/// The source with linear light added; the source exactly when nothing is added, so that
/// identity settings stay exact identities.
__device__ __forceinline__ float4 add_light(float4 encoded, float4 light) {
  if (light.x == 0.0f && light.y == 0.0f && light.z == 0.0f) {
    return encoded;  // unlit: no pow at all
  }
  const float4 l = decode(encoded);
  return encode(make_float4(l.x + light.x, l.y + light.y, l.z + light.z, encoded.w));
}
__device__ __forceinline__ float4 add_light(float4 encoded, float r, float g, float b) {
  return add_light(encoded, make_float4(r, g, b, 0.0f));
}

#if !defined(__CUDACC__)
/// Eight pixels' values of one channel at once, for the row forms of kernels (kernel.h): the
/// functions below give each lane what the scalar function of the same name gives it.
namespace lanes {

using f32x8 = float __attribute__((vector_size(32)));
using i32x8 = int __attribute__((vector_size(32)));

/// max(float, float) of every lane: a NaN `b` gives a.
__forceinline__ f32x8 max(f32x8 a, f32x8 b) { return ((a > b) | (b != b)) ? a : b; }

/// min(float, float) of every lane: a NaN `b` gives a.
__forceinline__ f32x8 min(f32x8 a, f32x8 b) { return ((a < b) | (b != b)) ? a : b; }

/// clamp01 of every lane.
__forceinline__ f32x8 clamp01(f32x8 v) { return min(max(v, f32x8{}), f32x8{} + 1.0f); }

/// x^p of non-negative lanes, by libm's pow. The working encoding's powers are decode and
/// encode below, which give what decode and encode of one value give.
__forceinline__ f32x8 pow(f32x8 x, float p) {
#if defined(__AVX2__)
  return reinterpret_cast<f32x8>(_ZGVdN8vv_powf(reinterpret_cast<__m256>(x), _mm256_set1_ps(p)));
#else
  const __m128 e = _mm_set1_ps(p);
  const __m128 lo = _ZGVbN4vv_powf(_mm_setr_ps(x[0], x[1], x[2], x[3]), e);
  const __m128 hi = _ZGVbN4vv_powf(_mm_setr_ps(x[4], x[5], x[6], x[7]), e);
  return f32x8{lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3]};
#endif
}

/// signed_pow of every lane.
__forceinline__ f32x8 signed_pow(f32x8 v, float p) {
  const i32x8 sign = reinterpret_cast<i32x8>(v) & static_cast<int>(0x80000000u);
  const f32x8 a = reinterpret_cast<f32x8>(reinterpret_cast<i32x8>(v) & 0x7fffffff);
  const i32x8 negative = v < 0.0f;
  return reinterpret_cast<f32x8>(reinterpret_cast<i32x8>(pow(a, p)) ^ (negative & sign));
}

/// decode and encode of every lane.
__forceinline__ f32x8 decode(f32x8 v) { return encoding_pow(v, 2.2f); }
__forceinline__ f32x8 encode(f32x8 v) { return encoding_pow(v, 1.0f / 2.2f); }

/// A four-lane function of libmvec on each half of eight lanes.
__forceinline__ f32x8 by_halves(__m128 (*f)(__m128), f32x8 x) {
  const __m128 lo = f(_mm_setr_ps(x[0], x[1], x[2], x[3]));
  const __m128 hi = f(_mm_setr_ps(x[4], x[5], x[6], x[7]));
  return f32x8{lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3]};
}

/// log1pf of every lane, by the log1p every kernel of the module takes.
__forceinline__ f32x8 log1p(f32x8 x) {
#if defined(__AVX2__)
  return reinterpret_cast<f32x8>(_ZGVdN8v_log1pf(reinterpret_cast<__m256>(x)));
#else
  return by_halves(_ZGVbN4v_log1pf, x);
#endif
}

/// exp2f of every lane, by the exp2 every kernel of the module takes (its SSE and AVX2 variants
/// need not agree either).
__forceinline__ f32x8 exp2(f32x8 x) {
#if defined(__AVX2__)
  return reinterpret_cast<f32x8>(_ZGVdN8v_exp2f(reinterpret_cast<__m256>(x)));
#else
  return by_halves(_ZGVbN4v_exp2f, x);
#endif
}

/// The same log1p of three values in one call.
__forceinline__ float3 log1p3(float a, float b, float c) {
#if defined(__AVX2__)
  const f32x8 r = log1p(f32x8{a, b, c, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
#else
  const __m128 r = _ZGVbN4v_log1pf(_mm_setr_ps(a, b, c, 0.0f));
#endif
  return make_float3(r[0], r[1], r[2]);
}

/// The four channels of eight pixels, each in its own vector: a transpose by shuffles.
struct Channels {
  f32x8 c[4];
};

/// Four vectors transposed within each half: lane i of half h of out[r] is lane r of half h of a[i].
__forceinline__ void transpose_halves(const f32x8 (&a)[4], f32x8 (&out)[4]) {
  const f32x8 t0 = __builtin_shufflevector(a[0], a[1], 0, 8, 1, 9, 4, 12, 5, 13);
  const f32x8 t1 = __builtin_shufflevector(a[0], a[1], 2, 10, 3, 11, 6, 14, 7, 15);
  const f32x8 t2 = __builtin_shufflevector(a[2], a[3], 0, 8, 1, 9, 4, 12, 5, 13);
  const f32x8 t3 = __builtin_shufflevector(a[2], a[3], 2, 10, 3, 11, 6, 14, 7, 15);
  out[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
  out[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
  out[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  out[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// Pixels l and l + 4 share a vector before the transpose. Each half is built from its pixel's
// own four lanes, so a pixel just stored is loaded as it was stored (a wider load across two
// stores would wait for both).
__forceinline__ Channels split(const float4 (&p)[8]) {
  using f32x4 = float __attribute__((vector_size(16)));
  f32x8 a[4];
  for (int l = 0; l < 4; ++l) {
    const f32x4 lo = {p[l].x, p[l].y, p[l].z, p[l].w};
    const f32x4 hi = {p[l + 4].x, p[l + 4].y, p[l + 4].z, p[l + 4].w};
    a[l] = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
  }
  Channels out;
  transpose_halves(a, out.c);
  return out;
}

/// Eight pixels from their four channel vectors: split's inverse.
struct Pixels {
  f32x8 v[4];  // pixel l in the low half of v[l], pixel l + 4 in its high half
  explicit Pixels(const f32x8 (&c)[4]) { transpose_halves(c, v); }
  explicit Pixels(const Channels& c) : Pixels(c.c) {}
  float4 operator[](int l) const {
    const f32x8& p = v[l & 3];
    const int o = l < 4 ? 0 : 4;
    return make_float4(p[o], p[o + 1], p[o + 2], p[o + 3]);
  }
};

/// The footprints sample() takes at eight positions `u` along x of `t`: the first texel `i` and
/// the weight `a` of the next, as detail::positions gives them lane by lane (maxps and minps keep
/// the bound where a lane is NaN).
KORVANTA_TEXTURE_2D(V) __forceinline__ void positions(const V& t, f32x8 u, i32x8& i, f32x8& a) {
  f32x8 c = u * t.fextent[0] - 0.5f;
  c = c > -1.0e9f ? c : f32x8{} - 1.0e9f;
  c = c < 1.0e9f ? c : f32x8{} + 1.0e9f;
  i = __builtin_convertvector(c, i32x8);
  i += __builtin_convertvector(i, f32x8) > c;  // -1 where truncation rounded up
  a = c - __builtin_convertvector(i, f32x8);
  a = ((a * 256.0f + 8388608.0f) - 8388608.0f) * (1.0f / 256.0f);
}

/// Bilinear samples of `t` at eight positions `u` on the row at `v`, each what sample() gives it,
/// when every footprint lies inside `t` (none is mirrored); false otherwise.
KORVANTA_TEXTURE_2D(V) __forceinline__ bool samples(const V& t, f32x8 u, float v, Channels& out) {
  int j, unused;
  float b, unused_weight;
  detail::positions(0.5f, v, t.fextent[0], t.fextent[1], unused, j, unused_weight, b);
  i32x8 i;
  f32x8 a;
  positions(t, u, i, a);
  bool inside = static_cast<unsigned>(j) < t.last[1];
  for (int k = 0; k < 8; ++k) inside = inside & (static_cast<unsigned>(i[k]) < t.last[0]);
  if (!inside) {
    return false;
  }
  float4 p[4][8];
  for (int k = 0; k < 8; ++k) {
    p[0][k] = read(t, i[k], j);
    p[1][k] = read(t, i[k] + 1, j);
    p[2][k] = read(t, i[k], j + 1);
    p[3][k] = read(t, i[k] + 1, j + 1);
  }
  const Channels q[4] = {split(p[0]), split(p[1]), split(p[2]), split(p[3])};
  for (int ch = 0; ch < 4; ++ch) {
    const f32x8 top = (1.0f - a) * q[0].c[ch] + a * q[1].c[ch];
    const f32x8 bottom = (1.0f - a) * q[2].c[ch] + a * q[3].c[ch];
    out.c[ch] = (1.0f - b) * top + b * bottom;
  }
  return true;
}

/// The same at the centres of pixels x0 .. x0 + 7 of row y of a w x h destination.
KORVANTA_TEXTURE_2D(V) __forceinline__ bool centre_samples(const V& t, int x0, int y, int w, int h, Channels& out) {
  f32x8 u;
  for (int k = 0; k < 8; ++k) {
    u[k] = centre(x0 + k, w);
  }
  return samples(t, u, centre(y, h), out);
}

}  // namespace lanes
#endif

/// A 1 x 1 texture stands for "no mask": everything passes.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ bool is_placeholder(const V& t) { return t.width <= 1 && t.height <= 1; }

/// The weight of a gate mask at a normalized position: its first channel, 1 without a mask.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ float gate_weight(const V& gate, float u, float v) {
  return is_placeholder(gate) ? 1.0f : clamp01(sample(gate, u, v).x);
}

}  // namespace korvanta::module
