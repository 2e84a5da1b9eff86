/*
 * Builds colour lookup tables as textures behind the common CLut interface. A table is either
 * loaded from caller data, unrolled from a Hald image into a cube, or filled on the GPU by an
 * identity kernel. The loaded kinds let TextureInput hold the texture and work out the table size
 * after a successful load; the owned kinds allocate texture_ in their constructor and, for
 * identities, run the kernel there as well. The size reported by get_lut_size is in points per
 * axis, so for square images it differs from the texture width.
 */
#include <korvanta/gpu/clut.h>

#include <cmath>
#include <stdexcept>

#include <korvanta/common/math.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/lut.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

// The identity kernels' value is position x scale + offset.
math::float2 identity_range() { return math::float2{1.0f, 0.0f}; }

TextureDesc lut_desc(std::size_t width, std::size_t height, std::size_t depth, TextureDesc::PixelFormat format,
                     TextureDesc::Type type) {
  return TextureDesc{.width = width, .height = height, .depth = depth, .pixel_format = format, .type = type};
}

}  // namespace

// Goes through the virtual get_texture, so it serves every kind of table; a table without a
// texture reports 0 channels.
std::size_t CLut::get_channels() const {
  const std::shared_ptr<TextureHolder>& texture = get_texture();
  return texture ? texture->get_channels() : 0;
}

const std::shared_ptr<TextureHolder>& OwnedCLut::get_texture() { return texture_; }
const std::shared_ptr<TextureHolder>& OwnedCLut::get_texture() const { return texture_; }
std::size_t OwnedCLut::get_lut_size() const { return lut_size_; }
CLut::Type OwnedCLut::get_lut_type() const { return type_; }

// ---- loaded tables ----

LoadedCLut::LoadedCLut(const void* command_queue, Type type)
    : TextureInput(command_queue, TextureDesc::rgba_float), type_(type) {}

// The texture belongs to the TextureInput base. These overrides forward to it so that code holding
// only a CLut sees the texture that was loaded.
const std::shared_ptr<TextureHolder>& LoadedCLut::get_texture() { return TextureInput::get_texture(); }
const std::shared_ptr<TextureHolder>& LoadedCLut::get_texture() const { return TextureInput::get_texture(); }
std::size_t LoadedCLut::get_lut_size() const { return lut_size_; }
CLut::Type LoadedCLut::get_lut_type() const { return type_; }

CLutSquareInput::CLutSquareInput(const void* command_queue) : LoadedCLut(command_queue, type_2d) {}

// Derives the table size from the texture a load has just produced and passes the load's result
// through. An Error converts to true on failure, and then the earlier lut_size_ stays as it was.
Error CLutSquareInput::sized(Error result) {
  if (result) return result;
  const std::shared_ptr<TextureHolder>& texture = TextureInput::get_texture();
  if (!texture) {
    lut_size_ = 0;
    return result;
  }
  // A square table of t x t tiles is t*t*t pixels wide and has t*t points per axis. A width of 512
  // gives side 8 and a size of 64. Rounding is needed because the float cube root may land just
  // beside the whole number, and truncation could then lose one.
  const auto side = static_cast<std::int32_t>(std::lround(std::cbrt(static_cast<float>(texture->get_width()))));
  lut_size_ = static_cast<std::size_t>(side * side);
  return result;
}

// Each load overload hands the base result to sized. An overload that skipped this step would
// leave get_lut_size describing the previous table.
Error CLutSquareInput::load_from_image(const void* bytes, std::size_t count) {
  return sized(TextureInput::load_from_image(bytes, count));
}

Error CLutSquareInput::load_from_image(const std::vector<std::uint8_t>& bytes) {
  return sized(TextureInput::load_from_image(bytes));
}

Error CLutSquareInput::load_from_data(const void* pixels, std::size_t width, std::size_t height, std::size_t depth) {
  return sized(TextureInput::load_from_data(pixels, width, height, depth));
}

Error CLutSquareInput::load_from_data(const std::vector<float>& pixels, std::size_t width, std::size_t height) {
  return sized(TextureInput::load_from_data(pixels, width, height));
}

Error CLutSquareInput::load_from_data(const std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t height,
                                      std::size_t depth) {
  return sized(TextureInput::load_from_data(pixels, width, height, depth));
}

CLutCubeInput::CLutCubeInput(const void* command_queue) : LoadedCLut(command_queue, type_3d) {}

// Takes size*size*size points of four floats each. The pointer carries no length, so the caller
// vouches for the extent; the vector overload checks it first.
Error CLutCubeInput::load_from_data(const float* points, std::size_t size) {
  if (!points || size == 0) {
    return Error(ErrorCode::buffer_error, format_error_message("Cube table of size %zu has no points", size));
  }
  // Forced to 3-D: by its extent alone a one-point table would become a 1-D texture.
  if (Error e = load_texture(points, size, size, size, TextureDesc::type_3d)) return e;
  // Set only after the upload succeeded, so a failed load does not change the reported size.
  lut_size_ = size;
  return Error(ErrorCode::ok, "");
}

Error CLutCubeInput::load_from_data(const std::vector<float>& points, std::size_t size) {
  // Dividing step by step instead of computing size cubed keeps a huge size from overflowing the
  // test. For size 33 the list needs 35937 points, or 143748 floats, and the quotient is then
  // exactly 33. Size 0 skips the division and is rejected by the pointer overload.
  if (size > 0 && points.size() / 4 / size / size < size) {
    return Error(ErrorCode::buffer_error,
                 format_error_message("Cube table of size %zu needs %zu points, the list holds %zu", size,
                                      size * size * size, points.size() / 4));
  }
  return load_from_data(points.data(), size);
}

// ---- CLutHaldTo3DTransform ----

CLutHaldTo3DTransform::CLutHaldTo3DTransform(const void* command_queue, const CLut& source)
    : OwnedCLut(source.get_lut_size(), type_3d) {
  // A constructor can't return an Error, so each failure here is thrown as a runtime_error.
  const std::shared_ptr<TextureHolder>& image = source.get_texture();
  if (!image) throw std::runtime_error("Hald table has no texture");
  std::vector<float> pixels;
  if (Error e = image->get_bytes(pixels)) throw std::runtime_error(e.message());
  // Only float texels reach the host as four floats per pixel.
  const TextureDesc::PixelFormat format = image->get_pixel_format();
  if (format != TextureDesc::rgba_float && format != TextureDesc::rgba_half) {
    throw std::runtime_error(format_string("Hald table of pixel format %i is not supported", static_cast<int>(format)));
  }
  const std::size_t n = lut_size_;
  // Make receives a bare pointer, so the pixel count must be proved first. The image's pixels are
  // taken as one linear run and reread as n layers of n x n: a 512x512 image holds 262144 pixels,
  // exactly a cube of size 64. Surplus pixels are ignored.
  if (n == 0 || pixels.size() / 4 / n / n < n) {
    throw std::runtime_error(format_string("Hald image of %zux%zu pixels does not hold a table of size %zu",
                                           image->get_width(), image->get_height(), n));
  }
  texture_ = TextureHolder::Make(command_queue, lut_desc(n, n, n, TextureDesc::rgba_float, TextureDesc::type_3d),
                                 pixels.data());
}

// ---- identities ----

CLut1DIdentity::CLut1DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, module::names::make_1d_lut, wait_until_completed, library_path),
      OwnedCLut(lut_size, type_3d) {
  // Always a cube: by its extent alone a one-point table would become a 1-D texture.
  texture_ = TextureHolder::Make(get_command_queue(), lut_desc(lut_size, lut_size, lut_size, TextureDesc::rgba_float,
                                                               TextureDesc::type_3d));
  // Runs after texture_ is set, since the kernel writes into it. The dispatch size is the full
  // texture, so each texel is covered.
  execute([this](CommandEncoder& encoder) {
    namespace arg = module::make1DLut;
    encoder.set(texture_, arg::destination);
    encoder.set(identity_range(), arg::range);
    return CommandEncoder::Size::From(texture_);
  });
}

// Smallest t whose square is at least lut_size: 64 gives 8, and 33 gives 6 because 5*5 is only 25.
// The two loops correct the floating-point root in either direction, and 0 yields 0.
std::size_t CLut2DIdentity::tiles_for(std::size_t lut_size) {
  std::size_t t = static_cast<std::size_t>(std::sqrt(static_cast<double>(lut_size)));
  while (t * t > lut_size) --t;
  while (t * t < lut_size) ++t;
  return t;
}

// The base starts with size 0 because the real size is known only after rounding up to a square
// number. A request for 33 gives t = 6, a table size of 36 and a texture of 216x216, so callers
// must read the size back with get_lut_size.
CLut2DIdentity::CLut2DIdentity(const void* command_queue, Options options, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, module::names::make_2d_lut, wait_until_completed, library_path),
      OwnedCLut(0, type_2d) {
  const std::size_t t = tiles_for(options.lut_size);
  lut_size_ = t * t;
  const std::size_t side = t * t * t;
  texture_ = TextureHolder::Make(get_command_queue(),
                                 lut_desc(side, side, 1, options.pixel_format, TextureDesc::type_2d));
  execute([this, t](CommandEncoder& encoder) {
    namespace arg = module::make2DLut;
    encoder.set(texture_, arg::destination);
    encoder.set(identity_range(), arg::range);
    // Sent as a 32-bit integer, not as std::size_t, whose width depends on the platform.
    encoder.set(static_cast<std::int32_t>(t), arg::tiles);
    return CommandEncoder::Size::From(texture_);
  });
}

CLut2DIdentity::CLut2DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : CLut2DIdentity(command_queue, Options{lut_size, TextureDesc::rgba_float}, wait_until_completed, library_path) {}

// Unlike the 2-D identity, this keeps the requested size unchanged, as a cube needs no square
// number of tiles.
CLut3DIdentity::CLut3DIdentity(const void* command_queue, Options options, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, module::names::make_3d_lut, wait_until_completed, library_path),
      OwnedCLut(options.lut_size, type_3d) {
  const std::size_t n = lut_size_;
  texture_ = TextureHolder::Make(get_command_queue(), lut_desc(n, n, n, options.pixel_format, TextureDesc::type_3d));
  execute([this](CommandEncoder& encoder) {
    namespace arg = module::make3DLut;
    encoder.set(texture_, arg::destination);
    encoder.set(identity_range(), arg::range);
    return CommandEncoder::Size::From(texture_);
  });
}

CLut3DIdentity::CLut3DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : CLut3DIdentity(command_queue, Options{lut_size, TextureDesc::rgba_float}, wait_until_completed, library_path) {}

}  // namespace korvanta
