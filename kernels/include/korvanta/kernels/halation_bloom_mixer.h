#pragma once
// Halation and bloom together, in place of the two kernels when the state carries both: the
// enabled effects run from the same source into two layers of the mixer's, which
// "kernel_halation_bloom_mixer" combines with the source.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

struct State;

class HalationBloomMixer : public Kernel {
 public:
  HalationBloomMixer(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                     const std::string& library_path = "");
  ~HalationBloomMixer() override;

  /// Keeps the caller's two mask views; the effects themselves run with bloom's mask view on (its
  /// layer holds the light it adds) and halation's off (its layer holds its result).
  void set_state(const State& state);
  /// The film-gate mask handed on to each effect.
  void set_gate_mask(const std::shared_ptr<TextureHolder>& mask);

  void process() override;
  using Kernel::process;
  void setup(CommandEncoder& encoder) override;

  const State& get_state() const { return *state_; }

 private:
  void make_layers();
  void release_layers();

  std::unique_ptr<State> state_;
  bool bloom_mask_view_ = false;
  bool halation_mask_view_ = false;
  std::shared_ptr<TextureHolder> bloom_layer_;
  std::shared_ptr<TextureHolder> halation_layer_;
  std::shared_ptr<TextureHolder> gate_mask_;
};

}  // namespace korvanta
