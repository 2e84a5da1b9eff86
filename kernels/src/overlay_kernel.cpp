#include <korvanta/kernels/overlay_kernel.h>

#include <cmath>

#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/texture_input.h>
#include <korvanta/module/args/overlay.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace arg = module::overlay_image;

OverlayKernel::OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination,
                             const std::shared_ptr<TextureHolder>& image, const Options& options, int resample_mode,
                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::overlay_image, source, destination, wait_until_completed, library_path),
      resample_mode_(resample_mode),
      options_(options) {
  set_image(image);
}

OverlayKernel::~OverlayKernel() = default;

void OverlayKernel::set_image(const std::shared_ptr<TextureHolder>& image) {
  image_ = image;
  scaled_image_.reset();
  fit_image();
}

void OverlayKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
  Kernel::set_destination(destination);
  fit_image();
}

void OverlayKernel::fit_image() {
  const auto destination = get_destination();
  if (!destination || !image_) return;
  const float dw = static_cast<float>(destination->get_width());
  const float dh = static_cast<float>(destination->get_height());
  const float scale =
      std::fmin(dw / static_cast<float>(image_->get_width()), dh / static_cast<float>(image_->get_height()));
  const float width = std::floor(static_cast<float>(image_->get_width()) * scale);
  const float height = std::floor(static_cast<float>(image_->get_height()) * scale);
  if (!(width >= 1.0f) || !(height >= 1.0f)) return;  // nothing of the picture would show
  TextureDesc desc = image_->get_desc();
  desc.width = static_cast<std::size_t>(width);
  desc.height = static_cast<std::size_t>(height);
  scaled_image_ = desc.make(get_command_queue());
  ResampleKernel(get_command_queue(), image_, scaled_image_, resample_mode_, get_wait_completed()).process();
  // Centred along the axis with room to spare; the other starts at 0 (an offset kept from an
  // earlier fit would misplace the picture).
  const bool full_width = destination->get_width() == desc.width;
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
  if (scaled_image_) return Kernel::process();
  const auto source = get_source();
  const auto destination = get_destination();
  if (source && destination && source != destination)
    PassKernel(get_command_queue(), source, destination, get_wait_completed(), get_library_path()).process();
}

namespace overlay {

int resolution_tier(const std::shared_ptr<TextureHolder>& texture) {
  const std::size_t width = texture ? texture->get_width() : 0;
  return width > 4096 ? 2 : width > 1024 ? 1 : 0;
}

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue) { return get(command_queue, 0); }

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue, int tier) {
  return get(command_queue, tier, StreamSpace{});
}

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue, int tier, const StreamSpace& space) {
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

}  // namespace overlay

}  // namespace korvanta
