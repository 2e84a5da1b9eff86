#pragma once
// Argument slots of the fast blur's line convolution (fast_blur.cu).

namespace korvanta::module {

namespace convolve2_line {
enum Arg : unsigned { source, destination, weights, offsets, pair_count, direction, count };
}  // namespace convolve2_line

}  // namespace korvanta::module
