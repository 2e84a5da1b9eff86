#pragma once
// The working space of the pipeline on the device: Rec.709 primaries, each channel encoded with a
// pure 2.2 power, mirrored for negative values. Kernels that spread or mix light decode first and
// encode after.

#include <korvanta/module/kernel.h>

namespace korvanta::module {

__device__ __forceinline__ float signed_pow(float v, float p) { return v < 0.0f ? -powf(-v, p) : powf(v, p); }

__device__ __forceinline__ float working_decode(float v) { return signed_pow(v, 2.2f); }
__device__ __forceinline__ float working_encode(float l) { return signed_pow(l, 1.0f / 2.2f); }

__device__ __forceinline__ float4 working_decode(float4 c) {
  return make_float4(working_decode(c.x), working_decode(c.y), working_decode(c.z), c.w);
}
__device__ __forceinline__ float4 working_encode(float4 c) {
  return make_float4(working_encode(c.x), working_encode(c.y), working_encode(c.z), c.w);
}

}  // namespace korvanta::module
