// Frame fields in file names: filled in without handing the user's path to printf.

#include <gtest/gtest.h>

#include "frames.h"

namespace korvanta::render {
namespace {

// Checks how a file name pattern is parsed and filled with a frame number, and how a frame range
// is read from text.
TEST(FramePattern, FillsTheFrameField) {
    struct Case {
        const char* pattern;
        int frame;
        const char* path;
    };
    // The width is a minimum, so %02d still writes all four digits of 1234. A doubled percent sign
    // becomes a single one in the finished path.
    const Case cases[] = {
        {"shot.%04d.exr", 7, "shot.0007.exr"},
        {"shot.%d.exr", 12, "shot.12.exr"},
        {"shot.%02d.exr", 1234, "shot.1234.exr"},
        {"100%%/shot.%03d.dpx", 5, "100%/shot.005.dpx"},
        {"shot.%04d.exr", -5, "shot.-005.exr"},  // as printf pads a negative number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto p = parse_pattern(c.pattern);
        ASSERT_TRUE(p);
        EXPECT_EQ(frame_path(*p, c.frame), c.path);
    }
    // A name without a frame field is no error: the result is empty, and unescape then turns %%
    // into %.
    EXPECT_FALSE(parse_pattern("plain 100%%.exr"));
    EXPECT_EQ(unescape("plain 100%%.exr"), "plain 100%.exr");
}

TEST(FramePattern, RefusesOtherPercentSequences) {
    for (const char* bad : {"shot.%s.exr", "shot.%n", "shot.%04d.%04d.exr", "shot.%", "shot.%x.exr", "%0999d"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_pattern(bad), std::invalid_argument);
    }
}

TEST(FrameRange, ParsesFirstAndLast) {
    EXPECT_EQ(parse_range("1-3").first, 1);
    EXPECT_EQ(parse_range("1-3").last, 3);
    EXPECT_EQ(parse_range("1001").last, 1001);
    // The dash is sign and separator at once: "-5--1" splits at the second dash, giving -5 and -1.
    EXPECT_EQ(parse_range("-5--1").first, -5);
    EXPECT_EQ(parse_range("-5--1").last, -1);
    for (const char* bad : {"3-1", "a-b", "1-", "", "1-3x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_range(bad), std::invalid_argument);
    }
}

}  // namespace
}  // namespace korvanta::render
