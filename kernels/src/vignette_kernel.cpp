/*
 * Turns the vignette settings into kernel arguments: centre, inner and outer edge, exposure,
 * opacity and shape. setup adjusts a local copy of the settings for portrait frames and for the
 * mask preview, then maps them, so the stored state stays as set_state left it.
 */
#include <korvanta/kernels/vignette_kernel.h>

#include <cmath>
#include <limits>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/vignette.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {
constexpr float preview_exposure = -3.0f;
// The edge's half-widths when the feather maps to zero: a hard but finite step.
constexpr float hard_inner = 0.0001f;
constexpr float hard_outer = 0.001f;
}  // namespace

VignetteKernel::VignetteKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : Kernel(command_queue, module::names::vignette, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)) {}

VignetteKernel::~VignetteKernel() = default;

void VignetteKernel::set_state(const State& state) { *state_ = state; }

void VignetteKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::vignette;
  states::Vignette v = state_->vignette_options;
  const std::shared_ptr<TextureHolder>& source = get_source();
  const float w = static_cast<float>(source->get_width());
  const float h = static_cast<float>(source->get_height());
  // Portrait frames shrink the raw value before map() is applied: at 1080 x 1920 it is multiplied
  // by 0.5625.
  if (h > w) v.gradient.value *= w / h;
  // While the mask is shown or the position is being moved, fixed exposure and opacity and the
  // minimum feather replace the user's values, so the shape stays visible even at opacity 0.
  const bool preview = v.mask_view.mode || v.position.in_progress;
  if (preview) v.gradient_feather.value = v.gradient_feather.min;

  const float size = v.gradient.map();
  const float feather = v.gradient_feather.map();
  const bool soft = std::fabs(feather) > std::numeric_limits<float>::epsilon();
  // With size 0.5, a feather of 0.2 puts the edges at 0.3 and 0.7. A feather of 0 puts them at
  // 0.4999 and 0.501, so they never coincide.
  const float f_in = soft ? feather : hard_inner;
  const float f_out = soft ? feather : hard_outer;

  // Moves the centre from -1..1 to 0..1, so coordinate 0 lands at 0.5.
  encoder.set(math::float2{(v.position.coord.x + 1.0f) * 0.5f, (v.position.coord.y + 1.0f) * 0.5f}, arg::centre);
  encoder.set(size - f_in, arg::inner_edge);
  encoder.set(size + f_out, arg::outer_edge);
  encoder.set(preview ? preview_exposure : v.exposure.value, arg::exposure);
  const float ratio = (v.ratio.map() - 0.5f) * 2.0f;
  encoder.set(ratio, arg::ratio);
  encoder.set(preview ? 1.0f : v.opacity.map(), arg::opacity);
  for (const arg::Arg reserved : {arg::reserved_a, arg::reserved_b, arg::reserved_c, arg::reserved_d})
    encoder.set(std::int32_t{0}, reserved);
  encoder.set(static_cast<std::int32_t>(source->get_width()), arg::width);
  // A mapped ratio of 0.5 becomes 0 and gives aspect 1; mapped values of 1 and 0 give 0.5 and 2.
  encoder.set(std::exp2(-ratio), arg::aspect);
}

}  // namespace korvanta
