#pragma once
// Argument slots of the fast blur's passes (fast_blur.cu).

namespace korvanta::module {

namespace convolve2_line {
enum Arg : unsigned { source, destination, weights, offsets, pair_count, direction, count };
}  // namespace convolve2_line

namespace recursive_gaussian_rows {
enum Arg : unsigned { source, destination, width, height, coefficients, count };
}  // namespace recursive_gaussian_rows

namespace recursive_gaussian_columns {
enum Arg : unsigned { source, destination, width, height, coefficients, count };
}  // namespace recursive_gaussian_columns

}  // namespace korvanta::module
