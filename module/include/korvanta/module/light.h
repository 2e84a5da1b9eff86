#pragma once
// Light arithmetic shared by the effects that spread or mix light. The working encoding is
// Rec.709 primaries with a 2.2 power; light is added and spread only after decoding it, and
// encoded again before it is written. Negative values keep their sign through both directions.

#include <korvanta/module/kernel.h>

#if !defined(__CUDACC__)
// glibc's vector pow (libmvec) on four lanes: the SSE variant, which every x86-64 has.
extern "C" __m128 _ZGVbN4vv_powf(__m128, __m128);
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

__device__ __forceinline__ float decode(float v) { return signed_pow(v, 2.2f); }
__device__ __forceinline__ float encode(float v) { return signed_pow(v, 1.0f / 2.2f); }

/// Colour channels decoded into linear light; alpha as it is.
__device__ __forceinline__ float4 decode(float4 c) {
  const float4 l = signed_pow(c, 2.2f);
  return make_float4(l.x, l.y, l.z, c.w);
}
__device__ __forceinline__ float4 encode(float4 c) {
  const float4 e = signed_pow(c, 1.0f / 2.2f);
  return make_float4(e.x, e.y, e.z, c.w);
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

/// A 1 x 1 texture stands for "no mask": everything passes.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ bool is_placeholder(const V& t) { return t.width <= 1 && t.height <= 1; }

/// The weight of a gate mask at a normalized position: its first channel, 1 without a mask.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ float gate_weight(const V& gate, float u, float v) {
  return is_placeholder(gate) ? 1.0f : clamp01(sample(gate, u, v).x);
}

}  // namespace korvanta::module
