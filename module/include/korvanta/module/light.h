#pragma once
// Light arithmetic shared by the effects that spread or mix light. The working encoding is
// Rec.709 primaries with a 2.2 power; light is added and spread only after decoding it, and
// encoded again before it is written. Negative values keep their sign through both directions.

#include <korvanta/module/kernel.h>

namespace korvanta::module {

/// v to the power p, mirrored for negative v.
__device__ __forceinline__ float signed_pow(float v, float p) { return v < 0.0f ? -powf(-v, p) : powf(v, p); }

__device__ __forceinline__ float decode(float v) { return signed_pow(v, 2.2f); }
__device__ __forceinline__ float encode(float v) { return signed_pow(v, 1.0f / 2.2f); }

/// Colour channels decoded into linear light; alpha as it is.
__device__ __forceinline__ float4 decode(float4 c) { return make_float4(decode(c.x), decode(c.y), decode(c.z), c.w); }
__device__ __forceinline__ float4 encode(float4 c) { return make_float4(encode(c.x), encode(c.y), encode(c.z), c.w); }

/// Rec.709 luminance of linear light.
__device__ __forceinline__ float luminance(float4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

__device__ __forceinline__ float brightest(float4 c) { return max(c.x, max(c.y, c.z)); }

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
__device__ __forceinline__ float4 add_light(float4 encoded, float r, float g, float b) {
  if (r == 0.0f && g == 0.0f && b == 0.0f) {
    return encoded;
  }
  return make_float4(encode(decode(encoded.x) + r), encode(decode(encoded.y) + g), encode(decode(encoded.z) + b),
                     encoded.w);
}

/// A 1 x 1 texture stands for "no mask": everything passes.
__device__ __forceinline__ bool is_placeholder(const Texture2D& t) { return t.width <= 1 && t.height <= 1; }

/// The weight of a gate mask at a normalized position: its first channel, 1 without a mask.
__device__ __forceinline__ float gate_weight(const Texture2D& gate, float u, float v) {
  return is_placeholder(gate) ? 1.0f : clamp01(sample(gate, u, v).x);
}

}  // namespace korvanta::module
