/*
 * Turns encoded images or raw pixel lists into textures, and can also hand decoded pixels back to
 * the host. The public methods wrap a shared implementation object that holds the pixel format and
 * the current texture. An encoded image passes a header check, OpenCV decoding and conversion to
 * four channels, then joins raw pixels on the one upload path, which ends in TextureHolder::Make.
 * Pixel lists are first measured against the texture they should fill. Failures come back as Error
 * values, which test true when something went wrong.
 */
#include <korvanta/gpu/texture_input.h>

#include <algorithm>
#include <array>
#include <exception>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <korvanta/gpu/command.h>
#include <korvanta/gpu/texture_holder.h>

#include "image_header.h"

namespace korvanta {

namespace {

// Bytes per pixel of the host form that uploads read.
std::size_t host_pixel_bytes(TextureDesc::PixelFormat format) {
  // The default covers the half and 32-bit formats too: 16 bytes are four 32-bit values, which is
  // what convert_to_rgba produces for them. The two choices must stay in step, or an upload would
  // read the wrong number of bytes.
  switch (format) {
    case TextureDesc::rgba_8u:
      return 4;
    case TextureDesc::rgba_16u:
      return 8;
    default:
      return 16;
  }
}

/// What one decoded image may take, in its decoded and in its converted form.
constexpr std::uint64_t image_byte_budget = std::uint64_t{512} << 20;

}  // namespace

namespace impl {

/// Decodes with OpenCV and uploads through `TextureHolder::Make`; holds the texture of the last
/// successful load.
class TextureInput : public Command {
 public:
  TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format)
      : Command(command_queue, true), pixel_format_(pixel_format) {}
  ~TextureInput() override = default;

  /// Converts a decoded image in place to four channels, red first, of the format's element type.
  /// The scale factors are powers of two, so 8-bit white (255) becomes 255/256 in float.
  static Error convert_to_rgba(cv::Mat& image, TextureDesc::PixelFormat pixel_format) {
    // The same index picks the scale column and the OpenCV type below, so both tables must keep
    // this order. Formats other than 8-bit and 16-bit, rgba_half among them, are prepared as
    // float.
    const int target = pixel_format == TextureDesc::rgba_8u    ? 0
                       : pixel_format == TextureDesc::rgba_16u ? 1
                                                               : 2;
    // Rows: the image depth; columns: 8-bit, 16-bit and float targets.
    static constexpr double scales[][3] = {
        {1.0, 256.0, 1.0 / 256.0},                 // 8-bit
        {1.0 / 256.0, 1.0, 1.0 / 65536.0},         // 16-bit unsigned
        {1.0 / 65536.0, 1.0 / 256.0, 1.0 / 16777216.0},  // 32-bit signed
        {256.0, 65536.0, 1.0},                     // float
    };
    int row = -1;
    switch (image.depth()) {
      case CV_8U:
      case CV_8S:
        row = 0;
        break;
      case CV_16U:
        row = 1;
        break;
      case CV_32S:
        row = 2;
        break;
      case CV_32F:
      case CV_64F:
      case CV_16F:
        row = 3;
        break;
      default:
        return Error(ErrorCode::not_supported_format, format_error_message("Image pixel depth is not supported"));
    }
    int conversion = 0;
    switch (image.channels()) {
      case 1:
        conversion = cv::COLOR_GRAY2RGBA;
        break;
      case 3:
        conversion = cv::COLOR_BGR2RGBA;
        break;
      case 4:
        conversion = cv::COLOR_BGRA2RGBA;
        break;
      default:
        return Error(ErrorCode::not_supported_format, format_error_message("Image channels depth is not supported"));
    }
    // cvtColor takes 8-bit, 16-bit and float images only; the other depths go through float first.
    if (image.depth() != CV_8U && image.depth() != CV_16U && image.depth() != CV_32F) {
      // No scale is given, so the numbers stay as they were and the row picked from the original
      // depth still fits: a double of 0.5 becomes a float of 0.5.
      image.convertTo(image, CV_MAKETYPE(CV_32F, image.channels()));
    }
    // An image without alpha gets the largest value of its present depth there: 255 for 8-bit,
    // 65535 for 16-bit, 1.0 for float.
    cv::cvtColor(image, image, conversion);
    static constexpr int types[] = {CV_8UC4, CV_16UC4, CV_32FC4};
    // convertTo rounds and saturates for integer targets, which settles the top end: float 1.0
    // times 256 is 256 and is stored as 255, and 16-bit 65535 / 256 rounds to 256 and is stored as
    // 255 as well. Float 0.5 becomes 128.
    image.convertTo(image, types[target], scales[row][target], 0.0);
    return Error(ErrorCode::ok, "");
  }

  /// 300 for a picture over the device's texture limit (`limit`: width and height of the texture
  /// type the picture becomes), none without a limit.
  static Error check_texture_limit(std::uint64_t width, std::uint64_t height, const std::array<int, 3>* limit) {
    if (!limit) return Error(ErrorCode::ok, "");
    // A picture of height 1 becomes a 1-D texture, so only its width is compared. A size equal to
    // the limit still passes.
    const bool one_dimensional = height == 1;
    if (width > static_cast<std::uint64_t>((*limit)[0]) ||
        (!one_dimensional && height > static_cast<std::uint64_t>((*limit)[1]))) {
      return Error(ErrorCode::not_supported_format,
                   format_error_message("Image of %llux%llu pixels is larger than the device's texture limit %ix%i",
                                        static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                                        (*limit)[0], one_dimensional ? 1 : (*limit)[1]));
    }
    return Error(ErrorCode::ok, "");
  }

  /// Decodes and converts; the caller catches what the image library throws. The header is read
  /// first: the image library sees only formats it decodes from memory, and only pictures within
  /// the texture limit and the byte budget, so a small file cannot make it allocate gigabytes.
  static Error decode(const std::vector<std::uint8_t>& bytes, TextureDesc::PixelFormat pixel_format, cv::Mat& image,
                      const std::array<int, 3>* limit) {
    // The plug-in starts no thread of its own inside the host; left alone, the image library
    // would start a worker pool there for its parallel loops.
    [[maybe_unused]] static const bool single_threaded = (cv::setNumThreads(0), true);
    const ImageHeader header = read_image_header(bytes);
    if (header.format == ImageFormat::refused)
      return Error(ErrorCode::not_supported_format, format_error_message("Image format is not supported"));
    // Zero sizes must be turned away here, because the budget test below divides by the height.
    if (header.format == ImageFormat::unknown || header.pixel_bytes == 0 || header.width == 0 || header.height == 0)
      return Error(ErrorCode::runtime_failure, format_error_message("Image could not be decoded"));
    if (Error e = check_texture_limit(header.width, header.height, limit)) return e;
    // The decoded picture and its converted form each stay within the budget.
    const std::uint64_t pixel_bytes = std::max<std::uint64_t>(header.pixel_bytes, host_pixel_bytes(pixel_format));
    // Dividing instead of multiplying keeps the test from overflowing on huge header sizes. At 16
    // bytes a pixel, 512 MiB hold 33554432 pixels; a height of 4096 leaves a width of 8192, so
    // 8192x4096 passes and 8193x4096 is refused.
    if (header.width > image_byte_budget / pixel_bytes / header.height) {
      return Error(ErrorCode::not_supported_format,
                   format_error_message("Image of %llux%llu pixels is larger than the %llu MiB an image may take",
                                        static_cast<unsigned long long>(header.width),
                                        static_cast<unsigned long long>(header.height),
                                        static_cast<unsigned long long>(image_byte_budget >> 20)));
    }
    // IMREAD_UNCHANGED keeps the file's own depth and alpha, which is why convert_to_rgba has to
    // deal with several depths and channel counts.
    image = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    if (image.empty()) return Error(ErrorCode::runtime_failure, format_error_message("Image could not be decoded"));
    // The limit is tested again on the decoded size, since the texture is made from that and not
    // from the header.
    if (Error e = check_texture_limit(static_cast<std::uint64_t>(image.cols), static_cast<std::uint64_t>(image.rows), limit))
      return e;
    return convert_to_rgba(image, pixel_format);
  }

  // Decodes without making a texture, so no device limit applies, only the byte budget. Pixels
  // come out tightly packed in the host form of the format, with channels at 4. After an error the
  // three sizes read 0.
  static Error decode_pixels(const std::vector<std::uint8_t>& bytes, TextureDesc::PixelFormat pixel_format,
                             std::vector<std::uint8_t>& pixels, std::size_t& width, std::size_t& height,
                             std::size_t& channels) {
    width = height = channels = 0;
    try {
      cv::Mat image;
      if (Error e = decode(bytes, pixel_format, image, nullptr)) return e;
      // A Mat may pad its rows, but the byte count below takes them as packed. clone() makes a
      // packed copy; an image that is already continuous is shared, not copied.
      const cv::Mat continuous = image.isContinuous() ? image : image.clone();
      const auto* start = continuous.ptr<std::uint8_t>();
      pixels.assign(start, start + continuous.total() * continuous.elemSize());
      width = static_cast<std::size_t>(continuous.cols);
      height = static_cast<std::size_t>(continuous.rows);
      channels = static_cast<std::size_t>(continuous.channels());
      return Error(ErrorCode::ok, "");
    } catch (const std::exception& e) {
      return Error(ErrorCode::runtime_failure, e.what());
    }
  }

  Error read_pixels(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& pixels, std::size_t& width,
                    std::size_t& height, std::size_t& channels) const {
    return decode_pixels(bytes, pixel_format_, pixels, width, height, channels);
  }

  Error load_from_image(const std::vector<std::uint8_t>& bytes) {
    try {
      // Refused from the header, so a picture the device cannot hold says so in its own words
      // before anything is decoded. The limit is that of the texture type the picture becomes.
      const ImageHeader header = read_image_header(bytes);
      // This choice must match type_of, so that the limit tested belongs to the type that is later
      // created. If the header could not be read, decode refuses the image before it uses the
      // limit.
      const std::array<int, 3> limit = get_max_texture_size(header.height == 1 ? TextureDesc::type_1d : TextureDesc::type_2d);
      cv::Mat image;
      if (Error e = decode(bytes, pixel_format_, image, &limit)) return e;
      const auto width = static_cast<std::size_t>(image.cols);
      const auto height = static_cast<std::size_t>(image.rows);
      const TextureDesc::Type type = type_of(width, height, 1);
      const cv::Mat continuous = image.isContinuous() ? image : image.clone();
      // The pointer belongs to continuous, so the upload has to be started while that is in scope.
      return load_from_data(continuous.data, width, height, 1, type);
    } catch (const std::exception& e) {
      return Error(ErrorCode::runtime_failure, e.what());
    }
  }

  Error load_from_data(const void* pixels, std::size_t width, std::size_t height, std::size_t depth) {
    return load_from_data(pixels, width, height, depth, type_of(width, height, depth));
  }

  Error load_from_data(const void* pixels, std::size_t width, std::size_t height, std::size_t depth,
                       TextureDesc::Type type) {
    const TextureDesc desc{
        .width = width, .height = height, .depth = depth, .pixel_format = pixel_format_, .type = type};
    // Built in a local first: if Make throws, texture_ is left as it was.
    std::shared_ptr<TextureHolder> made;
    try {
      made = TextureHolder::Make(get_command_queue(), desc, pixels, false);
    } catch (const std::exception& e) {
      return Error(ErrorCode::runtime_failure, e.what());
    }
    texture_ = made;
    if (!texture_) {
      return Error(ErrorCode::not_supported_format, format_error_message("Texture could not be created from the image"));
    }
    return Error(ErrorCode::ok, "");
  }

  const std::shared_ptr<TextureHolder>& get_texture() const { return texture_; }
  TextureDesc::PixelFormat get_pixel_format() const { return pixel_format_; }

 private:
  static TextureDesc::Type type_of(std::size_t, std::size_t height, std::size_t depth) {
    // Depth is tested first, so 64x1x2 is 3-D although its height is 1. 256x1x1 is 1-D and
    // 256x256x1 is 2-D; a column of 1x256 stays 2-D, as the width plays no part.
    if (depth >= 2) return TextureDesc::type_3d;
    return height == 1 ? TextureDesc::type_1d : TextureDesc::type_2d;
  }

  std::shared_ptr<TextureHolder> texture_;
  TextureDesc::PixelFormat pixel_format_;
};

}  // namespace impl

namespace {

Error not_supported() { return Error(ErrorCode::not_supported_format, ""); }

// A list shorter than the texture would be read past its end by the upload.
Error check_length(std::size_t bytes, std::size_t width, std::size_t height, std::size_t depth,
                   TextureDesc::PixelFormat format) {
  // A 4x4x1 texture needs 16 * 16 = 256 bytes in rgba_float and 16 * 4 = 64 in rgba_8u. A longer
  // list passes too.
  const std::size_t needed = width * height * depth * host_pixel_bytes(format);
  if (bytes < needed) {
    return Error(ErrorCode::buffer_error, format_error_message("Pixel list of %zu bytes is shorter than the %zu bytes "
                                                               "of a %zux%zux%zu texture",
                                                               bytes, needed, width, height, depth));
  }
  return Error(ErrorCode::ok, "");
}

}  // namespace

// Reads the header alone, without decoding. Neither the byte budget nor a device limit is tested,
// so a size returned here does not promise that the image will load.
std::optional<std::pair<std::uint64_t, std::uint64_t>> read_image_size(std::span<const std::uint8_t> bytes) {
  const impl::ImageHeader header = impl::read_image_header(bytes);
  if (header.format == impl::ImageFormat::unknown || header.format == impl::ImageFormat::refused || header.pixel_bytes == 0)
    return std::nullopt;
  return std::pair{header.width, header.height};
}

TextureInput::TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format)
    : impl_(std::make_shared<impl::TextureInput>(command_queue, pixel_format)) {}

TextureInput::~TextureInput() = default;

// The reference is to the implementation's own pointer, which a later load replaces; copy the
// shared_ptr to hold on to a particular texture.
const std::shared_ptr<TextureHolder>& TextureInput::get_texture() { return impl_->get_texture(); }
const std::shared_ptr<TextureHolder>& TextureInput::get_texture() const { return impl_->get_texture(); }

Error TextureInput::load_from_image(const void* bytes, std::size_t count) {
  try {
    // A null pointer is taken as an empty list, whatever the count says. The copy is made inside
    // the try, so a failed allocation is returned as an Error too.
    const auto* start = static_cast<const std::uint8_t*>(bytes);
    const std::vector<std::uint8_t> copy = start ? std::vector<std::uint8_t>(start, start + count)
                                                 : std::vector<std::uint8_t>{};
    return load_from_image(copy);
  } catch (const std::exception& e) {
    return Error(ErrorCode::runtime_failure, e.what());
  }
}

Error TextureInput::load_from_image(const std::vector<std::uint8_t>& bytes) { return impl_->load_from_image(bytes); }

Error TextureInput::read_pixels(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& pixels,
                                std::size_t& width, std::size_t& height, std::size_t& channels) {
  return impl_->read_pixels(bytes, pixels, width, height, channels);
}

Error TextureInput::load_from_file(const std::string&) { return not_supported(); }
Error TextureInput::load_from_files(const std::vector<std::string>&) { return not_supported(); }

Error TextureInput::load_from_data(const void* pixels, std::size_t width, std::size_t height) {
  return load_from_data(pixels, width, height, 1);
}

// A bare pointer carries no length, so nothing is measured here: the caller must supply width *
// height * depth pixels in the host form. The vector overloads check this first.
Error TextureInput::load_from_data(const void* pixels, std::size_t width, std::size_t height, std::size_t depth) {
  return impl_->load_from_data(pixels, width, height, depth);
}

Error TextureInput::load_from_device(const void*, std::size_t, std::size_t, std::size_t) { return not_supported(); }

Error TextureInput::load_from_data(const std::vector<float>& pixels, std::size_t width, std::size_t height) {
  // The list is measured in bytes and its floats are passed on without conversion. A 2x2
  // rgba_float texture needs 64 bytes, which is 16 floats.
  if (Error e = check_length(pixels.size() * sizeof(float), width, height, 1, impl_->get_pixel_format())) return e;
  return impl_->load_from_data(pixels.data(), width, height, 1);
}

Error TextureInput::load_from_data(const std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t height) {
  return load_from_data(pixels, width, height, 1);
}

Error TextureInput::load_from_data(const std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t height,
                                   std::size_t depth) {
  if (Error e = check_length(pixels.size(), width, height, depth, impl_->get_pixel_format())) return e;
  return impl_->load_from_data(pixels.data(), width, height, depth);
}

// The caller names the type, so type_of is not asked; a single row can be requested as a 2-D
// texture this way.
Error TextureInput::load_texture(const void* pixels, std::size_t width, std::size_t height, std::size_t depth,
                                 TextureDesc::Type type) {
  return impl_->load_from_data(pixels, width, height, depth, type);
}

// Uses the format passed in, not that of a TextureInput, and leaves any current texture alone.
Error TextureInput::load_image_bits(const std::vector<std::uint8_t>& bytes, TextureDesc::PixelFormat pixel_format,
                                    std::vector<std::uint8_t>& pixels, std::size_t& width, std::size_t& height,
                                    std::size_t& channels) {
  return impl::TextureInput::decode_pixels(bytes, pixel_format, pixels, width, height, channels);
}

}  // namespace korvanta
