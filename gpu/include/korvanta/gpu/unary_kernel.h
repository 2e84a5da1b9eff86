#pragma once
// Separable per-channel convolution of a texture (`UnaryKernel`) and the gaussian blur built on it,
// with the tap generators that the fast blur shares.

#include <any>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <korvanta/gpu/channels.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/vector_types.h>

namespace korvanta {

struct UnaryKernelImpl;

/// Filters each channel of its source on its own: the source is split into four single-channel
/// buffers, each channel with weights runs a row pass and a column pass, and the buffers are merged
/// into the destination. The split runs the row passes as it splits, the merge the column passes of
/// buffers at the destination's size as it merges ("kernel_convolve_vertical" runs those of smaller
/// ones), and the merge reads the channels without weights from the source: two launches for a
/// blur at full size. Source and destination may be the same texture. The buffers are kept from one
/// run to the next while the source's size and the channel layout hold.
class UnaryKernel : public PassKernel {
 public:
  /// Fills the weights of a channel (0 to 3: R, G, B, A) and returns the channel's sampling scale in
  /// its direction (1 full resolution, 0.5 half). No weights: no pass in that direction.
  using WeightFunction = std::function<float(int channel, std::vector<float>& weights, std::any& user_data)>;

  struct Options {
    WeightFunction row_weights;
    WeightFunction column_weights;
    std::any user_data;
    /// Every weight is multiplied by it before the upload.
    float weight_gain = 1.0f;
    /// Passed to both convolution kernels as their argument 6.
    int convolve_param = 0;
  };

  UnaryKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
              const std::shared_ptr<TextureHolder>& destination, const Options& options,
              const ChannelsTransform& transform, bool wait_until_completed = false,
              const std::string& library_path = "");
  ~UnaryKernel() override;

  void process() override;
  using Kernel::process;

  /// Replaces the options and recomputes the weights.
  virtual void set_options(const Options& options);
  virtual Options& get_options();
  virtual const Options& get_options() const;
  /// Replaces the user data and recomputes the weights.
  virtual void set_user_data(const std::any& user_data);

  /// Used from the next run on; the weights are not recomputed.
  void set_transform(const ChannelsTransform& transform);

 private:
  std::shared_ptr<UnaryKernelImpl> impl_;
};

struct GaussianBlurOptions {
  /// Blur radius of channels 0 to 3 in pixels of the full-resolution image.
  float4 radius{0.0f, 0.0f, 0.0f, 0.0f};
  /// The filter reaches at least as far as the gaussian takes to fall to this fraction of its peak.
  float accuracy = 0.001f;
};

/// A `UnaryKernel` with normalised gaussian weights from a per-channel radius. Radii above 17 are
/// halved, each halving halving the channel's sampling scale, so tap counts stay bounded.
class GaussianBlur : public UnaryKernel {
 public:
  GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, const float4& radius,
               const ChannelsTransform& transform, int convolve_param, float accuracy, bool wait_until_completed,
               const std::string& library_path);
  /// The radius blurs R, G and B; alpha is not blurred.
  GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, float radius, const ChannelsTransform& transform,
               int convolve_param, float accuracy, bool wait_until_completed, const std::string& library_path);
  GaussianBlur(const void* command_queue, const float4& radius, const ChannelsTransform& transform,
               int convolve_param, float accuracy, bool wait_until_completed, const std::string& library_path);
  /// The radius blurs R, G and B; alpha is not blurred.
  explicit GaussianBlur(const void* command_queue, float radius = 0.0f,
                        const ChannelsTransform& transform = ChannelsTransform{}, int convolve_param = 0,
                        float accuracy = 0.001f, bool wait_until_completed = false,
                        const std::string& library_path = "");

  /// Replaces the radius (accuracy 0.001 when the kernel holds no `GaussianBlurOptions`) and
  /// recomputes the weights. User data of another type throws `std::bad_any_cast`.
  void set_radius(const float4& radius);
};

/// The weight function of both directions of `GaussianBlur`: the taps of channel `channel`'s
/// radius from the `GaussianBlurOptions` in `user_data`, and the channel's sampling scale. A radius
/// of 0 (or one that is not a positive finite number) gives no taps. Other user data throws
/// `std::bad_any_cast`.
float gaussian_blur_weights(int channel, std::vector<float>& weights, std::any& user_data);

/// `count` normalised gaussian taps of `sigma`, centred on tap count / 2 (an even count has one tap
/// more on the negative side). A sigma of 0 gives the centre tap alone.
void make_gaussian_weights(std::vector<float>& weights, std::size_t count, float sigma);

/// Normalised piecewise-quadratic taps of `radius`, an odd count of them; radius 0 gives {1}.
void make_spline_weights(float radius, std::vector<float>& weights);

}  // namespace korvanta
