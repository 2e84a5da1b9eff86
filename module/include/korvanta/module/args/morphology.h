#pragma once
// Argument slots of the morphology kernels (morphology.cu).

namespace korvanta::module {

namespace dilate {
enum Arg : unsigned { source, destination, radius, direction, count };
}  // namespace dilate

namespace erode {
enum Arg : unsigned { source, destination, radius, direction, count };
}  // namespace erode

namespace saturation_average {
enum Arg : unsigned { source, destination, radius, direction, count };
}  // namespace saturation_average

}  // namespace korvanta::module
