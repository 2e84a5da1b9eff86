/*
 * Checks the framing of a PNG held in memory and extracts its header fields without decompressing
 * any pixels. One forward walk visits the chunks, verifying each one's bounds and CRC before
 * recording its name; the first must be a valid IHDR. A result comes back only once IEND is
 * reached and the recorded names pass the final checks, so a failure at any step yields nullopt,
 * not partial info.
 */
#include "korvanta/assets/png_info.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace korvanta {
namespace {

constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t big_endian(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Bit depths the PNG standard allows for each colour type; for example, a palette image (3) may
// not use 16.
bool valid_depth(std::uint8_t colour_type, std::uint8_t depth) noexcept {
    switch (colour_type) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

}  // namespace

std::optional<PngInfo> read_png_info(EncodedImage bytes) {
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin()))
        return std::nullopt;
    PngInfo info;
    std::size_t at = signature.size();
    while (at < bytes.size()) {
        if (bytes.size() - at < 12) return std::nullopt;
        const std::uint32_t length = big_endian(&bytes[at]);
        // The 12 bytes are length, type and CRC. The check above keeps this subtraction from
        // wrapping, and this one keeps the CRC read in bounds.
        if (length > bytes.size() - at - 12) return std::nullopt;
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = type + 4;
        // The CRC covers type and data but not the length field, hence length + 4.
        const uLong crc = crc32(0, type, static_cast<uInt>(length + 4));
        if (crc != big_endian(data + length)) return std::nullopt;
        std::string name(reinterpret_cast<const char*>(type), 4);
        if (info.chunks.empty()) {
            if (name != "IHDR" || length != 13) return std::nullopt;
            info.width = big_endian(data);
            info.height = big_endian(data + 4);
            info.bit_depth = data[8];
            info.colour_type = data[9];
            info.interlace = data[12];
            if (info.width == 0 || info.height == 0 || info.width > 0x7FFFFFFFu || info.height > 0x7FFFFFFFu ||
                !valid_depth(info.colour_type, info.bit_depth) || data[10] != 0 || data[11] != 0 || info.interlace > 1)
                return std::nullopt;
        }
        info.chunks.push_back(std::move(name));
        // An IHDR of 13 data bytes moves the offset from 8 to 33.
        at += 12 + length;
        if (info.chunks.back() == "IEND") {
            // The decoder needs image data, and a palette before it for a palette image.
            const auto idat = std::find(info.chunks.begin(), info.chunks.end(), "IDAT");
            // Searching only up to the first IDAT rejects a palette that comes after it.
            const bool palette_ok =
                info.colour_type != 3 || std::find(info.chunks.begin(), idat, "PLTE") != idat;
            if (at != bytes.size() || idat == info.chunks.end() || !palette_ok) return std::nullopt;
            return info;
        }
    }
    // Reached when the bytes end without an IEND, as with a bare signature.
    return std::nullopt;
}

std::uint32_t rgba_channels(const PngInfo& info) noexcept {
    return info.colour_type == 4 ? 0 : 4;
}

}  // namespace korvanta
