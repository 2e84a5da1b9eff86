/*
 * Draws a picture, scaled to fit and centred, over a source, and supplies the built-in
 * false-colour pictures for it. Setting the image or the destination refits the picture at once,
 * so process() only has to choose between the overlay shader and a plain copy. Resampled fits live
 * in a process-wide cache, since the kernels themselves are short-lived. The overlay namespace
 * below decodes the built-in pictures on request and keeps them by key.
 */
#include <korvanta/kernels/overlay_kernel.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <korvanta/assets/overlay_pictures.h>
#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/texture_input.h>
#include <korvanta/module/args/overlay.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace arg = module::overlay_image;

namespace {

/// The last fit of each picture, queue and resample mode, process-wide: the stage makes its kernels
/// anew for every frame, and a frame of the size before finds its fit here instead of resampling
/// again. A fit of a picture that has gone is dropped.
class FitCache {
 public:
  template <class Make>
  std::shared_ptr<TextureHolder> get(const std::shared_ptr<TextureHolder>& picture, const void* queue, int mode,
                                     const TextureDesc& desc, Make&& make) {
    // The lock is held while make() runs, so a second thread wanting the same fit waits for it
    // instead of making another. make() must not call back into the cache, because the mutex is
    // not recursive.
    std::lock_guard guard(mutex_);
    // Expired entries go first, so the search compares living pictures only. This happens only on
    // a call to get(): a fit can outlast its picture until then.
    std::erase_if(entries_, [](const Entry& e) { return e.picture.expired(); });
    auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return e.queue == queue && e.mode == mode && e.picture.lock() == picture;
    });
    if (entry == entries_.end()) entry = entries_.insert(entries_.end(), Entry{picture, queue, mode, nullptr});
    // Each key holds a single fit, so two sizes used in turn replace one another. If make()
    // throws, the entry stays with a null fit and the next request tries again.
    if (!entry->fitted || !(entry->fitted->get_desc() == desc)) {
      entry->fitted.reset();  // released before its successor is made
      entry->fitted = make();
    }
    return entry->fitted;
  }

 private:
  struct Entry {
    std::weak_ptr<TextureHolder> picture;
    const void* queue;
    int mode;
    std::shared_ptr<TextureHolder> fitted;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

FitCache& fit_cache() {
  // Never destroyed: its textures would outlive the devices, which unload releases first.
  static auto* const cache = new FitCache;
  return *cache;
}

}  // namespace

OverlayKernel::OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination,
                             const std::shared_ptr<TextureHolder>& image, const Options& options, int resample_mode,
                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::overlay_image, source, destination, wait_until_completed, library_path),
      resample_mode_(resample_mode),
      options_(options) {
  // Fits the picture straight away, which needs the resample mode and the destination already set
  // by the initialiser list.
  set_image(image);
}

OverlayKernel::~OverlayKernel() = default;

void OverlayKernel::set_image(const std::shared_ptr<TextureHolder>& image) {
  // fit_image() skips its work when the destination's size is unchanged, so a new picture must
  // drop the old fit here or the old one would still be drawn.
  if (image != image_) {
    image_ = image;
    scaled_image_.reset();
  }
  fit_image();
}

void OverlayKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
  Kernel::set_destination(destination);
  fit_image();
}

// Keeps the picture's proportions by taking the smaller of the two axis ratios. An 800x800 picture
// in a 1600x1000 destination gets min(2, 1.25) = 1.25 and becomes 1000x1000.
void OverlayKernel::fit_image() {
  const auto destination = get_destination();
  if (!destination || !image_) return;
  if (scaled_image_ && destination->get_width() == fitted_width_ && destination->get_height() == fitted_height_)
    return;
  // Dropped before the size test below, so a picture too small to show leaves no earlier fit
  // behind and process() falls back to copying.
  scaled_image_.reset();
  const float dw = static_cast<float>(destination->get_width());
  const float dh = static_cast<float>(destination->get_height());
  const float scale =
      std::fmin(dw / static_cast<float>(image_->get_width()), dh / static_cast<float>(image_->get_height()));
  const float width = std::floor(static_cast<float>(image_->get_width()) * scale);
  const float height = std::floor(static_cast<float>(image_->get_height()) * scale);
  // Written as negated comparisons so that NaN returns too: a picture without width or height
  // gives an infinite scale, and 0 times infinity is NaN.
  if (!(width >= 1.0f) || !(height >= 1.0f)) return;  // nothing of the picture would show
  TextureDesc desc = image_->get_desc();
  desc.width = static_cast<std::size_t>(width);
  desc.height = static_cast<std::size_t>(height);
  const bool copying_mode = resample_mode_ == ResampleKernel::bilinear || resample_mode_ == ResampleKernel::box_average;
  // Equal descriptions alone are not enough: the other resample modes still run at the same size.
  if (desc == image_->get_desc() && copying_mode) {
    scaled_image_ = image_;  // the resampling would copy it
  } else {
    scaled_image_ = fit_cache().get(image_, get_command_queue(), resample_mode_, desc, [&] {
      auto fitted = desc.make(get_command_queue());
      ResampleKernel(get_command_queue(), image_, fitted, resample_mode_, get_wait_completed()).process();
      return fitted;
    });
  }
  // These record the destination's size, not the fit's, because that is what the early return
  // compares.
  fitted_width_ = destination->get_width();
  fitted_height_ = destination->get_height();
  // Centred along the axis with room to spare; the other starts at 0 (an offset kept from an
  // earlier fit would misplace the picture).
  const bool full_width = destination->get_width() == desc.width;
  // The 1000x1000 fit in 1600x1000 gets x = 0.5 * 600 = 300 and y = 0. A 1024x512 picture in
  // 2048x1536 becomes 2048x1024, fills the width and gets y = 0.5 * 512 = 256.
  offset_.x = full_width ? 0.0f : 0.5f * (dw - width);
  offset_.y = full_width ? 0.5f * (dh - height) : 0.0f;
}

void OverlayKernel::setup(CommandEncoder& encoder) {
  if (!scaled_image_) return;
  encoder.set(scaled_image_, arg::image);
  encoder.set(options_.amount, arg::amount);
  encoder.set(options_.is_mode_999, arg::is_mode_999);
  encoder.set(options_.is_mode_1000, arg::is_mode_1000);
  encoder.set(offset_, arg::offset);
}

void OverlayKernel::process() {
  // No fit means no picture, no destination or nothing visible. The source is then copied
  // unchanged, and when it already is the destination there is nothing to do.
  if (scaled_image_) return Kernel::process();
  const auto source = get_source();
  const auto destination = get_destination();
  if (source && destination && source != destination)
    PassKernel(get_command_queue(), source, destination, get_wait_completed(), get_library_path()).process();
}

namespace overlay {

// The limits belong to the lower tier: widths of 1024 and 4096 give 0 and 1, while 1025 and 4097
// give 1 and 2. A missing texture counts as width 0.
int resolution_tier(const std::shared_ptr<TextureHolder>& texture) {
  const std::size_t width = texture ? texture->get_width() : 0;
  return width > 4096 ? 2 : width > 1024 ? 1 : 0;
}

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue) { return get(command_queue, 0); }

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue, int tier) {
  return get(command_queue, tier, StreamSpace{});
}

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue, int tier, const StreamSpace& space) {
  // The first row of the tier decides, even if its picture cannot be made; a tier without a row
  // gives null.
  for (const image_item& row : images())
    if (row.tier == tier) return get_texture(command_queue, tier, row.data, row.size, space);
  return nullptr;
}

std::shared_ptr<TextureHolder> image_cache::get_texture(const void* command_queue, int tier, const std::uint8_t* data,
                                                        std::size_t size, const StreamSpace& space) {
  if (data == nullptr || size == 0) return nullptr;
  const std::size_t key = id_ + static_cast<std::size_t>(tier) + reinterpret_cast<std::uintptr_t>(command_queue) +
                          static_cast<std::size_t>(space.type) * 1000;
  try {
    // Held through the decoding as well, so simultaneous requests for one key decode the picture
    // once.
    std::lock_guard guard(mutex_);
    if (const auto found = textures_.find(key); found != textures_.end()) return found->second->get_texture();
    auto input = std::make_shared<TextureInput>(command_queue, TextureDesc::rgba_float);
    if (input->load_from_image(data, size)) return nullptr;  // not stored: the next request tries again
    textures_[key] = input;
    return input->get_texture();
  } catch (const std::exception&) {
    // The cache reports nothing: a picture it cannot make is only a missing one.
    return nullptr;
  }
}

namespace {

/// One row per tier, each of the same picture.
std::vector<image_item> tier_rows(const std::string& stem, EncodedImage picture) {
  // The rows store the pointer and size, not the bytes, so the encoded picture has to outlive the
  // static lists built from them. Tier 0 of the gradient is named falsecolor_gradient_1k.
  std::vector<image_item> rows;
  for (const auto& [tier, suffix] : {std::pair{0, "_1k"}, std::pair{1, "_4k"}, std::pair{2, "_8k"}})
    rows.push_back({tier, stem + suffix, picture.data(), picture.size()});
  return rows;
}

}  // namespace

const std::vector<image_item>& false_color_gradient_image::images() const {
  // Built on the first call and then shared; the language makes this initialisation thread-safe.
  static const std::vector<image_item> rows = tier_rows("falsecolor_gradient", false_color_gradient_picture());
  return rows;
}

const std::vector<image_item>& false_color_scale_image::images() const {
  static const std::vector<image_item> rows = tier_rows("falsecolor_scale", false_color_scale_picture());
  return rows;
}

false_color_gradient_image& get_false_color_gradient_image() {
  // Never deleted, so the textures it caches are not destroyed among the other statics at exit.
  static auto* const images = new false_color_gradient_image;
  return *images;
}

false_color_scale_image& get_false_color_scale_image() {
  static auto* const images = new false_color_scale_image;
  return *images;
}

}  // namespace overlay

}  // namespace korvanta
