#include <korvanta/common/globals.h>
#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/kernels/false_colors_kernel.h>
#include <korvanta/module/args/monitor.h>
#include <korvanta/module/kernel_names.h>

#include <cstdint>
#include <vector>

namespace korvanta {
namespace {

const std::vector<float>& palette() {
  static const std::vector<float> values = make_false_colors_palette();
  return values;
}

// The legend is fitted by area: a cubic's overshoot at the ramp's 8-bit steps would draw lines of
// the neighbouring zone across it.
constexpr int legend_resample_mode = ResampleKernel::box_average;

OverlayKernel::Options legend_options() {
  return {.amount = 1.0f, .is_mode_999 = get_overlay_option_b() == 999, .is_mode_1000 = get_overlay_option_b() == 1000};
}

}  // namespace

FalseColorsKernel::FalseColorsKernel(const void* command_queue, const Options& options,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : OverlayKernel(command_queue, source, destination, nullptr, legend_options(), legend_resample_mode,
                    wait_until_completed, library_path),
      palette_buffer_(MemoryHolder::Make(command_queue, palette().data(), palette().size() * sizeof(float))),
      palette_size_(palette().size() / 3),
      false_color_kernel_(std::make_shared<Kernel>(command_queue, module::names::false_color, destination,
                                                   destination, wait_until_completed, library_path)),
      scale_overlay_(std::make_shared<OverlayKernel>(command_queue, destination, destination, nullptr,
                                                     legend_options(), legend_resample_mode, wait_until_completed,
                                                     library_path)),
      legend_kernel_(std::make_shared<Function>(command_queue, module::names::false_color_legend,
                                                wait_until_completed, library_path)),
      options_(options) {
  false_color_kernel_->setup_block = [this](CommandEncoder& encoder) {
    namespace arg = module::false_color;
    encoder.set(palette_buffer_, arg::palette);
    encoder.set(static_cast<std::int32_t>(palette_size_), arg::palette_size);
  };
}

FalseColorsKernel::~FalseColorsKernel() = default;

void FalseColorsKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
  OverlayKernel::set_destination(destination);
  const int tier = overlay::resolution_tier(destination);
  const void* queue = get_command_queue();
  set_image(overlay::get_false_color_gradient_image().get(queue, tier));
  // The scale draws into the same destination; its own must be set before its picture is fitted.
  scale_overlay_->set_destination(destination);
  scale_overlay_->set_image(overlay::get_false_color_scale_image().get(queue, tier));
}

void FalseColorsKernel::process() {
  const auto source = get_source();
  const auto destination = get_destination();
  if (!options_.scale_enabled) return false_color_kernel_->process(source, destination);
  const auto& ramp = get_scaled_image();
  const auto& scale = scale_overlay_->get_scaled_image();
  if (ramp && scale) {
    legend_kernel_->execute([&](CommandEncoder& encoder) {
      namespace arg = module::korvanta_false_color_legend;
      const OverlayKernel::Options overlay = legend_options();
      encoder.set(source, arg::source);
      encoder.set(destination, arg::destination);
      encoder.set(palette_buffer_, arg::palette);
      encoder.set(static_cast<std::int32_t>(palette_size_), arg::palette_size);
      encoder.set(ramp, arg::ramp);
      encoder.set(get_offset(), arg::ramp_offset);
      encoder.set(scale, arg::scale);
      encoder.set(scale_overlay_->get_offset(), arg::scale_offset);
      encoder.set(overlay.amount, arg::amount);
      encoder.set(overlay.is_mode_999, arg::is_mode_999);
      return CommandEncoder::Size::From(destination);
    });
    return;
  }
  // Without its ramp (a picture that could not be made) the view is the plain false colours.
  if (ramp) {
    OverlayKernel::process();
    false_color_kernel_->process(destination, destination);
  } else {
    false_color_kernel_->process(source, destination);
  }
  if (scale) {
    scale_overlay_->set_source(destination);
    scale_overlay_->process();
  }
}

}  // namespace korvanta
