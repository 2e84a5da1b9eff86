#pragma once
// The whole exposed film frame as a film scanner sees it: the picture placed inside the opening of
// a film gate, with the gate material and perforations around it, optionally turned sideways; and
// the mask of the gate opening, published to the kernels that respect the gate.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/kernels/overscan_mask.h>

namespace korvanta {

struct State;

namespace impl {
struct OverscanKernelImpl;
}

class OverscanKernel : public PassKernel, public OverscanMask {
 public:
  OverscanKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                 const std::string& library_path = "");
  ~OverscanKernel() override;

  void set_state(const State& state);
  const State& get_state() const;

  /// Frames the source into the destination and publishes the frame's gate mask to the
  /// listeners, in order. With overscan off, a gate the repository lacks or a gate without its
  /// pieces it copies the source instead and publishes nothing.
  void process() override;
  using Kernel::process;

  /// The horizontal and vertical shift of the picture towards the gate opening, in fractions of
  /// the frame: the gate centre's offset (mirrored with `flip`) scaled by (fit - zoom) / (fit - 1),
  /// 0 where fit is 1, plus the user's offsets.
  struct Placement {
    float fit;
    float zoom;
    float inverse_zoom;
    float ox, oy;
    float tx, ty;
  };
  static Placement place(const State& state, const TextureDesc& source_desc);
  /// The scale (fit - zoom) / (fit - 1) of the gate centre's offset; 0 where fit is 1 (the zoom is
  /// 1 too, and the quotient has no value) or not finite.
  static float shift_factor(float fit, float zoom);

 private:
  void fallback();

  std::shared_ptr<impl::OverscanKernelImpl> impl_;
};

}  // namespace korvanta
