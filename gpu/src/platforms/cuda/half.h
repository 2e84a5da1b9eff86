#pragma once
// Half-float conversion of host transfers: the same conversions the kernels use, from the toolkit's
// cuda_fp16.h or the stand-in's equivalent, and their bulk forms.

#include <cstddef>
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

/// `count` values at once: with the processor's F16C instructions where it has them (checked once),
/// else one by one as above. The two agree on every value but the payload bits of NaNs.
void floats_to_halves(const float* values, std::uint16_t* halves, std::size_t count);
void halves_to_floats(const std::uint16_t* halves, float* values, std::size_t count);

}  // namespace korvanta::cuda
