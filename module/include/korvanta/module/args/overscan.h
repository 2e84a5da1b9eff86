#pragma once
// Argument slots of the kernels of module/src/overscan.cu, and the option block of the gate
// assembly, a wire format between the host and the module.

namespace korvanta::module::korvanta_overscan {
enum Arg : unsigned {
  source,
  destination,
  gate_left,
  gate_right,
  gate_top,
  gate_bottom,
  perforation_left,
  perforation_right,
  mask,
  options,
  count
};

/// Seventeen floats, 68 bytes; the fields without a name carry nothing.
struct Options {
  float reserved_a[10] = {};
  float perforation_right_start = 0.0f;  ///< where the right perforation strip starts, in fractions of the width
  float reserved_b = 0.0f;
  float perforation_left_weight = 1.0f;
  float perforation_right_weight = 1.0f;
  float exposure = 0.0f;  ///< stops added to the gate layer
  float reserved_c = 0.0f;
  float reserved_d = 1.0f;
};
static_assert(sizeof(Options) == 68, "the option block is 68 bytes");
}  // namespace korvanta::module::korvanta_overscan

namespace korvanta::module::korvanta_overscan_overlay {
enum Arg : unsigned { source, destination, overlay, amount, is_mode_999, is_mode_1000, offset, count };
}

namespace korvanta::module::korvanta_overscan_framed_overlay {
enum Arg : unsigned {
  source,
  destination,
  mask,
  gate_left,
  gate_right,
  gate_top,
  gate_bottom,
  perforation_left,
  perforation_right,
  options,
  layer_width,
  layer_height,
  offset,
  amount,
  scale_x,
  scale_y,
  translate_x,
  translate_y,
  count
};
}

namespace korvanta::module::korvanta_viewport_overlay {
enum Arg : unsigned { source, destination, overlay, offset, count };
}
