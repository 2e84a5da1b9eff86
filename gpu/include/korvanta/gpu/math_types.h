#pragma once
// Fixed-size integer, truth-value and matrix columns that kernel arguments are encoded from. They
// keep their elements in Armadillo's storage order (a matrix column after column), like the float
// vectors of korvanta/common.

#include <cstdint>

#include <armadillo>

namespace korvanta::math {

using int2 = arma::Col<std::int32_t>::fixed<2>;
using int3 = arma::Col<std::int32_t>::fixed<3>;
using int4 = arma::Col<std::int32_t>::fixed<4>;
using uint2 = arma::Col<std::uint32_t>::fixed<2>;
using uint3 = arma::Col<std::uint32_t>::fixed<3>;
using uint4 = arma::Col<std::uint32_t>::fixed<4>;

/// 32-bit elements read as truth values (non-zero is true); a type of its own so that overloads tell
/// it from the integer columns.
template <arma::uword N>
struct bool_column : arma::Col<std::int32_t>::fixed<N> {
  using Base = typename arma::Col<std::int32_t>::template fixed<N>;
  using Base::Base;
};
using bool2 = bool_column<2>;
using bool3 = bool_column<3>;
using bool4 = bool_column<4>;

using float2x2 = arma::Mat<float>::fixed<2, 2>;
using float3x3 = arma::Mat<float>::fixed<3, 3>;
using float4x4 = arma::Mat<float>::fixed<4, 4>;

}  // namespace korvanta::math
