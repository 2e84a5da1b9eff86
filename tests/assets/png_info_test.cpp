#include "korvanta/assets/png_info.h"

#include "embedded_assets.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sample() {
    const auto tile = embedded::tiles_dust().front();
    return Bytes(tile.begin(), tile.end());
}

std::uint32_t chunk_length(const Bytes& png, std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
           png[at + 3];
}

std::string_view chunk_type(const Bytes& png, std::size_t at) {
    return {reinterpret_cast<const char*>(&png[at + 4]), 4};
}

// Rewrites the checksum of the chunk starting at `at` after a mutation.
void reseal(Bytes& png, std::size_t at) {
    const std::uint32_t length = chunk_length(png, at);
    const uLong crc = crc32(0, &png[at + 4], length + 4);
    for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

// The start of the first chunk of that type.
std::size_t find_chunk(const Bytes& png, std::string_view type) {
    std::size_t at = 8;
    while (chunk_type(png, at) != type) at += 12 + chunk_length(png, at);
    return at;
}

// Takes the chunk starting at `at` out of the file.
Bytes cut_chunk(Bytes& png, std::size_t at) {
    const auto begin = png.begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = begin + 12 + chunk_length(png, at);
    Bytes chunk(begin, end);
    png.erase(begin, end);
    return chunk;
}

void remove_chunks(Bytes& png, std::string_view type) {
    for (std::size_t at = 8; at < png.size();) {
        if (chunk_type(png, at) == type)
            cut_chunk(png, at);
        else
            at += 12 + chunk_length(png, at);
    }
}

// Moves the text chunk that follows the header in front of it.
void text_before_header(Bytes& png) {
    const Bytes text = cut_chunk(png, find_chunk(png, "tEXt"));
    png.insert(png.begin() + 8, text.begin(), text.end());
}

constexpr std::size_t ihdr = 8;

TEST(PngInfo, ReadsTheHeaderOfAValidFile) {
    const auto info = read_png_info(sample());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 128u);
    EXPECT_EQ(info->height, 128u);
    EXPECT_EQ(info->bit_depth, 8);
    EXPECT_EQ(info->colour_type, 2);
    EXPECT_EQ(info->interlace, 0);
    EXPECT_EQ(info->chunks.front(), "IHDR");
    EXPECT_EQ(info->chunks.back(), "IEND");
    EXPECT_EQ(rgba_channels(*info), 4u);
}

TEST(PngInfo, RefusesMalformedFiles) {
    const struct {
        const char* what;
        std::function<void(Bytes&)> mutate;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"bad signature", [](Bytes& b) { b[1] = 'Q'; }},
        {"truncated", [](Bytes& b) { b.resize(b.size() - 5); }},
        {"no end chunk", [](Bytes& b) { b.resize(b.size() - 12); }},
        {"bytes after the end chunk", [](Bytes& b) { b.push_back(0); }},
        {"damaged checksum", [](Bytes& b) { b[b.size() - 20] ^= 0xFF; }},
        {"zero width", [](Bytes& b) { b[ihdr + 8] = b[ihdr + 9] = b[ihdr + 10] = b[ihdr + 11] = 0, reseal(b, ihdr); }},
        {"depth 3", [](Bytes& b) { b[ihdr + 16] = 3, reseal(b, ihdr); }},
        {"colour type 5", [](Bytes& b) { b[ihdr + 17] = 5, reseal(b, ihdr); }},
        {"unknown interlace", [](Bytes& b) { b[ihdr + 20] = 2, reseal(b, ihdr); }},
        {"chunk longer than the file", [](Bytes& b) { b[ihdr] = 0x7F; }},
        {"header not first", text_before_header},
        {"no image data", [](Bytes& b) { remove_chunks(b, "IDAT"); }},
        {"palette image without a palette", [](Bytes& b) { b[ihdr + 17] = 3, reseal(b, ihdr); }},
    };
    for (const auto& c : cases) {
        Bytes png = sample();
        c.mutate(png);
        EXPECT_FALSE(read_png_info(png)) << c.what;
    }
}

TEST(PngInfo, GreyWithAlphaHasNoRgbaConversion) {
    Bytes png = sample();
    png[ihdr + 17] = 4;
    reseal(png, ihdr);
    const auto info = read_png_info(png);
    ASSERT_TRUE(info);
    EXPECT_EQ(rgba_channels(*info), 0u);
}

}  // namespace
}  // namespace korvanta
