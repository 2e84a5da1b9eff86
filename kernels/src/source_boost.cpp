#include <korvanta/kernels/source_boost.h>

#include <korvanta/module/kernel_names.h>

namespace korvanta {

SourceBoost::SourceBoost(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, module::names::source_boost, source, destination, wait_until_completed, library_path),
      state_(state) {}

SourceBoost::~SourceBoost() = default;

void SourceBoost::set_state(const State& state) { state_ = state; }

void SourceBoost::setup(CommandEncoder& encoder) {
  const states::Developer& developer = state_.input.developer;
  encoder.set(state_.input.camera.exposure.compensation, 2);
  encoder.set(developer.contrast.map(), 3);
  encoder.set(developer.midtone_point.map(), 4);
  encoder.set(developer.color_contrast.map(), 5);
  encoder.set(developer.color_boost.map(), 6);
  encoder.set(developer.enabled, 7);
}

}  // namespace korvanta
