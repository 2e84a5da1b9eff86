#pragma once
// What an encoded image's header declares, read before the image library allocates anything.

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvanta::impl {

/// The formats handed to the image library: those it decodes from memory. The others it knows
/// (OpenEXR, Radiance HDR, PFM, Sun raster, JPEG 2000, DICOM, ...) it decodes only through a
/// temporary file in the system's temp folder, which is left behind on some error paths.
enum class ImageFormat { unknown, refused, png, jpeg, tiff, bmp, webp, pnm };

struct ImageHeader {
  ImageFormat format = ImageFormat::unknown;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  /// The largest number of bytes one decoded pixel can take (channels x bytes per sample), at least
  /// the four 8-bit channels of the conversion that follows. 0 when the header was not read.
  std::uint64_t pixel_bytes = 0;
};

/// The format by its signature and, for the handed formats, the header's size. A header that is
/// cut short or malformed leaves the size 0: the image library refuses such bytes itself.
ImageHeader read_image_header(std::span<const std::uint8_t> bytes);

}  // namespace korvanta::impl
