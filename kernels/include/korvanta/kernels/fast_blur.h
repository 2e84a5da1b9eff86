#pragma once
// A separable blur for large radii: the image is reduced by a power of two when the radius is
// large, blurred by a row and a column pass of "kernel_convolve2_line" whose tap pairs are folded
// into single interpolated samples, and enlarged back into the destination.

#include <memory>
#include <string>
#include <vector>

#include <korvanta/common/math.h>
#include <korvanta/gpu/kernel.h>

namespace korvanta {

class MemoryHolder;

class FastBlur : public Kernel {
 public:
  struct Options {
    std::shared_ptr<MemoryHolder> weights;
    std::shared_ptr<MemoryHolder> offsets;
    int pair_count = 0;
    /// The image is reduced by this power of two before the passes.
    float factor = 1.0f;
  };

  /// `kind` 0 blurs with gaussian taps, 1 with spline taps; other kinds throw
  /// `std::invalid_argument`. Source and destination may be the same texture.
  FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, float radius, int kind,
           bool wait_until_completed = false, const std::string& library_path = "");
  FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, float radius, bool wait_until_completed = false,
           const std::string& library_path = "");
  ~FastBlur() override;

  /// A blur without textures, the module at its default place, not waiting.
  static std::shared_ptr<FastBlur> Make(const void* command_queue, float radius, int kind = 0);

  /// Replaces the radius of every channel and the taps; the reduction factor is worked out anew.
  /// A radius that is not a finite number of 0 or more blurs nothing.
  void set_radius(float radius);
  const Options& get_options() const;

  /// Radius 0 copies the source.
  void process() override;
  using Kernel::process;

  /// The symmetric taps of tap radius `c` (after the halvings) for a kind.
  static std::vector<float> make_taps(float c, int kind);
  /// Folds symmetric taps into pairs read with one interpolated sample each side of the centre:
  /// the centre tap halved, then taps 2j and 2j + 1 out from it make pair j; returns the pair count.
  static int make_weights(const std::vector<float>& taps, std::vector<float>& weights, std::vector<float>& offsets);

 private:
  void fast_process(const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                    const Options& options);

  math::float4 radius_;
  Options options_;
  int kind_;
  int max_tap_radius_ = 17;
};

}  // namespace korvanta
