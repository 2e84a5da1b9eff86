#include <korvanta/processor/post.h>

#include <korvanta/kernels/gate_weave_kernel.h>
#include <korvanta/kernels/output_blend_kernel.h>
#include <korvanta/states/state.h>

namespace korvanta::processor {

Post::Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& unprocessed, const std::shared_ptr<TextureHolder>& destination,
           const std::string& /*text*/, bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
  name_ = "Post Filter";
  if (state.output.available) {
    output_blend_ = std::make_shared<OutputBlendKernel>(command_queue, state, unprocessed, nullptr, nullptr,
                                                        wait_until_completed, library_path);
    add(output_blend_, true, true);
  }
  // Built with this render's state, the frame's weave already in it; never refreshed.
  if (state.gate_weave.available) {
    gate_weave_ = std::make_shared<GateWeaveKernel>(command_queue, state, nullptr, nullptr, wait_until_completed,
                                                    library_path);
    add(gate_weave_, true, false);
  }
}

Post::~Post() {
  gate_weave_.reset();
  output_blend_.reset();
}

void Post::update(const State& state) {
  if (output_blend_) output_blend_->set_state(state);
  if (gate_weave_) set_enabled(gate_weave_, state.gate_weave.enabled);
}

void Post::set_original(const std::shared_ptr<TextureHolder>& original) {
  if (output_blend_) output_blend_->set_source_frame(original);
}

}  // namespace korvanta::processor
