#include <korvanta/common/globals.h>
#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/kernels/false_colors_kernel.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/geometry.h>
#include <korvanta/module/args/monitor.h>
#include <korvanta/module/kernel_names.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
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

/// A fitted legend picture where the one pass reads it: cut to its pixels of alpha > 0, the part
/// that shows, with its offset moved by the cut and floored as the kernel floors it. Outside that
/// part a composite keeps the pixel, so the pass gives the same bits while reading a strip of the
/// picture instead of a frame.
struct Trimmed {
  std::shared_ptr<TextureHolder> picture;
  math::float2 offset;
};

/// The cut of each fitted picture, process-wide: the stage makes its kernels anew for every frame.
/// A cut of a picture that has gone is dropped.
class TrimCache {
 public:
  Trimmed get(const std::shared_ptr<TextureHolder>& fitted, math::float2 offset) {
    std::lock_guard guard(mutex_);
    std::erase_if(entries_, [](const Entry& e) { return e.fitted.expired(); });
    auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.fitted.lock() == fitted; });
    if (entry == entries_.end()) entry = entries_.insert(entries_.end(), cut(fitted));
    if (!entry->trimmed) return {fitted, offset};
    return {entry->trimmed, {std::floor(offset.x) + static_cast<float>(entry->left),
                             std::floor(offset.y) + static_cast<float>(entry->top)}};
  }

 private:
  struct Entry {
    std::weak_ptr<TextureHolder> fitted;
    std::shared_ptr<TextureHolder> trimmed;  ///< empty where nothing is gained: the picture is used whole
    std::int32_t left = 0, top = 0;
  };

  // The bounds of the pixels of alpha > 0, read back once; pictures of other than float texels, and
  // pictures that show everywhere or nowhere, are kept whole.
  static Entry cut(const std::shared_ptr<TextureHolder>& fitted) {
    Entry entry{fitted, nullptr};
    const TextureDesc::PixelFormat format = fitted->get_pixel_format();
    if (format != TextureDesc::rgba_float && format != TextureDesc::rgba_half) return entry;
    std::vector<float> pixels;
    if (fitted->get_bytes(pixels).code) return entry;
    const std::size_t w = fitted->get_width(), h = fitted->get_height();
    if (pixels.size() < w * h * 4) return entry;
    std::size_t x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x)
        if (pixels[(y * w + x) * 4 + 3] > 0.0f) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x + 1);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y + 1);
        }
    if (x0 >= x1 || (x1 - x0 == w && y1 - y0 == h)) return entry;
    TextureDesc desc = fitted->get_desc();
    desc.width = x1 - x0;
    desc.height = y1 - y0;
    entry.trimmed = desc.make(fitted->get_command_queue());
    entry.left = static_cast<std::int32_t>(x0);
    entry.top = static_cast<std::int32_t>(y0);
    Function(fitted->get_command_queue(), module::names::crop).execute([&](CommandEncoder& encoder) {
      namespace arg = module::crop;
      encoder.set(fitted, arg::source);
      encoder.set(entry.trimmed, arg::destination);
      encoder.set(entry.left, arg::left);
      encoder.set(entry.top, arg::top);
      return CommandEncoder::Size::From(entry.trimmed);
    });
    return entry;
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

Trimmed trimmed(const std::shared_ptr<TextureHolder>& fitted, math::float2 offset) {
  // Never destroyed: its textures would outlive the devices, which unload releases first.
  static auto* const cache = new TrimCache;
  return cache->get(fitted, offset);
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
    const Trimmed ramp_part = trimmed(ramp, get_offset());
    const Trimmed scale_part = trimmed(scale, scale_overlay_->get_offset());
    legend_kernel_->execute([&](CommandEncoder& encoder) {
      namespace arg = module::korvanta_false_color_legend;
      const OverlayKernel::Options overlay = legend_options();
      encoder.set(source, arg::source);
      encoder.set(destination, arg::destination);
      encoder.set(palette_buffer_, arg::palette);
      encoder.set(static_cast<std::int32_t>(palette_size_), arg::palette_size);
      encoder.set(ramp_part.picture, arg::ramp);
      encoder.set(ramp_part.offset, arg::ramp_offset);
      encoder.set(scale_part.picture, arg::scale);
      encoder.set(scale_part.offset, arg::scale_offset);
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
