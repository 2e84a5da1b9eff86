#pragma once
// Argument slots of the bloom kernels (bloom.cu).

namespace korvanta::module {

namespace glowUpperThreshold {
enum Arg : unsigned { source, destination, threshold, falloff, count };
}  // namespace glowUpperThreshold

namespace glowReveresedEdges {
enum Arg : unsigned { source, destination, reversed, count };
}  // namespace glowReveresedEdges

namespace glowBrightness {
enum Arg : unsigned { source, destination, gain, count };
}  // namespace glowBrightness

namespace glowBlendInverseMask {
enum Arg : unsigned { source, destination, inverse_mask, count };
}  // namespace glowBlendInverseMask

namespace glowMaskBlender {
enum Arg : unsigned { source, destination, edges, count };
}  // namespace glowMaskBlender

namespace glowBlender {
enum Arg : unsigned {
  source,
  destination,
  original,
  emitter,
  mask_view,
  lights_level,
  impact,
  saturation,
  gate,
  count
};
}  // namespace glowBlender

}  // namespace korvanta::module
