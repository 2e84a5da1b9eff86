#pragma once
// The halation effect: the glow that strong highlights spread into their surroundings on film.
// Everything but the mask extraction's sampling and the final layer pass runs at a working
// resolution whose height is at most `halation_options.basic_size`, so the glow keeps its extent
// relative to the frame at every render size.

#include <cstddef>
#include <memory>
#include <string>

#include <korvanta/gpu/channels.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_desc.h>
#include <korvanta/kernels/overscan_mask.h>

namespace korvanta {

struct State;
class BlendKernel;
class MemoryHolder;

class HalationKernel : public ResampleKernel, public OverscanMask {
 public:
  HalationKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                 const std::string& library_path = "");
  ~HalationKernel() override;

  /// Replaces the state; only the halation settings are read.
  void set_state(const State& state);
  /// The film-gate mask the layer pass respects; without one a 1 x 1 placeholder stands in.
  void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);

  /// Writes the source with halation added (or its mask view) into the destination.
  void process() override;
  /// True at opacity 0 without the mask view: the destination is then the source.
  bool is_identity() const override;
  using Kernel::process;
  std::shared_ptr<TextureHolder> get_destination() const override;
  void set_destination(const std::shared_ptr<TextureHolder>& destination) override;
  void set_source(const std::shared_ptr<TextureHolder>& source) override;

  /// The working textures' description: the source's, at most `basic_size` rows high (never
  /// larger than the source), at least 1 x 1, in the default pixel format. A `basic_size` that is
  /// not a positive number stands for the source's height.
  static TextureDesc working_desc(const TextureDesc& source, float basic_size);
  /// The size the radii refer to: `basic_size`, or `height` where it is not a positive number.
  static float effective_basic_size(float basic_size, std::size_t height);

  struct Radii {
    float r1;
    float r2;
  };
  /// The blur radii, in pixels of the working resolution of the given height.
  Radii blur_radii(float working_height, float basic_size);
  /// The dilation of the highlight mask: 4, 5 or 6 pixels.
  static std::size_t dilation_radius(float high);

  /// The split transforms of the three blur settings.
  static ChannelsTransform spread_transform(float power);
  static ChannelsTransform neutral_transform();
  static ChannelsTransform widening_transform();

 private:
  void make_layers();
  void release_layers();
  void encode_layer(CommandEncoder& encoder);
  void write_spread_light();

  std::unique_ptr<State> state_;
  std::shared_ptr<TextureHolder> destination_;
  std::shared_ptr<TextureHolder> base_layer_;
  std::shared_ptr<TextureHolder> mask_layer_;
  std::shared_ptr<TextureHolder> spread_layer_;
  // The spread light filtered along rows: a plane of rows_width_ x rows_height_ float4 values.
  std::shared_ptr<MemoryHolder> rows_layer_;
  std::size_t rows_width_ = 0;
  std::size_t rows_height_ = 0;
  // Each region texel's sum of spread light: a plane of the regions' size in float4 values.
  std::shared_ptr<MemoryHolder> sums_layer_;
  std::size_t sums_width_ = 0;
  std::size_t sums_height_ = 0;
  std::shared_ptr<TextureHolder> overscan_mask_;
  std::shared_ptr<Kernel> layer_kernel_;
  std::shared_ptr<Kernel> mask_kernel_;
  std::shared_ptr<BlendKernel> blend_kernel_;
  std::shared_ptr<Function> rows_kernel_;
  std::shared_ptr<Function> sums_kernel_;
  std::shared_ptr<Function> spread_kernel_;
};

}  // namespace korvanta
