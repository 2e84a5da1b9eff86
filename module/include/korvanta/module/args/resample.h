#pragma once
// Argument slots of the resampling kernels (resample.cu).

namespace korvanta::module {

namespace bilinear {
enum Arg : unsigned { source, destination, count };
}  // namespace bilinear

namespace bicubic {
enum Arg : unsigned { source, destination, count };
}  // namespace bicubic

namespace smooth_bicubic {
enum Arg : unsigned { source, destination, count };
}  // namespace smooth_bicubic

namespace box_average {
enum Arg : unsigned { source, destination, count };
}  // namespace box_average

}  // namespace korvanta::module
