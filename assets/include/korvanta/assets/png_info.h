#pragma once

/// What the header of an encoded PNG file says, read without decoding the image.
/// The compiled-in pictures stay encoded until a texture is made from one; their sizes
/// are learned from here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvanta {

/// One complete encoded PNG file, from its signature to its end chunk. The compiled-in
/// pictures are views into the library's read-only data, valid while the library is loaded.
using EncodedImage = std::span<const std::uint8_t>;

struct PngInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    std::uint8_t interlace = 0;    // 0 none, 1 Adam7
    /// Chunk types in file order, IHDR first and IEND last.
    std::vector<std::string> chunks;
};

/// The header of a complete, well-formed PNG file: the signature, then chunks whose lengths
/// fit the bytes and whose checksums match, IHDR first with a valid size, depth and colour
/// type, and IEND last with nothing after it. Anything else gives no value.
std::optional<PngInfo> read_png_info(EncodedImage bytes);

/// The channel count the image loader reports for such a file after its conversion to RGBA:
/// 4, or 0 for grey with alpha, which it refuses (two channels).
std::uint32_t rgba_channels(const PngInfo& info) noexcept;

}  // namespace korvanta
