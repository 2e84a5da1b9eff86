/*
 * Four colour passes that hand film settings to their shaders. Normalization takes one flag fixed
 * at construction, while expansion, saturation and the colour head each own a copy of the state,
 * replaced by set_state() and read when setup() encodes the pass. Those three also report through
 * is_identity() whether their settings would leave the image as it is. The kernels do not act on
 * that answer themselves, so skipping a pass is up to the caller.
 */
#include <korvanta/kernels/film_color_kernels.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <korvanta/module/args/film.h>
#include <korvanta/module/args/print.h>
#include <korvanta/module/kernel_names.h>

#include "gate.h"

namespace korvanta {

FilmNormalizeKernel::FilmNormalizeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination, bool flag,
                                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::clut_normalize, source, destination, wait_until_completed, library_path),
      flag_(flag) {}

void FilmNormalizeKernel::setup(CommandEncoder& encoder) {
  encoder.set(flag_, module::korvanta_clut_normalize::full_range);
}

FilmExpandKernel::FilmExpandKernel(const void* command_queue, const State& state,
                                   const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                   const std::string& library_path)
    : Kernel(command_queue, module::names::film_expand, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)) {}

FilmExpandKernel::~FilmExpandKernel() = default;

// Assigns into the owned copy, so the caller's state need not outlive the call, and later changes
// to it have no effect until this is called again.
void FilmExpandKernel::set_state(const State& state) { *state_ = state; }

void FilmExpandKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::film_expand;
  const states::Expand& e = state_->expand;
  // Blacks and whites are percentages: 5 and 95 reach the shader as 0.05 and 0.95.
  encoder.set(e.blacks.value / 100.0f, arg::blacks);
  encoder.set(e.whites.value / 100.0f, arg::whites);
  encoder.set(e.value.impact, arg::impact);
  encoder.set(e.value.mode, arg::mode);
}

bool FilmExpandKernel::is_identity() const {
  const states::Expand& e = state_->expand;
  // Blacks at 0 and whites at 100 map to the range 0 to 1, which stretches nothing; zero impact
  // has the same result at any range. The mode is not consulted.
  return (e.blacks.value == 0 && e.whites.value == 100) || e.value.impact == 0;
}

FilmSaturationKernel::FilmSaturationKernel(const void* command_queue, const State& state,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::film_saturation, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)) {}

FilmSaturationKernel::~FilmSaturationKernel() = default;

void FilmSaturationKernel::set_state(const State& state) { *state_ = state; }

void FilmSaturationKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::film_saturation;
  encoder.set(0.0f, arg::reserved);
  encoder.set(state_->print_options.saturation.map(), arg::saturation);
}

// An exact comparison: a mapped value even slightly off 1 keeps the pass active.
bool FilmSaturationKernel::is_identity() const { return state_->print_options.saturation.map() == 1.0f; }

ColorHeadKernel::ColorHeadKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, module::names::color_head, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)) {}

ColorHeadKernel::~ColorHeadKernel() = default;

void ColorHeadKernel::set_state(const State& state) { *state_ = state; }

void ColorHeadKernel::set_gate_mask(const std::shared_ptr<TextureHolder>& mask) { mask_ = mask; }

bool ColorHeadKernel::is_identity() const {
  const states::ColorHead& head = state_->print_options.color_head;
  const states::SplitToning& toning = state_->print_options.toning;
  // Disabled toning counts as untoned whatever its sliders hold, matching setup(), which
  // multiplies them by 0 in that case.
  const bool untoned = !toning.enabled || (toning.shadows.map() == 0 && toning.midtones.map() == 0 &&
                                          toning.highlights.map() == 0);
  const bool unfiltered = head.yellow.map() == 0 && head.magenta.map() == 0 && head.cyan.map() == 0;
  // Zero opacity wins over everything else. The preserve_exposure setting needs no test: with all
  // filters at 0 the channels are 1, their luminance is 1, and the gains stay 1 at any setting.
  return (untoned && unfiltered) || head.blending.opacity.map() == 0;
}

namespace {

/// The colour head's filtration as gains of the encoded channels: 2^-filter of linear light per
/// channel, divided by their Rec.709 luminance to the power preserve_exposure, under the 2.2 power.
std::array<float, 3> filtration_gains(const states::ColorHead& head) {
  // Each filter dims its complementary channel: cyan acts on red, magenta on green, yellow on
  // blue. One unit halves the linear light.
  const float r = std::exp2(-head.cyan.map()), g = std::exp2(-head.magenta.map()), b = std::exp2(-head.yellow.map());
  const float preserve = std::clamp(head.preserve_exposure.map(), 0.0f, 1.0f);
  // This is luminance to the power -preserve, so 0 leaves the dimming as it is and 1 restores the
  // luminance of a white input. For cyan 1, the others 0 and preserve 1, luminance is 0.8937 and
  // keep about 1.119; the resulting gains are about 0.77 for red and 1.05 for green and blue.
  const float keep = std::exp2(-preserve * std::log2(0.2126f * r + 0.7152f * g + 0.0722f * b));
  // A gain on linear light equals its 1/2.2 power on values encoded with a 2.2 gamma, so the
  // shader can multiply encoded channels directly.
  const float e = 1.0f / 2.2f;
  return {std::pow(r * keep, e), std::pow(g * keep, e), std::pow(b * keep, e)};
}

}  // namespace

void ColorHeadKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::color_head;
  const states::ColorHead& head = state_->print_options.color_head;
  const states::SplitToning& toning = state_->print_options.toning;
  const float t = toning.enabled ? 1.0f : 0.0f;
  // Dereferences the source, which must therefore be set before encoding; the mask may be unset.
  encoder.set(impl::gate_or_placeholder(mask_, *get_source(), get_command_queue()), arg::mask);
  encoder.set(head.yellow.map(), arg::yellow);
  encoder.set(head.magenta.map(), arg::magenta);
  encoder.set(head.cyan.map(), arg::cyan);
  encoder.set(1.0f, arg::unit);
  encoder.set(head.preserve_exposure.map(), arg::preserve_exposure);
  encoder.set(toning.shadows.map() * t, arg::shadows);
  encoder.set(toning.midtones.map() * t, arg::midtones);
  encoder.set(toning.highlights.map() * t, arg::highlights);
  encoder.set(head.blending.opacity.map(), arg::opacity);
  encoder.set(head.preserve_density ? 2 : 0, arg::density_mode);
  // Worked out anew at each encoding from the current state. The filter values bound above go to
  // the shader as well, so a change in filtration reaches it by both routes.
  const std::array<float, 3> gains = filtration_gains(head);
  encoder.set(gains[0], arg::red_gain);
  encoder.set(gains[1], arg::green_gain);
  encoder.set(gains[2], arg::blue_gain);
}

}  // namespace korvanta
