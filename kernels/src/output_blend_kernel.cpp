/*
 * Blends a processed picture with a separately supplied original frame, weighted by the output
 * opacity. process() chooses the path: with an original frame it runs the blend shader, whose
 * extra arguments come from setup(), and without one it passes the source on to the destination.
 */
#include <korvanta/kernels/output_blend_kernel.h>
#include <korvanta/module/args/output_blend.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

OutputBlendKernel::OutputBlendKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source_frame,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : Kernel(command_queue, module::names::output_blend, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)),
      source_frame_(source_frame) {}

OutputBlendKernel::~OutputBlendKernel() {
  source_frame_.reset();
  state_.reset();
}

void OutputBlendKernel::set_state(const State& state) { *state_ = state; }

void OutputBlendKernel::set_source_frame(const std::shared_ptr<TextureHolder>& source_frame) {
  source_frame_ = source_frame;
}

void OutputBlendKernel::process() {
  // The blend has nothing to mix with here, but the destination must still receive the picture, so
  // the opacity plays no part on this path.
  if (!source_frame_) {
    PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), get_library_path())
        .process();
    return;
  }
  Kernel::process();
}

// Adds only the frame and the factor, and is reached with a non-null source_frame_ because
// process() has returned otherwise.
void OutputBlendKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::korvanta_output_blend;
  encoder.set(source_frame_, arg::original);
  encoder.set(state_->output.opacity.map(), arg::factor);
}

}  // namespace korvanta
