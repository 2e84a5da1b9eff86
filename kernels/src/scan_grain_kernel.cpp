/*
 * Adds scan grain to an image in two steps: impl::soften_for_grain gets the source and destination
 * with a blur radius, then the grain kernel runs over the destination. update refreshes the
 * settings and the generator options derived from them, and process reads both. The radius depends
 * on how the canvas compares with the destination, the grain size on how the frame compares with
 * 1920 x 1080.
 */
#include <korvanta/kernels/scan_grain_kernel.h>

#include <algorithm>
#include <cmath>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/grain.h>
#include <korvanta/module/kernel_names.h>
#include <korvanta/states/state.h>

#include "grain.h"

namespace korvanta {

namespace arg = module::scan_grain;

namespace {

// The frame size at which the grain size is the setting's own.
constexpr float reference_width = 1920.0f;
constexpr float reference_height = 1080.0f;

}  // namespace

ScanGrainKernel::ScanGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, module::names::scan_grain, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)),
      canvas_size_(state.grain_options.canvas_size) {
  update(state);
}

ScanGrainKernel::~ScanGrainKernel() = default;

// The two members must change together: process takes the tones from state_ but the cluster,
// colour and rotation from generator_options_.
void ScanGrainKernel::update(const State& state) {
  *state_ = state;
  generator_options_ = grain_generator_options(state.grain_options);
}

float ScanGrainKernel::canvas_scale() {
  const auto destination = get_destination();
  return impl::larger_ratio(canvas_size_.width / static_cast<float>(destination->get_width()),
                            canvas_size_.height / static_cast<float>(destination->get_height()));
}

float ScanGrainKernel::optical_resolution_radius() {
  const states::Grain& g = state_->grain_options;
  const float b = g.resolution_factor.map() * grain_normalized_level(g.scale) / canvas_scale();
  return std::max(0.0f, b) * 1.87f * grain_response_curve(g.amount);
}

void ScanGrainKernel::process() {
  const auto source = get_source();
  const auto destination = get_destination();
  const states::Grain& g = state_->grain_options;
  if (!impl::soften_for_grain(*this, g, [this] { return optical_resolution_radius(); }, source, destination)) return;

  const FilmGrainGenerator::Options options = generator_options_;
  const double frame_time = g.frame_time;
  execute([&](CommandEncoder& encoder) {
    const float w = static_cast<float>(destination->get_width());
    const float h = static_cast<float>(destination->get_height());
    // Both slots get the destination, so the grain builds on what the softening step left there
    // and not on the source.
    encoder.set(destination, arg::source);
    encoder.set(destination, arg::destination);
    // The larger ratio wins: a 1080 x 1920 frame gives max(0.5625, 1.778), so a level of 0.5
    // yields a size of about 2.13.
    encoder.set(std::fmax(w / reference_width, h / reference_height) * grain_normalized_level(g.scale) * 2.4f,
                arg::size);
    encoder.set(grain_response_curve(g.amount) * 0.5f, arg::amount);
    encoder.set(grain_response_curve(g.shadows), arg::shadows);
    encoder.set(grain_response_curve(g.midtones), arg::midtones);
    encoder.set(grain_response_curve(g.highlights), arg::highlights);
    encoder.set(options.cluster_size, arg::cluster_size);
    encoder.set(options.color_flag, arg::color_flag);
    encoder.set(options.color, arg::color);
    encoder.set(options.rotation, arg::rotation);
    encoder.set(scan_grain_random_source().phase(frame_time), arg::phase);
    return CommandEncoder::Size::From(destination);
  });
}

}  // namespace korvanta
