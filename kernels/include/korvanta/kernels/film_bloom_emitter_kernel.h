#pragma once
// The bloom emitter: which light glows. It keeps the highlights above a threshold with a soft
// transition, spreads them, raises their brightness, and weights them by an inverse mask of its
// own sharp rims (`FilmBloomInverseMask`), taken before the spread.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

/// The reversed edges of its source ("kernel_glowReveresedEdges"), blurred by its radius.
class FilmBloomInverseMask : public Kernel {
 public:
  /// Runs without waiting, from the module at its default location.
  FilmBloomInverseMask(const void* command_queue, float radius, const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination);

  void process() override;
  using Kernel::process;
  void setup(CommandEncoder& encoder) override;

 private:
  float radius_;
};

class FilmBloomEmitterKernel : public Kernel {
 public:
  struct Options {
    /// Level of the brightest channel above which light glows.
    float threshold;
    /// Radius of the emitter's spread, in pixels.
    float blur_radius;
    /// Gain of the spread light, times 2.5.
    float brightness;
    /// Radius of the inverse mask's blur, in pixels.
    float inverse_mask_radius;
    /// Width of the threshold's transition.
    float falloff;
  };

  FilmBloomEmitterKernel(const void* command_queue, const Options& options,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                         const std::string& library_path = "");
  ~FilmBloomEmitterKernel() override;

  void process() override;
  using Kernel::process;
  void setup(CommandEncoder& encoder) override;

  const Options& get_options() const { return options_; }
  const std::shared_ptr<TextureHolder>& get_inverse_mask() const { return inverse_mask_; }

 private:
  Options options_;
  std::shared_ptr<TextureHolder> inverse_mask_;
  std::shared_ptr<FilmBloomInverseMask> inverse_mask_kernel_;
  std::shared_ptr<Kernel> brightness_kernel_;
  std::shared_ptr<Kernel> blend_kernel_;
};

}  // namespace korvanta
