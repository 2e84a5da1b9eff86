/*
 * Assembles the finishing stages in a fixed order: output blend, gate weave, then the monitoring
 * views between an input and an output transform. The constructor decides from the availability
 * flags which stages exist, and a missing stage stays a null pointer. After that, update switches
 * existing stages on or off and passes new options. A flag that becomes available later therefore
 * needs a new Post.
 */
#include <korvanta/processor/post.h>

#include <korvanta/kernels/clipping_colors_kernel.h>
#include <korvanta/kernels/false_colors_kernel.h>
#include <korvanta/kernels/gate_weave_kernel.h>
#include <korvanta/kernels/output_blend_kernel.h>
#include <korvanta/kernels/stream_transform.h>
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
  // The transforms serve the monitoring views alone, so with neither view available nothing more
  // is built.
  if (!state.output.false_colors.available && !state.output.clipping_colors.available) return;
  if (state.input.camera.available || state.input.available) {
    // The two transforms differ in their direction argument, 1 on the way in and 0 on the way
    // back. Both take the input space from this state and update does not change it, so another
    // space needs a new Post.
    input_transform_ = std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, state.input.space, 1, 1.0f,
                                                         wait_until_completed, library_path);
    output_transform_ = std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, state.input.space, 0,
                                                          1.0f, wait_until_completed, library_path);
    add(input_transform_, true, true);
  }
  if (state.output.false_colors.available) {
    false_colors_ = std::make_shared<FalseColorsKernel>(command_queue, FalseColorsKernel::Options{.scale_enabled = true},
                                                        source, nullptr, wait_until_completed, library_path);
    add(false_colors_, true, false);
  }
  if (state.output.clipping_colors.available) {
    // These limits hold until the first update replaces them with those of the state.
    clipping_colors_ = std::make_shared<ClippingColorsKernel>(
        command_queue, ClippingColorsKernel::Options{.low = 0.0f, .high = 1.0f}, source, nullptr,
        wait_until_completed, library_path);
    add(clipping_colors_, true, true);
  }
  // Added after both views, so that they sit between the two transforms. It exists exactly when
  // input_transform_ does, which keeps the conversions paired.
  if (output_transform_) add(output_transform_, true, true);
}

Post::~Post() {
  gate_weave_.reset();
  output_blend_.reset();
  clipping_colors_.reset();
  false_colors_.reset();
  output_transform_.reset();
  input_transform_.reset();
}

// Each stage is tested for null first, since the constructor may have left it out.
void Post::update(const State& state) {
  if (output_blend_) output_blend_->set_state(state);
  if (gate_weave_) set_enabled(gate_weave_, state.gate_weave.enabled);
  bool monitor = false;
  if (false_colors_) {
    false_colors_->set_options({.scale_enabled = state.output.false_colors.scale_enabled});
    set_enabled(false_colors_, state.output.false_colors.enabled);
    monitor = state.output.false_colors.enabled;
  }
  if (clipping_colors_) {
    clipping_colors_->set_options(
        {.low = state.output.clipping_colors.low_limit, .high = state.output.clipping_colors.high_limit});
    set_enabled(clipping_colors_, state.output.clipping_colors.enabled);
    // Combined with or, so that a disabled clipping view does not cancel an enabled false colour
    // view. With false colours on and clipping off, monitor stays true and both transforms run;
    // with both off, neither does.
    monitor = monitor || state.output.clipping_colors.enabled;
  }
  // Both views read the working space: the transforms follow either of them, not the last one set.
  if (input_transform_) set_enabled(input_transform_, monitor);
  if (output_transform_) set_enabled(output_transform_, monitor);
}

// Reaches the output blend alone, and does nothing when that stage was not built.
void Post::set_original(const std::shared_ptr<TextureHolder>& original) {
  if (output_blend_) output_blend_->set_source_frame(original);
}

}  // namespace korvanta::processor
