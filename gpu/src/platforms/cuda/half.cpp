/*
 * Converts arrays between float and half, eight values at a time where the processor can, with the
 * scalar conversion for the rest.
 */
#include "half.h"

#include <immintrin.h>

namespace korvanta::cuda {

namespace {

__attribute__((target("avx,f16c"))) void floats_to_halves_f16c(const float* values, std::uint16_t* halves,
                                                                std::size_t count) {
  std::size_t i = 0;
  // With 19 values, two rounds convert 0 to 15 and the scalar loop takes 16 to 18. Writing the
  // test as i + 8 keeps counts below 8 from wrapping. The unaligned load and store accept any
  // float or half array.
  for (; i + 8 <= count; i += 8) {
    const __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(values + i), _MM_FROUND_TO_NEAREST_INT);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(halves + i), h);
  }
  for (; i < count; ++i) halves[i] = float_to_half(values[i]);
}

__attribute__((target("avx,f16c"))) void halves_to_floats_f16c(const std::uint16_t* halves, float* values,
                                                                std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(halves + i));
    _mm256_storeu_ps(values + i, _mm256_cvtph_ps(h));
  }
  for (; i < count; ++i) values[i] = half_to_float(halves[i]);
}

bool has_f16c() {
  // The static is set once, even with several threads. AVX is tested too, since the bulk versions
  // use 256-bit registers.
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
  }();
  return supported;
}

}  // namespace

void floats_to_halves(const float* values, std::uint16_t* halves, std::size_t count) {
  if (has_f16c()) return floats_to_halves_f16c(values, halves, count);
  for (std::size_t i = 0; i < count; ++i) halves[i] = float_to_half(values[i]);
}

void halves_to_floats(const std::uint16_t* halves, float* values, std::size_t count) {
  if (has_f16c()) return halves_to_floats_f16c(halves, values, count);
  for (std::size_t i = 0; i < count; ++i) values[i] = half_to_float(halves[i]);
}

}  // namespace korvanta::cuda
