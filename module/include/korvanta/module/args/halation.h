#pragma once
// Argument slots of the halation kernels (halation.cu).

namespace korvanta::module {

namespace halation_base {
enum Arg : unsigned { source, destination, count };
}  // namespace halation_base

namespace halation_smooth {
enum Arg : unsigned { source, destination, amount, count };
}  // namespace halation_smooth

namespace halation_mask {
enum Arg : unsigned { source, destination, low, high, count };
}  // namespace halation_mask

namespace halation_contrast {
enum Arg : unsigned { source, destination, low, high, count };
}  // namespace halation_contrast

namespace halation_sums {
enum Arg : unsigned { source, sums, width, height, working_width, working_height, amount, low, high, count };
}  // namespace halation_sums

namespace halation_spread {
enum Arg : unsigned { sums, destination, working_width, working_height, count };
}  // namespace halation_spread

namespace halation_rows {
enum Arg : unsigned { spread, rows, base, width, height, count };
}  // namespace halation_rows

namespace halation_layer {
enum Arg : unsigned {
  source,
  destination,
  base,
  spread,
  mask,
  mask_view,
  opacity,
  threshold,
  low,
  high,
  global_diffusion,
  strength,
  blue_compensation,
  power,
  gate,
  spread_width,
  spread_height,
  count
};
}  // namespace halation_layer

}  // namespace korvanta::module
