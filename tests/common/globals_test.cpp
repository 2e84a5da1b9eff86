#include "korvanta/common/globals.h"

#include "korvanta/common/math.h"
#include "korvanta/common/platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvanta {
namespace {

TEST(FlagsTest, ValuesBeforeLoadAndAfterSetting) {
    EXPECT_TRUE(get_camera_input_enabled());
    EXPECT_FALSE(get_extended_input_spaces());
    EXPECT_EQ(get_stream_transform_mode(), 0);
    EXPECT_EQ(get_overlay_option_a(), 0);
    EXPECT_EQ(get_overlay_option_b(), 0);

    set_camera_input_enabled(false);
    set_extended_input_spaces(true);
    set_stream_transform_mode(1);
    set_overlay_option_a(1000);
    set_overlay_option_b(999);
    EXPECT_FALSE(get_camera_input_enabled());
    EXPECT_TRUE(get_extended_input_spaces());
    EXPECT_EQ(get_stream_transform_mode(), 1);
    EXPECT_EQ(get_overlay_option_a(), 1000);
    EXPECT_EQ(get_overlay_option_b(), 999);

    set_camera_input_enabled(true);
    set_extended_input_spaces(false);
    set_stream_transform_mode(0);
    set_overlay_option_a(0);
    set_overlay_option_b(0);
}

TEST(SharedTablesTest, DefaultFilmProfile) { EXPECT_EQ(default_film_profile_id, "kodak-vision3-250d"); }

TEST(SharedTablesTest, FalseColorsPaletteInZoneOrder) {
    const std::vector<float> expected{
        0.28f, 0.16f, 0.31f, 0.16f, 0.36f, 0.53f, 0.22f, 0.48f, 0.61f, 0.30f, 0.59f, 0.65f,
        0.42f, 0.60f, 0.63f, 0.51f, 0.55f, 0.48f, 0.48f, 0.70f, 0.35f, 0.59f, 0.64f, 0.59f,
        0.84f, 0.53f, 0.50f, 0.87f, 0.66f, 0.64f, 0.85f, 0.86f, 0.78f, 0.95f, 0.93f, 0.52f,
        1.00f, 0.97f, 0.33f, 0.95f, 0.65f, 0.23f, 0.93f, 0.27f, 0.18f, 0.80f, 0.10f, 0.05f,
    };
    EXPECT_EQ(make_false_colors_palette(), expected);
    ASSERT_EQ(false_colors_palette().size(), 16u);
    EXPECT_EQ(false_colors_palette()[15].z.get(), 0.05f);
}

TEST(ProfileKeyTest, ReadsExactly32Bytes) {
    const testing::TempFolder folder;
    const std::string key_text(32, '\x5a');
    const std::string path = folder.write("profile.key", key_text);
    const auto key = read_profile_cipher_key(path);
    ASSERT_TRUE(key.has_value()) << key.error().message();
    EXPECT_EQ(*key, std::vector<std::uint8_t>(32, 0x5a));
}

TEST(ProfileKeyTest, UnreadableOrMisSizedFilesFail) {
    const testing::TempFolder folder;
    const std::string missing = folder.path("missing.key");
    struct Case {
        std::string path;
        ErrorCode code;
        std::string text;
    };
    const Case cases[] = {
        {missing, ErrorCode::not_found, "Korvanta error: file " + missing + " could not be opened or found"},
        {folder.write("short.key", std::string(31, 'k')), ErrorCode::storage_error,
         "Korvanta error: profile key " + folder.path("short.key") + " must hold 32 bytes"},
        {folder.write("long.key", std::string(33, 'k')), ErrorCode::storage_error,
         "Korvanta error: profile key " + folder.path("long.key") + " must hold 32 bytes"},
        {folder.write("empty.key", ""), ErrorCode::storage_error,
         "Korvanta error: profile key " + folder.path("empty.key") + " must hold 32 bytes"},
    };
    for (const Case& c : cases) {
        const auto key = read_profile_cipher_key(c.path);
        ASSERT_FALSE(key.has_value()) << c.path;
        EXPECT_EQ(key.error().code, make_error_code(c.code)) << c.path;
        EXPECT_EQ(key.error().text, c.text);
        EXPECT_EQ(key.error().text.find("kkkk"), std::string::npos);
    }
}

TEST(ProfileKeyTest, ProcessKeyComesFromTheBundleOnce) {
    const std::string path = profile_cipher_key_path();
    EXPECT_EQ(path, get_bundle_path() + "/Contents/Resources/profile.key");
    const auto& key = profile_cipher_key_copy();
    EXPECT_EQ(&key, &profile_cipher_key_copy());
    if (std::filesystem::exists(path)) GTEST_SKIP() << "a product key is installed at " << path;
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().code, make_error_code(ErrorCode::not_found));
}

}  // namespace
}  // namespace korvanta
