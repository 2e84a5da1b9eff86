/*
 * Binds the arguments of two kernels that lay one texture over another. The first centres its
 * overlay on the destination and works the offset out anew in setup(), so overlay and destination
 * may change between runs. The second uses the offset fixed at its construction.
 */
#include <korvanta/kernels/overscan_overlay_kernel.h>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/overscan.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

OverscanOverlayKernel::OverscanOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             const std::shared_ptr<TextureHolder>& overlay, Options options,
                                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::overscan_overlay, source, destination, wait_until_completed, library_path),
      overlay_(overlay),
      options_(options) {}

OverscanOverlayKernel::~OverscanOverlayKernel() = default;

// Takes effect at the next run, when setup() binds the overlay again; this lets one kernel draw
// the gate image and then its mask.
void OverscanOverlayKernel::set_overlay(const std::shared_ptr<TextureHolder>& overlay) { overlay_ = overlay; }

math::float2 OverscanOverlayKernel::centred_offset(const TextureHolder& destination, const TextureHolder& overlay) {
  return centred_offset(destination.get_desc(), overlay.get_desc());
}

math::float2 OverscanOverlayKernel::centred_offset(const TextureDesc& destination, const TextureDesc& overlay) {
  // Widths are converted before the subtraction because they are unsigned and would wrap when the
  // overlay is the larger one. A destination 1600 wide and an overlay 2000 wide give -200, so the
  // overlay starts 200 pixels outside the left edge.
  return {(static_cast<float>(destination.width) - static_cast<float>(overlay.width)) * 0.5f,
          (static_cast<float>(destination.height) - static_cast<float>(overlay.height)) * 0.5f};
}

void OverscanOverlayKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::korvanta_overscan_overlay;
  // With no destination or no overlay, the offset keeps its previous value.
  if (const auto destination = get_destination(); destination && overlay_) offset_ = centred_offset(*destination, *overlay_);
  encoder.set(overlay_, arg::overlay);
  encoder.set(options_.amount, arg::amount);
  encoder.set(options_.is_mode_999, arg::is_mode_999);
  encoder.set(options_.is_mode_1000, arg::is_mode_1000);
  encoder.set(offset_, arg::offset);
}

ViewportOverlayKernel::ViewportOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             const std::shared_ptr<TextureHolder>& overlay,
                                             const math::float2& offset, bool wait_until_completed,
                                             const std::string& library_path)
    : Kernel(command_queue, module::names::viewport_overlay, source, destination, wait_until_completed, library_path),
      overlay_(overlay),
      offset_(offset) {}

ViewportOverlayKernel::~ViewportOverlayKernel() = default;

void ViewportOverlayKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::korvanta_viewport_overlay;
  encoder.set(overlay_, arg::overlay);
  // The offset is in destination pixels, as process() of the overscan kernel computes it from the
  // canvas size; zero lays the overlay at the origin.
  encoder.set(offset_, arg::offset);
}

}  // namespace korvanta
