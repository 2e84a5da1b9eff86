#pragma once
// A soft edge mask of an image: the source is smoothed (less the more detail is asked for), the
// edge strength of the smoothed copy taken ("kernel_derivative_edges"), blurred by the edge radius
// and resampled into the destination.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

class EdgesDetector : public Kernel {
 public:
  struct Options {
    /// Detail level in [0, 1]: the pre-smoothing radius is (1 - details) * 15 + 1 pixels.
    float details = 0.0f;
    /// Blur radius of the edge map in pixels.
    float edge_radius = 0.0f;
    /// Distance in pixels over which the derivative is taken.
    float edge_width = 0.0f;
    /// Gain of the edge strength before it saturates towards 1.
    float edge_strength = 0.0f;
  };

  EdgesDetector(const void* command_queue, const Options& options, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                const std::string& library_path = "");

  /// The edge map is computed at the source's size whatever the destination's.
  void process() override;
  using Kernel::process;

  const Options& get_options() const;

 private:
  Options options_;
};

}  // namespace korvanta
