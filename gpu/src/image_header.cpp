/*
 * Finds an encoded image's format from its leading bytes and reads the size its header declares,
 * without decoding a pixel. read_image_header matches signatures and hands the bytes to the reader
 * for that format; the reader picks out width, height and sample size, and sized turns them into
 * an ImageHeader. A reader that runs out of bytes before finding a size returns the format alone,
 * which leaves the size fields 0. Nothing is kept between calls. Bounds are checked by the
 * dispatcher and the readers, not by the integer helpers.
 */
#include "image_header.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace korvanta::impl {

namespace {

using Bytes = std::span<const std::uint8_t>;

// False when the bytes end before the prefix does, so a match also shows that those bytes can be
// read.
bool starts_with(Bytes bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

// These four helpers check no bounds: the caller must know that the bytes exist. Bytes 01 02 give
// 0x0102 = 258 here and 0x0201 = 513 in le16.
std::uint32_t be16(Bytes b, std::size_t at) { return std::uint32_t{b[at]} << 8 | b[at + 1]; }
std::uint32_t be32(Bytes b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
std::uint32_t le16(Bytes b, std::size_t at) { return std::uint32_t{b[at + 1]} << 8 | b[at]; }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at + 2) << 16 | le16(b, at); }

ImageHeader sized(ImageFormat format, std::uint64_t width, std::uint64_t height, std::uint64_t channels,
                  std::uint64_t sample_bytes) {
  // A sample size of 0 counts as 1, and the product is raised to 4: one 16-bit channel gives 4
  // rather than 2, four of them give 8.
  return {format, width, height, std::max<std::uint64_t>(channels * std::max<std::uint64_t>(sample_bytes, 1), 4)};
}

ImageHeader read_png(Bytes b) {
  // Signature, then the first chunk, which must be IHDR: width, height, bit depth, colour type.
  if (b.size() < 26 || !starts_with(b, "IHDR", 12)) return {ImageFormat::png};
  // The colour type is not used. Four channels, the most PNG has, are assumed, so 16-bit grey
  // counts 8 bytes just as 16-bit RGBA does.
  const std::uint32_t depth = b[24];
  return sized(ImageFormat::png, be32(b, 16), be32(b, 20), 4, depth > 8 ? 2 : 1);
}

ImageHeader read_jpeg(Bytes b) {
  // Marker segments up to the first start of frame (SOF0 to SOF15 but DHT, JPG and DAC).
  std::size_t at = 2;
  // Four bytes hold a marker and its length. Each pass moves forward by at least one byte, so the
  // loop ends on any input.
  while (at + 4 <= b.size()) {
    if (b[at] != 0xff) return {ImageFormat::jpeg};
    const std::uint8_t marker = b[at + 1];
    // A fill byte: only one step is taken, because the second 0xff may itself begin the marker.
    if (marker == 0xff) {
      ++at;
      continue;
    }
    // These markers stand alone, with no length field after them to skip by.
    if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    const std::uint32_t length = be16(b, at + 2);
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      // The frame header is needed up to its component count at offset 9. Height comes before
      // width in it.
      if (at + 10 > b.size()) return {ImageFormat::jpeg};
      const std::uint32_t precision = b[at + 4];
      return sized(ImageFormat::jpeg, be16(b, at + 7), be16(b, at + 5), std::max<std::uint32_t>(b[at + 9], 3),
                   precision > 8 ? 2 : 1);
    }
    // The length counts its own two bytes, so 67 moves on by 69 and anything below 2 is malformed.
    if (length < 2) return {ImageFormat::jpeg};
    at += 2 + length;
  }
  return {ImageFormat::jpeg};
}

ImageHeader read_tiff(Bytes b) {
  const bool little = b[0] == 'I';
  const auto u16 = [&](std::size_t at) { return little ? le16(b, at) : be16(b, at); };
  const auto u32 = [&](std::size_t at) { return little ? le32(b, at) : be32(b, at); };
  // The offset of the first directory; any later ones are not visited.
  const std::uint32_t ifd = u32(4);
  // Comparing before subtracting keeps the unsigned difference from wrapping. The two bytes are
  // the entry count read next.
  if (ifd > b.size() || b.size() - ifd < 2) return {ImageFormat::tiff};
  const std::uint32_t count = u16(ifd);
  // samples and bits start at the TIFF defaults, which apply when their tags are absent.
  std::uint64_t width = 0, height = 0, tile_width = 0, tile_height = 0, samples = 1, bits = 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + std::size_t{12} * i;
    // A directory that is cut short keeps the values read so far.
    if (entry + 12 > b.size()) break;
    const std::uint32_t tag = u16(entry), type = u16(entry + 2);
    // SHORT values sit in the first half of the value field, LONG ones fill it; a list of
    // bits per sample (one per channel) lies elsewhere, so its largest size is assumed.
    const std::uint64_t value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
    const std::uint64_t values = u32(entry + 4);
    switch (tag) {
      case 256: width = value; break;
      case 257: height = value; break;
      // An RGB picture with 8 bits per channel lists three values, so 64 bits are assumed and a
      // pixel counts 4 x 8 = 32 bytes.
      case 258: bits = values == 1 ? value : 64; break;
      case 277: samples = value; break;
      case 322: tile_width = value; break;
      case 323: tile_height = value; break;
      default: break;
    }
  }
  // A tile larger than the picture is decoded whole as well.
  return sized(ImageFormat::tiff, std::max(width, tile_width), std::max(height, tile_height), std::max<std::uint64_t>(samples, 4),
               (bits + 7) / 8);
}

ImageHeader read_bmp(Bytes b) {
  if (b.size() < 26) return {ImageFormat::bmp};
  // The 12-byte header is the old core form, with 16-bit unsigned sizes; other headers are read as
  // signed 32-bit sizes.
  if (le32(b, 14) == 12) return sized(ImageFormat::bmp, le16(b, 18), le16(b, 20), 4, 1);
  // Heights are negative for rows stored top down.
  const auto magnitude = [](std::uint32_t v) {
    // Widened to 64 bits first, so that even the lowest 32-bit value can be negated. 0xffffff9c is
    // -100 and gives 100.
    const auto s = static_cast<std::int64_t>(static_cast<std::int32_t>(v));
    return static_cast<std::uint64_t>(s < 0 ? -s : s);
  };
  return sized(ImageFormat::bmp, magnitude(le32(b, 18)), magnitude(le32(b, 22)), 4, 1);
}

ImageHeader read_webp(Bytes b) {
  if (starts_with(b, "VP8 ", 12) && b.size() >= 30)
    return sized(ImageFormat::webp, le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff, 4, 1);
  if (starts_with(b, "VP8L", 12) && b.size() >= 25) {
    // Two 14-bit fields side by side, each holding the size less one: a stored 1919 means 1920.
    const std::uint32_t bits = le32(b, 21);
    return sized(ImageFormat::webp, (bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1, 4, 1);
  }
  if (starts_with(b, "VP8X", 12) && b.size() >= 30) {
    // The canvas size, as two 24-bit values that are also stored less one.
    const auto u24 = [&](std::size_t at) { return std::uint64_t{b[at]} | std::uint64_t{b[at + 1]} << 8 | std::uint64_t{b[at + 2]} << 16; };
    return sized(ImageFormat::webp, u24(24) + 1, u24(27) + 1, 4, 1);
  }
  return {ImageFormat::webp};
}

/// The next decimal field of a portable-anymap header, skipping white space and comments; false
/// when there is none.
bool next_number(Bytes b, std::size_t& at, std::uint64_t& value) {
  while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
    // A comment is skipped up to its line end, which the next pass takes as white space.
    if (b[at] == '#')
      while (at < b.size() && b[at] != '\n' && b[at] != '\r') ++at;
    else
      ++at;
  }
  if (at >= b.size() || !std::isdigit(b[at])) return false;
  value = 0;
  for (; at < b.size() && std::isdigit(b[at]); ++at) {
    // Tested before each multiplication, so the 64-bit value cannot overflow: it ends at 10 x 2^40
    // + 9 at most.
    if (value > (std::uint64_t{1} << 40)) return false;
    value = value * 10 + (b[at] - '0');
  }
  return true;
}

ImageHeader read_pnm(Bytes b) {
  const char kind = static_cast<char>(b[1]);
  std::size_t at = 2;
  std::uint64_t width = 0, height = 0, maximum = 1;
  if (kind == '7') {
    // PAM: "NAME value" lines up to ENDHDR.
    std::uint64_t depth = 1;
    // Keeps the search for names from running through the pixel data of a large file.
    const std::string_view text(reinterpret_cast<const char*>(b.data()), std::min<std::size_t>(b.size(), 4096));
    for (const auto& [name, field] : {std::pair<std::string_view, std::uint64_t*>{"WIDTH", &width}, {"HEIGHT", &height},
                                       {"DEPTH", &depth}, {"MAXVAL", &maximum}}) {
      // The search starts from the beginning for each name, so the lines may come in any order.
      std::size_t found = text.find(name);
      if (found == std::string_view::npos) return {ImageFormat::pnm};
      at = found + name.size();
      if (!next_number(b, at, *field)) return {ImageFormat::pnm};
    }
    return sized(ImageFormat::pnm, width, height, std::max<std::uint64_t>(depth, 4), maximum > 255 ? 2 : 1);
  }
  if (!next_number(b, at, width) || !next_number(b, at, height)) return {ImageFormat::pnm};
  // Kinds 1 and 4 are bitmaps without a maximum value and keep the initial 1. "P5 640 480 65535"
  // gives 4 x 2 = 8 bytes per pixel.
  if (kind != '1' && kind != '4' && !next_number(b, at, maximum)) return {ImageFormat::pnm};
  return sized(ImageFormat::pnm, width, height, 4, maximum > 255 ? 2 : 1);
}

}  // namespace

ImageHeader read_image_header(std::span<const std::uint8_t> b) {
  if (starts_with(b, "\x89PNG\r\n\x1a\n")) return read_png(b);
  if (starts_with(b, "\xff\xd8\xff")) return read_jpeg(b);
  // read_tiff reads the directory offset in bytes 4 to 7 without a check of its own and relies on
  // this size test.
  if ((starts_with(b, "II*\0") || starts_with(b, "MM\0*")) && b.size() >= 8) return read_tiff(b);
  if (starts_with(b, "BM")) return read_bmp(b);
  if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return read_webp(b);
  if (b.size() >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7' && std::isspace(b[2])) return read_pnm(b);
  // Known to the image library, decoded there only through a temporary file, or of no use here.
  for (const std::string_view signature :
       {std::string_view("\x76\x2f\x31\x01", 4), std::string_view("#?RADIANCE"), std::string_view("#?RGBE"), std::string_view("PF"),
        std::string_view("Pf"), std::string_view("\x59\xa6\x6a\x95"), std::string_view("\x00\x00\x00\x0cjP  ", 8),
        std::string_view("\xff\x4f\xff\x51"), std::string_view("II+\0", 4), std::string_view("MM\0+", 4), std::string_view("GIF8")}) {
    if (starts_with(b, signature)) return {ImageFormat::refused};
  }
  // The DICOM mark follows a preamble of 128 bytes.
  if (starts_with(b, "DICM", 128)) return {ImageFormat::refused};
  return {};
}

}  // namespace korvanta::impl
