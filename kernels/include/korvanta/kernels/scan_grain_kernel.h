#pragma once
// Scan grain: grain as it shows on a film scan. The image is softened to the optical resolution
// of the stock and the grain is laid on it in one pass, sized by the destination's resolution
// relative to 1920 x 1080.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/kernels/film_grain_kernel.h>

namespace korvanta {

struct State;

class ScanGrainKernel : public Kernel {
 public:
  ScanGrainKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = "");
  ~ScanGrainKernel() override;

  /// Replaces the state and recomputes the generator options.
  void update(const State& state);

  /// Softens the source into the destination, then lays the grain on it in place. Without a
  /// source or destination nothing runs; with an amount of 0 the destination is an exact copy.
  void process() override;
  using Kernel::process;

  /// The larger of the canvas's ratios to the destination's width and height.
  float canvas_scale();
  float optical_resolution_radius();
  const FilmGrainGenerator::Options& generator_options() const { return generator_options_; }

 private:
  std::unique_ptr<State> state_;
  states::CanvasSize canvas_size_;
  FilmGrainGenerator::Options generator_options_;
};

}  // namespace korvanta
