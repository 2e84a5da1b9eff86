#include "korvanta/common/hash.h"

#include <gtest/gtest.h>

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
        {"caf\xc3\xa9", 0x48e8823acfa40d89ull},  // bytes above 0x7f are hashed unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(fnv1a64(c.text), c.hash) << c.text;
    static_assert(fnv1a64("abc") == 16654208175385433931ull, "usable at compile time");
}

}  // namespace
}  // namespace korvanta
