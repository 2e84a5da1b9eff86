#pragma once
// Darkens (or lightens) the frame towards its edges around a movable centre ("kernel_vignette").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/kernels/overscan_mask.h>
#include <korvanta/states/state.h>

namespace korvanta {

class VignetteKernel : public Kernel, public OverscanMask {
 public:
  VignetteKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                 const std::string& library_path = "");
  ~VignetteKernel() override;

  void set_state(const State& state);
  const State& get_state() const { return *state_; }

  /// Encodes the centre, the two edge radii, exposure, ratio, opacity, the source's width and 2^-ratio from
  /// `vignette_options`: on a portrait source the size shrinks by width / height; in preview (mask
  /// view, or the centre being dragged) the edge is hard, the exposure -3 stops and the opacity 1.
  void setup(CommandEncoder& encoder) override;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace korvanta
