#pragma once
// Argument slots of the stream transform (stream_transform.cu).

namespace korvanta::module {

namespace stream_transform_ext {
enum Arg : unsigned {
  source,
  destination,
  lut,
  params_a,
  params_b,
  matrix_a,
  matrix_b,
  direction,
  apply_lut,
  apply_function,
  impact,
  count
};
}  // namespace stream_transform_ext

}  // namespace korvanta::module
