/*
 * Builds camera and film profiles from in-memory and on-disk LUT images and checks the GPU tables
 * that result, then the cache that shares such profiles. Data runs from an encoded square image
 * through `load` into a texture that the getters expose, and the cache tests put an enciphered
 * file in front of that path. `load` returns an error object that converts to true on failure, so
 * `EXPECT_FALSE(profile.load(...))` means success. The two kinds differ on bad input: a film
 * profile accepts having no images while a camera profile reports an error, and the cache keeps a
 * broken camera profile but not a broken film one.
 */
#include "korvanta/user/camera_profile.h"
#include "korvanta/user/film_profile.h"
#include "korvanta/user/profile_cache.h"

#include "korvanta/common/hash.h"
#include "korvanta/gpu/texture_holder.h"
#include "kernels/fixture.h"
#include "encoded_images.h"
#include "lut_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <korvanta/cuda_host/configure.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace korvanta {
namespace {

using testing::make_square_lut_png;
using testing::test_key;
using testing::write_lut_file;

// As the colour function of `make_square_lut_png` this gives a table in which each point holds its
// own normalised coordinates.
std::array<float, 3> identity(float r, float g, float b) { return {r, g, b}; }

/// A small LUT image (8 pixels, 4 points per axis) of a grey level, so that images differ.
std::vector<std::uint8_t> small_lut(float grey) {
    return make_square_lut_png(2, [&](float, float, float) { return std::array{grey, grey, grey}; });
}

// Sets just the type and the id; other fields of the space keep their defaults.
StreamSpace space(std::int32_t type, const std::string& id) {
    StreamSpace s;
    s.type = type;
    s.id = id;
    return s;
}

TEST(GpuProfilesTest, FilmProfileFillsItsFourSlots) {
    const void* queue = test::make_queue();
    MlutData data;
    // Five images for four slots, image i with grey 0.1 * i, so that a slot's content tells which
    // image it came from and the fifth must be dropped.
    for (int i = 0; i < 5; ++i) data.payloads.push_back(small_lut(0.1f * i));
    FilmProfile profile(queue, CLut::type_3d, space(0, "rec_709_g22"), 2, false);
    EXPECT_FALSE(profile.load(data));
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_NE(profile.get_lut(i), nullptr) << i;
        EXPECT_EQ(profile.get_lut(i)->get_lut_type(), CLut::type_3d);
        EXPECT_EQ(profile.get_lut(i)->get_lut_size(), 4u);
    }
    // An index past the last slot yields null, so callers can probe without knowing the slot
    // count.
    EXPECT_EQ(profile.get_lut(4), nullptr);
    // The tables hold their own images.
    std::vector<float> texels;
    // Slot 3 must hold image 3, grey 0.3. The 16-bit PNG stores steps of 1/65535, about 0.000015,
    // well inside the tolerance of 0.0001.
    ASSERT_FALSE(profile.get_lut(3)->get_texture()->get_bytes(texels));
    EXPECT_NEAR(texels[0], 0.3f, 1e-4f);

    // No payloads is a success that leaves the slots null, unlike the camera profile below, where
    // it is an error.
    FilmProfile none(queue, CLut::type_3d, space(0, "rec_709_g22"), 2, false);
    EXPECT_FALSE(none.load(MlutData{}));
    EXPECT_EQ(none.get_lut(0), nullptr);
}

TEST(GpuProfilesTest, FilmProfileStopsAtTheFirstBadImage) {
    const void* queue = test::make_queue();
    MlutData data;
    // The second payload is four bytes that form no image. Slot 0 keeps the table made before the
    // failure, and the good third image is not loaded either, so a failed profile can be partly
    // filled.
    data.payloads = {small_lut(0.5f), {1, 2, 3, 4}, small_lut(0.5f)};
    FilmProfile profile(queue, CLut::type_3d, space(0, "rec_709_g22"), 2, false);
    EXPECT_TRUE(profile.load(data));
    EXPECT_NE(profile.get_lut(0), nullptr);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(profile.get_lut(i), nullptr) << i;
}

TEST(GpuProfilesTest, CameraProfileSizesAndFailures) {
    const void* queue = test::make_queue();
    CameraProfile empty(queue, space(30, "camera"), 2, false);
    EXPECT_TRUE(empty.load(ClutData{}));
    EXPECT_EQ(empty.get_clut(), nullptr);

    ClutData data;
    // 8 x 8 tiles give 8^2 = 64 points per axis on a side of 8^3 = 512 pixels; the table's size
    // and the texture's depth must both come out as 64.
    data.payload = make_square_lut_png(8, identity);  // 512 x 512
    CameraProfile profile(queue, space(30, "camera"), 2, false);
    EXPECT_FALSE(profile.load(data));
    ASSERT_NE(profile.get_clut(), nullptr);
    EXPECT_EQ(profile.get_clut()->get_lut_size(), 64u);
    EXPECT_EQ(profile.get_clut()->get_texture()->get_depth(), 64u);
}

// A LUT image is refused from its header unless it is a square table of at most 256 points per
// axis: the width alone set the size, so an 87-byte image 8000 x 1 made a table of 1 GB.
TEST(GpuProfilesTest, ImagesOfNoLutLayoutAreRefusedBeforeTheTable) {
    const void* queue = test::make_queue();
    // `cv::Mat` takes rows before columns, hence height first.
    const auto encoded = [](int width, int height) {
        std::vector<std::uint8_t> png;
        cv::imencode(".png", cv::Mat(height, width, CV_8UC3, cv::Scalar(1, 2, 3)), png);
        return png;
    };
    // A valid side is t^3 pixels for t^2 points. 63 is square but lies between 3^3 = 27 and 4^3 =
    // 64; 4913 is 17^3, a proper layout, but its 17^2 = 289 points exceed the limit, which 16^3 =
    // 4096 with 256 points just meets. The others are not square.
    const std::pair<const char*, std::vector<std::uint8_t>> images[] = {
        {"8000x1", encoded(8000, 1)},
        {"64x8", encoded(64, 8)},
        {"63x63", encoded(63, 63)},
        {"4913x4913 (289 points)", test::header_only_png(4913, 4913)},
        {"13057x5270", test::header_only_png(13057, 5270)},
    };
    for (const auto& [what, image] : images) {
        const auto lut = load_profile_lut(queue, image, CLut::type_3d, space(0, "rec_709_g22"), 2);
        ASSERT_FALSE(lut.has_value()) << what;
        EXPECT_EQ(lut.error().code.value(), 300) << what;
        EXPECT_NE(lut.error().message().find("is no square table of at most 256 points per axis"), std::string::npos)
            << what << ": " << lut.error().message();
    }
}

// A table larger than the device can hold fails the load with an error result.
TEST(GpuProfilesTest, TableTheDeviceCannotHoldFailsTheLoad) {
    const void* queue = test::make_queue();
    ClutData data;
    data.payload = make_square_lut_png(8, identity);
    bool failed = false;
    // Moves the point of failure through the load, from the first allocation on. A limit higher
    // than the load needs lets it succeed, so an error is checked only when there is one, and
    // `failed` makes sure that at least one round had one.
    for (long allocations = 0; allocations < 4; ++allocations) {
        // Starts from the current settings so that only the allocation limit changes.
        cuda_host::Config config = cuda_host::current_config();
        config.fail_allocation_after = allocations;
        cuda_host::configure(config);
        CameraProfile profile(queue, space(30, "camera"), 2, false);
        Error error{ErrorCode::ok, {}};
        // The failure has to arrive as a returned error; an exception escaping `load` fails the
        // test.
        EXPECT_NO_THROW(error = profile.load(data)) << allocations;
        if (error) {
            failed = true;
            EXPECT_EQ(error.code.value(), 400) << allocations;
            EXPECT_EQ(profile.get_clut(), nullptr) << allocations;
        }
    }
    // The setting belongs to the process, not to a profile, so it is set back to -1 before the
    // test ends; otherwise allocations in later tests would fail.
    cuda_host::Config config = cuda_host::current_config();
    config.fail_allocation_after = -1;
    cuda_host::configure(config);
    EXPECT_TRUE(failed);
}

TEST(ProfileCacheTest, KeyIsTheWeightedSum) {
    const StreamSpace s = space(-3, "rec_709_g22");
    // The key uses the pointer's numeric value, so a made-up address will do.
    const void* queue = reinterpret_cast<const void*>(std::uintptr_t{0x1000});
    // Unsigned arithmetic wraps modulo 2^64, so negative parts act as subtraction: besides the two
    // hashes the sum adds -1 + 10 * 4096 - 100000 * 3 = -259041. The casts widen the sign; going
    // through 32 bits unsigned would give another key.
    const std::uint64_t expected = fnv1a64("/a.clut") + fnv1a64("rec_709_g22") + static_cast<std::uint64_t>(-1) +
                                   10u * 0x1000u + 100000u * static_cast<std::uint64_t>(-3);
    EXPECT_EQ(ProfileCache::make_key("/a.clut", s, -1, queue), expected);
}

// GoogleTest builds a new fixture for each test, so no test sees another's cache entries. `folder`
// is declared before `cache` and therefore outlives it.
class ProfileCacheFiles : public ::testing::Test {
protected:
    testing::TempFolder folder;
    ProfileCache cache;
    const StreamSpace camera = space(30, "camera");
};

TEST_F(ProfileCacheFiles, CameraEntriesPerQueueAndSpace) {
    const std::string path = folder.path("c.clut");
    write_lut_file(path, true, {{"nsid", "c"}}, {small_lut(0.5f)});
    const void* first = test::make_queue();
    const void* second = test::make_queue();
    const auto a = cache.get_camera_profile(first, path, "", test_key(), camera, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->get_clut(), nullptr);
    // The same arguments give the same object; each of the next three calls changes one part
    // (queue, space id, space type) and must get another one.
    EXPECT_EQ(cache.get_camera_profile(first, path, "", test_key(), camera, 2), a);
    EXPECT_NE(cache.get_camera_profile(second, path, "", test_key(), camera, 2), a);
    EXPECT_NE(cache.get_camera_profile(first, path, "", test_key(), space(30, "other"), 2), a);
    EXPECT_NE(cache.get_camera_profile(first, path, "", test_key(), space(31, "camera"), 2), a);

    // Clearing drops the cache's references only. Because `a` still holds the old profile, its
    // address cannot be reused, which makes the pointer comparison below reliable.
    cache.clear();
    const auto fresh = cache.get_camera_profile(first, path, "", test_key(), camera, 2);
    EXPECT_NE(fresh, a);
    EXPECT_NE(a->get_clut()->get_texture(), nullptr);  // still usable by whoever holds it

    EXPECT_EQ(cache.get_camera_profile(first, "", "", test_key(), camera, 2), nullptr);
    // A missing file and an unparseable one both give null rather than a profile without a table.
    EXPECT_EQ(cache.get_camera_profile(first, folder.path("missing.clut"), "", test_key(), camera, 2), nullptr);
    EXPECT_EQ(cache.get_camera_profile(first, folder.write("bad.clut", "<garbage"), "", test_key(), camera, 2), nullptr);
}

TEST_F(ProfileCacheFiles, BrokenCameraImageIsKeptWithoutTable) {
    const void* queue = test::make_queue();
    const std::string path = folder.path("broken.clut");
    // The file itself parses and deciphers; only the image inside is unusable, so a profile comes
    // back with a null table.
    write_lut_file(path, true, {{"nsid", "b"}}, {{9, 9, 9, 9}});
    const auto first = cache.get_camera_profile(queue, path, "", test_key(), camera, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_clut(), nullptr);
    // Served from the cache without reading the file: a good file now makes no difference.
    write_lut_file(path, true, {{"nsid", "b"}}, {small_lut(0.5f)});
    EXPECT_EQ(cache.get_camera_profile(queue, path, "", test_key(), camera, 2), first);
}

TEST_F(ProfileCacheFiles, BrokenFilmImageIsReadAgainEachTime) {
    const void* queue = test::make_queue();
    const std::string path = folder.path("film.mlut");
    // Broken in the middle: although the first image is good, the caller gets null and not a
    // partly filled profile.
    write_lut_file(path, false, {{"nsid", "f"}}, {small_lut(0.2f), {7, 7, 7}, small_lut(0.4f)});
    EXPECT_EQ(cache.get_film_profile(queue, path, "", test_key(), camera, 2), nullptr);
    EXPECT_EQ(cache.get_film_profile(queue, path, "", test_key(), camera, 2), nullptr);
    // Once the file is repaired the next call succeeds, which shows that the earlier failures were
    // not stored. Three images leave the fourth slot null.
    write_lut_file(path, false, {{"nsid", "f"}}, {small_lut(0.2f), small_lut(0.3f), small_lut(0.4f)});
    const auto film = cache.get_film_profile(queue, path, "", test_key(), camera, 2);
    ASSERT_NE(film, nullptr);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(film->get_lut(i), nullptr) << i;
    EXPECT_EQ(film->get_lut(3), nullptr);
    // A successful film profile is cached like a camera one.
    EXPECT_EQ(cache.get_film_profile(queue, path, "", test_key(), camera, 2), film);
}

}  // namespace
}  // namespace korvanta
