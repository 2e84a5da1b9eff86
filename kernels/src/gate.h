#pragma once
// What the gate-aware kernels share: the reading of the parameter object a stage hands them, and
// the placeholder that stands for a missing film-gate mask.

#include <cmath>
#include <memory>

#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_holder.h>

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

/// Keeps `mask`, or makes it a 1 x 1 texture of the source's description, which the module reads
/// as "no gate".
inline const std::shared_ptr<TextureHolder>& gate_or_placeholder(std::shared_ptr<TextureHolder>& mask,
                                                                  const TextureHolder& source,
                                                                  const void* command_queue) {
  if (!mask) {
    TextureDesc desc = source.get_desc();
    desc.width = 1;
    desc.height = 1;
    mask = desc.make(command_queue);
  }
  return mask;
}

}  // namespace korvanta::impl
