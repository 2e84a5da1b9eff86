#pragma once
// Readings of the parameter object that a stage or a composite kernel hands to its kernels.

#include <cmath>
#include <memory>

#include <korvanta/gpu/kernel.h>

namespace korvanta::impl {

using SharedParams = korvanta::Kernel::SharedParams;

/// The scale of the working resolution from the three float pairs a, b, c after the first pair:
/// b.x / c.x * a.x when a.x < a.y, else b.y / c.y * a.y; 1 without such pairs.
inline float working_scale_factor(const std::shared_ptr<SharedParams>& params) {
  if (!params || params->size() < 8) return 1.0f;
  const SharedParams& p = *params;
  const float ax = p[2], ay = p[3], bx = p[4], by = p[5], cx = p[6], cy = p[7];
  return ax < ay ? bx / cx * ax : by / cy * ay;
}

}  // namespace korvanta::impl
