#pragma once
// Argument slots of the monitor views (monitor.cu).

namespace korvanta::module {

namespace false_color {
enum Arg : unsigned { source, destination, palette, palette_size, count };
}  // namespace false_color

namespace clipping_colors {
enum Arg : unsigned { source, destination, low, high, count };
}  // namespace clipping_colors

}  // namespace korvanta::module
