#pragma once
// The bloom effect: a soft glow that the bright parts of the picture spread over their
// surroundings, held back from fine detail and blended back over the full-resolution source. The
// glow is computed at a working resolution at most `bloom_options.basic_size` rows high, so its
// radii mean the same share of the frame at every render size.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_desc.h>
#include <korvanta/kernels/edges_detector.h>
#include <korvanta/kernels/film_bloom_emitter_kernel.h>
#include <korvanta/kernels/overscan_mask.h>

namespace korvanta {

struct State;

class FilmBloomKernel : public ResampleKernel, public OverscanMask {
 public:
  /// The down-scale runs without waiting, from the default module, whatever is passed here.
  FilmBloomKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = "");
  ~FilmBloomKernel() override;

  void set_state(const State& state);
  /// The film-gate mask the final blend respects; without one a 1 x 1 placeholder stands in.
  void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);

  void process() override;
  using Kernel::process;
  std::shared_ptr<TextureHolder> get_destination() const override;
  void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

  /// The working textures' description for a source: at most `basic_size` rows high, at least
  /// 1 x 1; a `basic_size` that is not a positive number stands for the source's height.
  TextureDesc working_desc(const TextureDesc& source);
  /// The emitter's options from the bloom settings.
  FilmBloomEmitterKernel::Options emitter_options() const;
  /// The edge detector's options from the bloom settings.
  EdgesDetector::Options edge_options() const;
  /// The radius of the diffusion blur.
  float diffusion_radius() const;

 private:
  void prepare_textures();
  void release_textures();

  std::unique_ptr<State> state_;
  std::shared_ptr<TextureHolder> output_;
  std::shared_ptr<TextureHolder> scaled_texture_;
  std::shared_ptr<TextureHolder> glow_texture_;
  std::shared_ptr<TextureHolder> edges_texture_;
  std::shared_ptr<TextureHolder> emitter_texture_;
  std::shared_ptr<TextureHolder> overscan_mask_;
  std::shared_ptr<Kernel> mask_blender_;
  std::shared_ptr<Kernel> blender_;
};

}  // namespace korvanta
