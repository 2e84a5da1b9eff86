/*
 * Runs the clipping-colours kernel from source to destination with a low and a high limit that are
 * stored at construction.
 */
#include <korvanta/kernels/clipping_colors_kernel.h>
#include <korvanta/module/args/monitor.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

ClippingColorsKernel::ClippingColorsKernel(const void* command_queue, const Options& options,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::clipping_colors, source, destination, wait_until_completed, library_path),
      options_(options) {}

ClippingColorsKernel::~ClippingColorsKernel() = default;

void ClippingColorsKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::clipping_colors;
  // Both limits reach the kernel exactly as the caller gave them, neither clamped nor put in
  // order, so their meaning rests with whoever fills the options.
  encoder.set(options_.low, arg::low);
  encoder.set(options_.high, arg::high);
}

}  // namespace korvanta
