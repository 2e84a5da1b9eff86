#pragma once
// Argument slots of the camera kernels (camera.cu).

namespace korvanta::module {

namespace korvanta_source_boost {
enum Arg : unsigned { source, destination, exposure, contrast, midtone, color_contrast, color_boost, developer, count };
}  // namespace korvanta_source_boost

namespace white_balance {
enum Arg : unsigned { source, destination, temperature, tint, count };
}  // namespace white_balance

namespace korvanta_camera_profile {
enum Arg : unsigned { source, destination, lut, count };
}  // namespace korvanta_camera_profile

}  // namespace korvanta::module
