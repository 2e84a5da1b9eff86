#pragma once
// Argument slots of the single-channel planes' kernels (channels.cu).

namespace korvanta::module {

namespace image_to_one_channel {
enum Arg : unsigned {
  source,
  destination,
  width,
  height,
  channel,
  factor_a,
  factor_b,
  int_param,
  direction,
  mode,
  count
};
}  // namespace image_to_one_channel

namespace one_channel_to_image {
enum Arg : unsigned {
  source,
  destination,
  plane,
  width,
  height,
  channel,
  factor_a,
  factor_b,
  int_param,
  direction,
  mode,
  count
};
}  // namespace one_channel_to_image

namespace convolve_horizontal {
enum Arg : unsigned { source, destination, width, height, weights, weight_count, param, channel, count };
}  // namespace convolve_horizontal

namespace convolve_vertical {
enum Arg : unsigned { source, destination, width, height, weights, weight_count, param, channel, count };
}  // namespace convolve_vertical

namespace channels_split {
enum Arg : unsigned {
  source,
  plane0,
  plane1,
  plane2,
  plane3,
  widths,
  heights,
  factor_a,
  int_params,
  direction,
  mode,
  weights0,  // the row convolution of each plane (null, with count 0: none)
  weights1,
  weights2,
  weights3,
  counts,
  count
};
}  // namespace channels_split

namespace channels_merge {
enum Arg : unsigned {
  source,
  destination,
  plane0,
  plane1,
  plane2,
  plane3,
  widths,
  heights,
  factor_a,
  factor_b,
  int_params,
  direction,
  mode,
  weights0,  // the column convolution of each plane (null, with count 0: none)
  weights1,
  weights2,
  weights3,
  counts,
  count
};
}  // namespace channels_merge

}  // namespace korvanta::module
