#pragma once
// Gate weave ("kernel_gate_weave"): the frame redrawn moved, turned and scaled by the values the
// random time curves wrote into the render's `State` for this frame. It may run in place.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/state.h>

namespace korvanta {

class GateWeaveKernel : public Kernel {
 public:
  /// Keeps a copy of the state; the post stage builds one kernel per render.
  GateWeaveKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = "");
  ~GateWeaveKernel() override;

  /// Reads a snapshot of the source, never the texture it writes: in place, or when the source's
  /// description differs from the destination's, the source is first copied into a 2-D snapshot
  /// of the destination's description; otherwise the source itself is the snapshot.
  void process() override;
  using Kernel::process;

  const State& get_state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace korvanta
