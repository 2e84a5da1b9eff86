#pragma once
// A separable blur for large radii: the image is reduced by a power of two when the radius is
// large, blurred by a row and a column pass, and enlarged back into the destination. The gaussian
// kind's passes are a recursive gaussian ("kernel_recursive_gaussian_rows" and "_columns") whose
// cost per pixel does not depend on the radius, once its sigma is large enough for the recursion;
// smaller radii and the spline kind run "kernel_convolve2_line", whose tap pairs are folded into
// single interpolated samples.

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
    /// The recursive passes' (B, a1, a2, a3); all 0 where the taps run instead.
    math::float4 recursive{0.0f, 0.0f, 0.0f, 0.0f};
  };

  /// The third-order recursive gaussian of `sigma` (2.5 or more, in pixels) as (B, a1, a2, a3),
  /// B = 1 - a1 - a2 - a3.
  static math::float4 recursive_coefficients(float sigma);
  /// The smallest sigma (in pixels of the reduced image) that the recursive passes take.
  static constexpr float min_recursive_sigma = 2.5f;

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
  // The row and the column pass of the recursive gaussian, `input` and `output` of one size.
  void recursive_passes(const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output,
                        const math::float4& coefficients);

  math::float4 radius_;
  Options options_;
  int kind_;
  int max_tap_radius_ = 17;
  std::shared_ptr<Function> rows_;
  std::shared_ptr<Function> columns_;
};

}  // namespace korvanta
