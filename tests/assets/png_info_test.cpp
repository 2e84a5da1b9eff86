#include "korvanta/assets/png_info.h"

#include "embedded_assets.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

namespace korvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sample() {
    const auto tile = embedded::tiles_dust().front();
    return Bytes(tile.begin(), tile.end());
}

// Rewrites the checksum of the chunk starting at `at` after a mutation.
void reseal(Bytes& png, std::size_t at) {
    const std::uint32_t length = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    const uLong crc = crc32(0, &png[at + 4], length + 4);
    for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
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
