#pragma once
// What the two grain kernels share beside the public building blocks.

#include <memory>

#include <korvanta/gpu/kernel.h>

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

}  // namespace korvanta::impl
