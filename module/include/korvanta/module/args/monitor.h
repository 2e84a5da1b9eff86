#pragma once
// Argument slots of the monitor views (monitor.cu).

namespace korvanta::module {

namespace false_color {
enum Arg : unsigned { source, destination, palette, palette_size, count };
}  // namespace false_color

namespace korvanta_false_color_legend {
enum Arg : unsigned {
  source,
  destination,
  palette,
  palette_size,
  ramp,          ///< the legend's ramp, fitted to the destination
  ramp_offset,   ///< float2: its top-left corner in destination pixels
  scale,         ///< the legend's scale, fitted to the destination
  scale_offset,  ///< float2
  amount,        ///< float: both pictures' opacity
  is_mode_999,   ///< bool: any alpha of a picture counts as full
  count
};
}  // namespace korvanta_false_color_legend

namespace clipping_colors {
enum Arg : unsigned { source, destination, low, high, count };
}  // namespace clipping_colors

}  // namespace korvanta::module
