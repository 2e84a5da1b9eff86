#include "korvanta/common/hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace korvanta {
namespace {

TEST(Fnv1a64Test, KnownValues) {
    struct Case {
        std::string_view text;
        std::uint64_t hash;
    };
    // Reference values of 64-bit FNV-1a.
    constexpr Case cases[] = {
        {"", 14695981039346656037ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"abc", 16654208175385433931ull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const Case& c : cases) EXPECT_EQ(fnv1a64(c.text), c.hash) << c.text;
}

TEST(Fnv1a64Test, BytesAndTextAgreeAndNonAsciiBytesAreUnsigned) {
    constexpr std::string_view text = "caf\xc3\xa9";
    const std::array<std::byte, 5> bytes{std::byte{'c'}, std::byte{'a'}, std::byte{'f'}, std::byte{0xc3},
                                         std::byte{0xa9}};
    EXPECT_EQ(fnv1a64(text), fnv1a64(std::span<const std::byte>(bytes)));
    static_assert(fnv1a64("abc") == 16654208175385433931ull, "usable at compile time");
}

TEST(Fnv1a64Test, IntegerIsHashedOverItsLittleEndianBytes) {
    const std::uint64_t value = 0x0102030405060708ull;
    const std::array<std::byte, 8> bytes{std::byte{8}, std::byte{7}, std::byte{6}, std::byte{5},
                                         std::byte{4}, std::byte{3}, std::byte{2}, std::byte{1}};
    EXPECT_EQ(fnv1a64_u64(value), fnv1a64(std::span<const std::byte>(bytes)));
    EXPECT_NE(fnv1a64_u64(0), fnv1a64(""));
}

}  // namespace
}  // namespace korvanta
