#pragma once
// The false-colour monitor view of the post stage: each pixel's brightness shown as one of the
// 16 zones of the shared palette ("kernel_falseColor"), with a legend at the left of the frame: a
// grey ramp drawn into the picture before the colouring, so that it shows every zone, and a scale
// with IRE labels drawn after it, so that its labels stay white ("kernel_overlay_image").

#include <cstddef>
#include <memory>
#include <string>

#include <korvanta/kernels/overlay_kernel.h>

namespace korvanta {

class MemoryHolder;

/// Its own picture is the legend's ramp; the scale is a second overlay.
class FalseColorsKernel : public OverlayKernel {
 public:
  struct Options {
    bool scale_enabled = true;  ///< draw the legend beside the picture
  };

  /// Uploads the palette on the queue.
  FalseColorsKernel(const void* command_queue, const Options& options, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                    const std::string& library_path = "");
  ~FalseColorsKernel() override;

  void set_options(const Options& options) { options_ = options; }
  const Options& get_options() const { return options_; }

  /// Sets the destination and takes both legend pictures of its resolution tier, fitted to it.
  void set_destination(const std::shared_ptr<TextureHolder>& destination) override;
  /// With the legend: the ramp drawn over the source, the false colours of that, then the scale
  /// over them, in one launch ("kernel_korvanta_false_color_legend"); a legend picture that could
  /// not be made is left out, in launches of its own. Without: the false colours of the source.
  void process() override;
  using OverlayKernel::process;

  const std::shared_ptr<OverlayKernel>& get_scale_overlay() const { return scale_overlay_; }

 private:
  std::shared_ptr<MemoryHolder> palette_buffer_;
  std::size_t palette_size_;
  std::shared_ptr<Kernel> false_color_kernel_;
  std::shared_ptr<OverlayKernel> scale_overlay_;
  std::shared_ptr<Function> legend_kernel_;
  Options options_;
};

}  // namespace korvanta
