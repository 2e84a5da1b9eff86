#include <korvanta/processor/converters.h>

#include <stdexcept>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta::processor {

namespace {

constexpr std::size_t float_rgba_bytes = 16;

void throw_on_error(const Error& error) {
  if (error) throw std::runtime_error(error.message());
}

// A view of the caller's device buffer that the kernel reads or writes as a whole float image; a
// buffer that ends before the image would let the kernel run past its allocation.
std::shared_ptr<MemoryHolder> float_image_view(const void* command_queue, const void* buffer, std::size_t width,
                                               std::size_t height) {
  auto view = MemoryHolder::Make(command_queue, buffer);
  if (view->get_length() < width * height * float_rgba_bytes)
    throw std::runtime_error("Buffer length not enough to copy memory object");
  return view;
}

}  // namespace

Rgba2Texture::Rgba2Texture(const void* command_queue, const float* buffer, std::size_t width, std::size_t height,
                           bool device_buffer, bool conversion, bool wait_until_completed,
                           const std::string& library_path)
    : Function(command_queue, module::names::buffer_to_texture, wait_until_completed, library_path),
      conversion_(conversion) {
  set(buffer, width, height, device_buffer);
}

void Rgba2Texture::set(const float* buffer, std::size_t width, std::size_t height, bool device_buffer) {
  width_ = width;
  height_ = height;
  device_buffer_ = device_buffer;
  if (!buffer) return;
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.depth = 1;
  desc.channels = 4;
  desc.pixel_format = conversion_ ? TextureDesc::rgba_half : TextureDesc::rgba_float;
  desc.type = TextureDesc::type_2d;
  desc.mem_flags = 1;
  if (!conversion_ && device_buffer) {
    texture_ = TextureHolder::Make(get_command_queue(), desc, buffer, true);
    return;
  }
  // The kernel reads the whole float image, whatever the texture stores. The texture is kept only
  // once it is filled.
  std::shared_ptr<TextureHolder> texture = TextureHolder::Make(get_command_queue(), desc);
  const std::shared_ptr<MemoryHolder> memory =
      device_buffer ? float_image_view(get_command_queue(), buffer, width, height)
                    : MemoryHolder::Make(get_command_queue(), buffer, width * height * float_rgba_bytes);
  execute([&](CommandEncoder& encoder) {
    encoder.set(memory, 0);
    encoder.set(texture, 1);
    return CommandEncoder::Size::From(texture);
  });
  texture_ = std::move(texture);
}

RgbaFromTexture::RgbaFromTexture(const void* command_queue, float* buffer,
                                 const std::shared_ptr<TextureHolder>& texture, bool device_buffer, bool conversion,
                                 bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, module::names::texture_to_buffer, wait_until_completed, library_path),
      device_buffer_(device_buffer),
      conversion_(conversion) {
  if (!buffer || !texture) return;
  // A texture that stores half floats needs converting whatever the flag says. The kernel converts
  // on the device; a host buffer receives the result through a staging buffer.
  const bool stored_half = texture->get_length() < texture->get_host_length();
  if (conversion || stored_half) {
    const std::shared_ptr<MemoryHolder> memory =
        device_buffer ? float_image_view(get_command_queue(), buffer, texture->get_width(), texture->get_height())
                      : MemoryHolder::Make(get_command_queue(), nullptr, texture->get_width() * texture->get_height() *
                                                                            float_rgba_bytes);
    execute([&](CommandEncoder& encoder) {
      encoder.set(texture, 0);
      encoder.set(memory, 1);
      return CommandEncoder::Size::From(texture);
    });
    if (!device_buffer) throw_on_error(memory->get_bytes(buffer, memory->get_length()));
  } else if (device_buffer) {
    throw_on_error(texture->copy_to_device(buffer));
  } else {
    throw_on_error(texture->get_bytes(buffer, texture->get_host_length()));
  }
}

}  // namespace korvanta::processor
