#include <korvanta/processor/converters.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/convert.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta::processor {

namespace {

constexpr std::size_t float_rgba_bytes = 16;

void throw_on_error(const Error& error) {
  if (error) throw std::runtime_error(error.message());
}

// A view of the caller's device buffer of at least `length` bytes; a buffer that ends before the
// image would let the kernel run past its allocation.
std::shared_ptr<MemoryHolder> device_view(const void* command_queue, const void* buffer, std::size_t length) {
  auto view = MemoryHolder::Make(command_queue, buffer);
  if (view->get_length() < length) throw std::runtime_error("Buffer length not enough to copy memory object");
  return view;
}

// A host image as kernels see it: mapped in place where the device allows, else a device buffer
// (holding the image's bytes when `upload`), which the caller copies back when `staged`.
struct HostView {
  std::shared_ptr<MemoryHolder> memory;
  bool staged;
};

HostView host_view(const void* command_queue, const void* host, std::size_t length, bool upload) {
  if (auto mapped = MemoryHolder::Map(command_queue, const_cast<void*>(host), length)) return {mapped, false};
  return {MemoryHolder::Make(command_queue, upload ? host : nullptr, length), true};
}

// Where the rows of an image lie in memory: from `first` (the lowest address) over `span` bytes,
// `row_floats` apart, top row first when `flip`.
struct Rows {
  const unsigned char* first;
  std::size_t span;
  int row_floats;
  int flip;
};

// Null for rows without padding, which take the plain kernels.
std::optional<Rows> padded_rows(const void* buffer, std::size_t width, std::size_t height,
                                std::ptrdiff_t row_bytes) {
  const std::ptrdiff_t tight = static_cast<std::ptrdiff_t>(width * float_rgba_bytes);
  if (row_bytes == 0 || row_bytes == tight) return std::nullopt;
  const std::size_t pitch = static_cast<std::size_t>(std::abs(row_bytes));
  if (pitch < width * float_rgba_bytes || pitch % sizeof(float) != 0)
    throw std::invalid_argument("Image rows are shorter than the image or not whole floats");
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  const std::size_t rows_before = height > 0 ? height - 1 : 0;
  const unsigned char* first = row_bytes < 0 ? bytes - rows_before * pitch : bytes;
  return Rows{first, rows_before * pitch + width * float_rgba_bytes, static_cast<int>(pitch / sizeof(float)),
              row_bytes < 0 ? 1 : 0};
}

}  // namespace

Rgba2Texture::Rgba2Texture(const void* command_queue, const float* buffer, std::size_t width, std::size_t height,
                           bool device_buffer, bool conversion, bool wait_until_completed,
                           const std::string& library_path, std::ptrdiff_t row_bytes)
    : Function(command_queue, module::names::buffer_to_texture, wait_until_completed, library_path),
      conversion_(conversion) {
  set(buffer, width, height, device_buffer, row_bytes);
}

void Rgba2Texture::set(const float* buffer, std::size_t width, std::size_t height, bool device_buffer,
                       std::ptrdiff_t row_bytes) {
  width_ = width;
  height_ = height;
  device_buffer_ = device_buffer;
  if (!buffer) return;
  const std::optional<Rows> rows = padded_rows(buffer, width, height, row_bytes);
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.depth = 1;
  desc.channels = 4;
  desc.pixel_format = conversion_ ? TextureDesc::rgba_half : TextureDesc::rgba_float;
  desc.type = TextureDesc::type_2d;
  desc.mem_flags = 1;
  // Float pixels in rows without padding go straight into a float texture, from either memory.
  if (!conversion_ && !rows) {
    texture_ = TextureHolder::Make(get_command_queue(), desc, buffer, device_buffer);
    return;
  }
  // The kernel reads the whole float image, whatever the texture stores. The texture is kept only
  // once it is filled.
  std::shared_ptr<TextureHolder> texture = TextureHolder::Make(get_command_queue(), desc);
  if (rows) {
    const std::shared_ptr<MemoryHolder> memory = device_buffer
                                                     ? device_view(get_command_queue(), rows->first, rows->span)
                                                     : host_view(get_command_queue(), rows->first, rows->span, true).memory;
    const Function pitched(get_command_queue(), module::names::rows_to_texture, get_wait_completed(), get_library_path());
    pitched.execute([&](CommandEncoder& encoder) {
      namespace arg = module::rows_to_texture;
      encoder.set(memory, arg::source);
      encoder.set(texture, arg::destination);
      encoder.set(rows->row_floats, arg::row_floats);
      encoder.set(rows->flip, arg::flip);
      return CommandEncoder::Size::From(texture);
    });
  } else {
    const std::shared_ptr<MemoryHolder> memory =
        device_buffer ? device_view(get_command_queue(), buffer, width * height * float_rgba_bytes)
                      : host_view(get_command_queue(), buffer, width * height * float_rgba_bytes, true).memory;
    execute([&](CommandEncoder& encoder) {
      namespace arg = module::buffer_to_texture;
      encoder.set(memory, arg::source);
      encoder.set(texture, arg::destination);
      return CommandEncoder::Size::From(texture);
    });
  }
  texture_ = std::move(texture);
}

RgbaFromTexture::RgbaFromTexture(const void* command_queue, float* buffer,
                                 const std::shared_ptr<TextureHolder>& texture, bool device_buffer, bool conversion,
                                 bool wait_until_completed, const std::string& library_path, std::ptrdiff_t row_bytes)
    : Function(command_queue, module::names::texture_to_buffer, wait_until_completed, library_path),
      device_buffer_(device_buffer),
      conversion_(conversion) {
  if (!buffer || !texture) return;
  const std::size_t width = texture->get_width();
  const std::size_t height = texture->get_height();
  if (const std::optional<Rows> rows = padded_rows(buffer, width, height, row_bytes)) {
    // The kernel writes the pixels only. A host image that cannot be mapped goes through a staging
    // copy of its own bytes, so that what lies between its rows comes back as it was.
    auto* first = const_cast<unsigned char*>(rows->first);
    const HostView view = device_buffer ? HostView{device_view(get_command_queue(), first, rows->span), false}
                                        : host_view(get_command_queue(), first, rows->span, true);
    const std::shared_ptr<MemoryHolder>& memory = view.memory;
    const Function pitched(get_command_queue(), module::names::texture_to_rows, wait_until_completed, library_path);
    pitched.execute([&](CommandEncoder& encoder) {
      namespace arg = module::texture_to_rows;
      encoder.set(texture, arg::source);
      encoder.set(memory, arg::destination);
      encoder.set(rows->row_floats, arg::row_floats);
      encoder.set(rows->flip, arg::flip);
      return CommandEncoder::Size::From(texture);
    });
    if (view.staged) throw_on_error(memory->get_bytes(first, rows->span));
    return;
  }
  // A texture that stores half floats needs converting whatever the flag says. The kernel converts
  // on the device; a host buffer receives the result through a staging buffer.
  const bool stored_half = texture->get_length() < texture->get_host_length();
  if (conversion || stored_half) {
    const std::size_t bytes = width * height * float_rgba_bytes;
    const HostView view = device_buffer ? HostView{device_view(get_command_queue(), buffer, bytes), false}
                                        : host_view(get_command_queue(), buffer, bytes, false);
    const std::shared_ptr<MemoryHolder>& memory = view.memory;
    execute([&](CommandEncoder& encoder) {
      namespace arg = module::texture_to_buffer;
      encoder.set(texture, arg::source);
      encoder.set(memory, arg::destination);
      return CommandEncoder::Size::From(texture);
    });
    if (view.staged) throw_on_error(memory->get_bytes(buffer, memory->get_length()));
  } else if (device_buffer) {
    throw_on_error(texture->copy_to_device(buffer));
  } else {
    throw_on_error(texture->get_bytes(buffer, texture->get_host_length()));
  }
}

}  // namespace korvanta::processor
