/*
 * Renders halation and bloom from one source into two separate layers, then hands both layers to a
 * mixing pass that writes the destination. process() fixes the order: allocate the layers, run
 * each enabled effect into its own layer, run the mixing pass, release the layers. setup() encodes
 * the arguments of that last pass from the members, so it depends on the layers process() has just
 * filled. The effects read their parameters from a private copy of the state.
 */
#include <korvanta/kernels/halation_bloom_mixer.h>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/film_bloom_kernel.h>
#include <korvanta/kernels/halation_kernel.h>
#include <korvanta/states/state.h>
#include <korvanta/module/args/mixer.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

HalationBloomMixer::HalationBloomMixer(const void* command_queue, const State& state,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                       const std::string& library_path)
    : Kernel(command_queue, module::names::halation_bloom_mixer, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>()) {
  // set_state() writes through state_, which is why the initialiser list allocates an empty State
  // first.
  set_state(state);
}

HalationBloomMixer::~HalationBloomMixer() {
  gate_mask_.reset();
  halation_layer_.reset();
  bloom_layer_.reset();
  state_.reset();
}

void HalationBloomMixer::set_state(const State& state) {
  // The caller's two flags are kept apart because those in the stored copy are overwritten below;
  // setup() sends these members to the mixing pass.
  bloom_mask_view_ = state.bloom_options.mask_view.mode;
  halation_mask_view_ = state.halation_options.mask_view.mode;
  *state_ = state;
  state_->bloom_options.mask_view.mode = true;
  state_->halation_options.mask_view.mode = false;
}

void HalationBloomMixer::set_gate_mask(const std::shared_ptr<TextureHolder>& mask) { gate_mask_ = mask; }

void HalationBloomMixer::make_layers() {
  const auto source = get_source();
  // Without a source there is no size to copy, so no layer is made.
  if (!source) return;
  TextureDesc desc = source->get_desc();
  desc.pixel_format = TextureDesc::rgba_half;
  bloom_layer_ = desc.make(get_command_queue());
  halation_layer_ = desc.make(get_command_queue());
}

void HalationBloomMixer::release_layers() {
  bloom_layer_.reset();
  halation_layer_.reset();
}

void HalationBloomMixer::process() {
  make_layers();
  const void* queue = get_command_queue();
  // A disabled effect leaves its layer allocated but unwritten here; setup() therefore sends the
  // enabled flags along with the layers.
  if (state_->halation_options.enabled) {
    HalationKernel halation(queue, *state_, nullptr, nullptr, get_wait_completed(), get_library_path());
    halation.set_shared_params(get_shared_params());
    halation.set_overscan_mask(gate_mask_);
    halation.process(get_source(), halation_layer_);
  }
  if (state_->bloom_options.enabled) {
    FilmBloomKernel bloom(queue, *state_, nullptr, nullptr, get_wait_completed(), get_library_path());
    bloom.set_shared_params(get_shared_params());
    bloom.set_overscan_mask(gate_mask_);
    bloom.process(get_source(), bloom_layer_);
  }
  Kernel::process();
  release_layers();
}

void HalationBloomMixer::setup(CommandEncoder& encoder) {
  namespace arg = module::halation_bloom_mixer;
  encoder.set(bloom_layer_, arg::bloom);
  encoder.set(halation_layer_, arg::halation);
  encoder.set(state_->bloom_options.enabled, arg::bloom_enabled);
  encoder.set(state_->halation_options.enabled, arg::halation_enabled);
  encoder.set(bloom_mask_view_, arg::bloom_mask_view);
  encoder.set(halation_mask_view_, arg::halation_mask_view);
}

}  // namespace korvanta
