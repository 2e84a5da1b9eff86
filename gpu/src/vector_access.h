#pragma once
// Component access of the float vectors, through their storage.

#include <cstddef>

#include <korvanta/common/math.h>

namespace korvanta {

template <class V>
inline constexpr std::size_t vector_size = 0;
template <>
inline constexpr std::size_t vector_size<math::float2> = 2;
template <>
inline constexpr std::size_t vector_size<math::float3> = 3;
template <>
inline constexpr std::size_t vector_size<math::float4> = 4;

template <class V>
float component(const V& v, std::size_t i) {
  return v.storage()[i];
}

}  // namespace korvanta
