#pragma once
// Film damage: every enabled damage kind of the state drawn over the frame by its own patch
// kernel, one after another, the global opacity, chromaticity and total amount scaling each
// kind's settings first. Without anything to draw the frame is copied through.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/patch_state.h>

namespace korvanta {

struct State;

class FilmDamageKernel : public PassKernel {
 public:
  FilmDamageKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                   const std::string& library_path = "");
  ~FilmDamageKernel() override;

  void set_state(const State& state);
  /// The film-gate mask the damage keeps within; empty for none.
  void set_mask(const std::shared_ptr<TextureHolder>& mask);

  void process() override;
  using Kernel::process;
  /// True when damage is off or no kind would draw a patch.
  bool is_identity() const override;

  /// A kind's settings as drawn: opacity, chromaticity and amount values times the global
  /// opacity, chromaticity and total amount.
  static states::PatchState scaled(const states::PatchState& kind, const State& state);

 private:
  std::unique_ptr<State> state_;
  std::shared_ptr<TextureHolder> overscan_mask_;
};

}  // namespace korvanta
