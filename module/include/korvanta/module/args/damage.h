#pragma once
// The argument slots of the film damage kernels (module/src/damage.cu) and the parameter block of
// one patch, which the host uploads as a buffer of exactly 76 bytes.

namespace korvanta::module::patch_overlay {

/// One patch of a batch: where and how large it lands on the frame, how it is turned, distorted
/// and flipped, and how it is composited.
struct Params {
  float position[2];     ///< the patch's centre, normalized to the frame
  float size_a;          ///< the tile's first axis (x) in frame pixels per tile texel
  float size_b;          ///< the tile's second axis (y)
  float frame_scale;     ///< the frame's size relative to the reference width (size_a and size_b carry it)
  float rotation;        ///< radians
  float perspective[9];  ///< 3 x 3 matrix from the tile's unit square to the drawn quad, column after column
  float opacity;         ///< 0..1
  float chromaticity;    ///< 0..1
  unsigned char flip_a;  ///< mirror the first axis
  unsigned char flip_b;  ///< mirror the second axis
  unsigned char negative;  ///< brightens instead of darkening
  unsigned char reserved[2];
  unsigned char padding[3];
};
static_assert(sizeof(Params) == 76, "the host uploads 76 bytes per patch");

/// Slots of a launch with n patches (1 to 6): the source, the destination, then for patch k its
/// tile texture and its parameter block, the gate mask last.
enum Arg : unsigned { source, destination };
constexpr unsigned patch(unsigned k) { return 2 + 2 * k; }
constexpr unsigned params(unsigned k) { return 3 + 2 * k; }
constexpr unsigned mask(unsigned n) { return 2 * n + 2; }
constexpr unsigned count(unsigned n) { return 2 * n + 3; }
/// Patches per launch at most.
constexpr unsigned max_batch = 6;

}  // namespace korvanta::module::patch_overlay
