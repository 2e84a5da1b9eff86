#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace korvanta::test {

inline void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

/// Appends a PNG chunk of `type` with its length and checksum.
inline void put_png_chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    put_be32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put_be32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

/// The signature and a header chunk of the size, depth and colour type.
inline std::vector<std::uint8_t> png_start(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour_type) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(header, width);
    put_be32(header, height);
    header.insert(header.end(), {depth, colour_type, 0, 0, 0});
    put_png_chunk(png, "IHDR", header);
    return png;
}

/// A 57-byte PNG (RGBA): signature, a header declaring the size, an empty IDAT and IEND. Nothing
/// but the header's claim makes it large.
inline std::vector<std::uint8_t> header_only_png(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8) {
    std::vector<std::uint8_t> png = png_start(width, height, depth, 6);
    put_png_chunk(png, "IDAT", {});
    put_png_chunk(png, "IEND", {});
    return png;
}

}  // namespace korvanta::test
