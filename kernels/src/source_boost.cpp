/*
 * Feeds the source boost kernel with camera exposure and developer settings from a stored copy of
 * the state. is_identity and setup both read that copy, so a set_state call affects the next use
 * of either.
 */
#include <korvanta/kernels/source_boost.h>

#include <korvanta/module/args/camera.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

SourceBoost::SourceBoost(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, module::names::source_boost, source, destination, wait_until_completed, library_path),
      state_(state) {}

SourceBoost::~SourceBoost() = default;

void SourceBoost::set_state(const State& state) { state_ = state; }

// The comparisons with zero are exact. A disabled developer counts as neutral whatever its sliders
// hold: with exposure 0 and a contrast mapping to 0.4, the result is true when it is off and false
// when it is on.
bool SourceBoost::is_identity() const {
  const states::Developer& developer = state_.input.developer;
  return state_.input.camera.exposure.compensation == 0.0f &&
         (!developer.enabled || (developer.contrast.map() == 0.0f && developer.color_boost.map() == 0.0f));
}

void SourceBoost::setup(CommandEncoder& encoder) {
  const states::Developer& developer = state_.input.developer;
  namespace arg = module::korvanta_source_boost;
  encoder.set(state_.input.camera.exposure.compensation, arg::exposure);
  encoder.set(developer.contrast.map(), arg::contrast);
  encoder.set(developer.midtone_point.map(), arg::midtone);
  encoder.set(developer.color_contrast.map(), arg::color_contrast);
  encoder.set(developer.color_boost.map(), arg::color_boost);
  // The developer values above are sent even when it is disabled, so the kernel needs this flag to
  // tell the cases apart.
  encoder.set(developer.enabled, arg::developer);
}

}  // namespace korvanta
