#pragma once
// Half-float conversion of host transfers: the same conversions the kernels use, from the toolkit's
// cuda_fp16.h or the stand-in's equivalent.

#include <cstdint>

#include <korvanta/cuda_host/cuda_api.h>

#if KORVANTA_CUDA_TOOLKIT
#include <cuda_fp16.h>
#else
#include <korvanta/cuda_host/half.h>
#endif

namespace korvanta::cuda {

/// Rounds to nearest even; overflow gives infinity, NaN stays NaN.
inline std::uint16_t float_to_half(float value) { return __half_as_ushort(__float2half_rn(value)); }

inline float half_to_float(std::uint16_t value) { return __half2float(__ushort_as_half(value)); }

}  // namespace korvanta::cuda
