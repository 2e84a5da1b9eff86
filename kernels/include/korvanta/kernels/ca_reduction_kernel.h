#pragma once
// Chromatic-aberration reduction: colour fringes are found at a reduced working size and removed
// from the full-size image ("kernel_ca_reduction_overlay", "kernel_ca_reduction").

#include <cstddef>
#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/state.h>

namespace korvanta {

class CAReductionKernel : public ResampleKernel {
 public:
  /// The working textures are made at once when a source is given, otherwise at the first run.
  CAReductionKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                    const std::string& library_path = "");
  ~CAReductionKernel() override;

  /// The working size of a source: scaled so that its height is at most `basic_size`, never
  /// enlarged, at least one pixel a side.
  static std::pair<std::size_t, std::size_t> working_size(std::size_t width, std::size_t height, float basic_size);

  void set_state(const State& state);

  /// Reduces the source to the working size, blurs it, finds the edges, marks the fringes, widens
  /// the mask, evens out the working image's chroma and mixes the full-size source towards it under
  /// the mask. Throws `std::runtime_error` without a source.
  void process() override;
  bool is_identity() const override;
  using Kernel::process;

  /// The kernel's destination; the reduction into the working size writes a texture of its own.
  std::shared_ptr<TextureHolder> get_destination() const override;
  void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

 private:
  void make_working_textures(bool keep_matching);

  State state_;
  std::shared_ptr<TextureHolder> destination_;
  std::shared_ptr<TextureHolder> reduced_;
  std::shared_ptr<TextureHolder> blurred_;
  std::shared_ptr<TextureHolder> fringe_mask_;
  std::shared_ptr<Kernel> overlay_;
  std::shared_ptr<Kernel> reduction_;
};

}  // namespace korvanta
