#pragma once
// Argument slots of the geometry kernels (geometry.cu).

namespace korvanta::module {

namespace crop {
enum Arg : unsigned { source, destination, left, top, count };
}  // namespace crop

namespace flip {
enum Arg : unsigned { source, destination, horizontal, vertical, count };
}  // namespace flip

namespace rotate90 {
enum Arg : unsigned { source, destination, mode, count };
}  // namespace rotate90

}  // namespace korvanta::module
