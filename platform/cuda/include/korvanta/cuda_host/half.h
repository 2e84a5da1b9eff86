#pragma once
// Half floats (IEEE binary16) of the CUDA stand-in, as cuda_fp16.h names them, and the bit casts
// between floats and integers; round to nearest even. Kernels reach them through device.h, host
// code that converts texels includes this header alone.

#include <cstring>

#define KORVANTA_CUDA_HOST_INLINE inline __attribute__((always_inline))

struct __half {
  unsigned short __x;
};

KORVANTA_CUDA_HOST_INLINE unsigned int __float_as_uint(float f) {
  unsigned int u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
KORVANTA_CUDA_HOST_INLINE float __uint_as_float(unsigned int u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
KORVANTA_CUDA_HOST_INLINE int __float_as_int(float f) { return static_cast<int>(__float_as_uint(f)); }
KORVANTA_CUDA_HOST_INLINE float __int_as_float(int i) { return __uint_as_float(static_cast<unsigned int>(i)); }

KORVANTA_CUDA_HOST_INLINE __half __ushort_as_half(unsigned short bits) { return __half{bits}; }
KORVANTA_CUDA_HOST_INLINE unsigned short __half_as_ushort(__half h) { return h.__x; }

// Both conversions compute every case and select one, without branches, so that converting the
// four channels of a texel compiles to straight-line (often vector) code.
KORVANTA_CUDA_HOST_INLINE __half __float2half_rn(float f) {
  const unsigned int x = __float_as_uint(f);
  const unsigned int sign = (x >> 16) & 0x8000u;
  const unsigned int a = x & 0x7fffffffu;
  // At 2^16 and above: infinity, or a quiet NaN for NaN.
  const unsigned int huge = a > 0x7f800000u ? 0x7e00u : 0x7c00u;
  // Below the smallest normal half: adding 0.5 lines the half's subnormal bits up with the float's
  // low mantissa bits, and the float addition rounds to nearest even.
  const unsigned int tiny = __float_as_uint(__uint_as_float(a) + 0.5f) - 0x3f000000u;
  // Normal: rebias the exponent by -112 and round half to even; a carry out of the mantissa moves
  // into the exponent, up to infinity above 65504.
  const unsigned int normal = (a + 0xc8000fffu + ((a >> 13) & 1u)) >> 13;
  const unsigned int h = a >= 0x47800000u ? huge : (a < 0x38800000u ? tiny : normal);
  return __half{static_cast<unsigned short>(sign | h)};
}
KORVANTA_CUDA_HOST_INLINE __half __float2half(float f) { return __float2half_rn(f); }

KORVANTA_CUDA_HOST_INLINE float __half2float(__half value) {
  const unsigned int h = value.__x;
  const unsigned int sign = (h & 0x8000u) << 16;
  const unsigned int bits = (h & 0x7fffu) << 13;
  const unsigned int exponent = bits & 0x0f800000u;
  const unsigned int rebiased = bits + ((127u - 15u) << 23);
  const unsigned int special = rebiased + ((128u - 16u) << 23);  // infinity and NaN keep all ones
  // Zero and subnormals: scale the mantissa as a float with the smallest normal exponent, then
  // take that exponent's offset away again.
  const unsigned int subnormal =
      __float_as_uint(__uint_as_float(rebiased + (1u << 23)) - __uint_as_float(113u << 23));
  const unsigned int magnitude = exponent == 0x0f800000u ? special : (exponent == 0 ? subnormal : rebiased);
  return __uint_as_float(sign | magnitude);
}
