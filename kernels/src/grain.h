#pragma once
// What the two grain kernels share beside the public building blocks.

#include <memory>

#include <korvanta/gpu/kernel.h>
#include <korvanta/kernels/film_grain_kernel.h>
#include <korvanta/states/grain.h>

namespace korvanta::impl {

/// Softens `source` into `destination` on `owner`'s queue: with the optical-resolution blur for
/// resolution type 0, the fast gaussian blur otherwise; a radius that is not above 0 copies.
void soften(const korvanta::Kernel& owner, float radius, int resolution_type, const std::shared_ptr<TextureHolder>& source,
            const std::shared_ptr<TextureHolder>& destination);

/// Copies `source` into `destination`, nothing when they are one texture.
void copy_through(const korvanta::Kernel& owner, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination);

/// The larger of two ratios; a ratio that is not a number yields the other.
float larger_ratio(float a, float b);

/// The first steps of both grain kernels' frame: false when there is nothing to lay the grain on
/// (no source or destination) or nothing to lay (no amount: the destination is then an exact copy
/// of the source); otherwise the source is softened into the destination by `radius()` first.
template <class Radius>
bool soften_for_grain(const korvanta::Kernel& owner, const states::Grain& grain, Radius&& radius,
                      const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination) {
  if (!source || !destination) return false;
  if (!(grain_normalized_level(grain.amount) > 0.0f)) {
    copy_through(owner, source, destination);
    return false;
  }
  soften(owner, radius(), grain.resolution_type, source, destination);
  return true;
}

}  // namespace korvanta::impl
