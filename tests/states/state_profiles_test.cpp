#include "korvanta/states/state.h"

#include "korvanta/presets/print_lut_catalogue.h"
#include "korvanta/user/print/profile_storage.h"
#include "korvanta/user/user.h"

#include "env_guard.h"
#include "fixture_db.h"
#include "lut_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <thread>
#include <sstream>

// Allocation failure on demand: the next `fail_allocation_in` allocations succeed, the one after
// throws. Disarmed (-1) everywhere but in the test that arms it.
namespace {
std::atomic<long> fail_allocation_in{-1};
}  // namespace

void* operator new(std::size_t size) {
    if (fail_allocation_in.load() >= 0 && fail_allocation_in.fetch_sub(1) == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace korvanta {
namespace {

constexpr const char* container = "com.korvanta.halation.v7";

/// A user whose film and camera storages hold one profile each, with their LUT files.
class StateProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("KORVANTA_USER_LOCAL", folder.path());
        env.set("KORVANTA_TEST_MODE_PROFILES", std::nullopt);
        const std::string root = folder.path() + "/korvanta/" + container;
        std::filesystem::create_directories(root + "/LUTs/film");
        std::filesystem::create_directories(root + "/LUTs/camera");
        testing::write_lut_file(root + "/LUTs/film/k.mlut", false, {{"nsid", "k"}}, {});
        testing::write_lut_file(root + "/LUTs/camera/c.clut", true, {{"nsid", "c"}}, {});
        {
            platform::sqlite::Connection film = platform::film::make_storage(root + "/film_profiles_1_4.db", false, true).connect();
            testing::insert_film_row(film, {.id = "k"});
            testing::insert_film_row(film, {.id = "gone"});
            platform::sqlite::Connection camera = platform::camera::make_storage(root + "/camera_profile_1_4.db", false).connect();
            testing::insert_camera_row(camera, {.id = "c", .caption = "C", .vendor_id = "v", .model_id = "m", .format_id = "f",
                                                .local_path = "/LUTs/camera/c.clut"});
        }
        user = std::make_shared<platform::User>(container, 12);
    }
    void TearDown() override { get_print_lut_catalogue().reset(); }

    testing::TempFolder folder;
    testing::EnvGuard env;
    std::shared_ptr<platform::User> user;
};

TEST_F(StateProfilesTest, FilmProfileTakesTheRecordAndTheFileState) {
    State state;
    EXPECT_FALSE(state.set_film_profile("k", *user));
    EXPECT_EQ(state.film.profile.local_path, "/LUTs/film/k.mlut");
    EXPECT_EQ(state.film.profile.get_file_path(), user->get_container_path() + "/LUTs/film/k.mlut");
    EXPECT_EQ(state.film.profile.cache_dir_path, user->get_film_luts_cache_path());
    EXPECT_EQ(state.film.profile.id_hash, fnv1a64("k"));
    EXPECT_TRUE(state.film.profile.is_exist);

    // The read-only storage still lists a row whose file is gone; the reference says so.
    EXPECT_FALSE(state.set_film_profile("gone", *user));
    EXPECT_FALSE(state.film.profile.is_exist);

    const Error missing = state.set_film_profile("nope", *user);
    EXPECT_EQ(missing.code.value(), 602);
    EXPECT_EQ(state.film.profile.id, "nope");
    EXPECT_EQ(state.film.profile.storage_dir_path, user->get_container_path());
}

TEST_F(StateProfilesTest, AnUnknownFilmIdKeepsNothingOfThePreviousProfile) {
    for (const char* id : {"nope", "update_profiles"}) {
        SCOPED_TRACE(id);
        State state;
        ASSERT_FALSE(state.set_film_profile("k", *user));
        ASSERT_TRUE(state.film.profile.is_exist);
        EXPECT_TRUE(state.set_film_profile(id, *user));
        EXPECT_EQ(state.film.profile.id, id);
        EXPECT_FALSE(state.film.profile.is_exist);
        EXPECT_TRUE(state.film.profile.local_path.empty());
        EXPECT_EQ(state.film.profile.id_hash, fnv1a64(id));
        EXPECT_EQ(state.film.profile.get_file_path(), user->get_container_path()) << "names no file";
    }
}

// One instance resolves its print media on its render thread while another rebuilds the
// process-wide catalogue from the print library (run under ThreadSanitizer too).
TEST_F(StateProfilesTest, ResolvingAPrintWhileTheCatalogueIsRebuiltIsSafe) {
    const std::string root = folder.path() + "/korvanta/" + container;
    {
        platform::sqlite::Connection print = platform::film::make_storage(root + "/print_profiles_1_4.db", false, true).connect();
        for (const char* id : {"pa", "pb"}) testing::insert_film_row(print, {.id = id, .local_path = std::string("/LUTs/print/") + id + ".mlut"});
    }
    const platform::print::ProfileStorage storage(user->get_container_path(), true);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread render([&] {
        while (!stop) {
            State state;
            (void)state.set_print_profile("pb", *user);
            // Either the catalogue holds the profile by now or it does not: never a half-built entry.
            const states::CLutFile& media = state.print_options.print_media.profile;
            if (media.is_exist && media.local_path != "/LUTs/print/pb.mlut") ++wrong;
        }
    });
    for (int i = 0; i < 20; ++i) {
        get_print_lut_catalogue().refill(storage);
        get_print_lut_catalogue().reset();
    }
    stop = true;
    render.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(StateProfilesTest, PrintSelectionRules) {
    State state;
    ASSERT_TRUE(state.print_options.enabled);
    EXPECT_FALSE(state.set_print_profile("cineon:film-log", *user));
    EXPECT_TRUE(state.film.compensate_paper);
    EXPECT_TRUE(state.print_options.cineon_print_space);
    EXPECT_FALSE(state.film.profile.normalize);
    const states::CLutFile& media = state.print_options.print_media.profile;
    EXPECT_EQ(media.id, "cineon:film-log");
    EXPECT_EQ(media.id_hash, fnv1a64(""));
    EXPECT_FALSE(media.is_exist);
    EXPECT_TRUE(media.storage_dir_path.empty());

    platform::film::ProfileInfo downloaded;
    downloaded.id = "p";
    downloaded.local_path = "/LUTs/print/p.mlut";
    get_print_lut_catalogue().add_profile(downloaded);
    EXPECT_FALSE(state.set_print_profile("p", *user));
    EXPECT_EQ(media.storage_dir_path, user->get_container_path());
    EXPECT_EQ(media.cache_dir_path, user->get_print_luts_cache_path());
    EXPECT_EQ(media.local_path, "/LUTs/print/p.mlut");
    EXPECT_EQ(media.id_hash, fnv1a64("p"));
    EXPECT_TRUE(media.is_exist);
    EXPECT_TRUE(state.film.compensate_paper);
    EXPECT_FALSE(state.print_options.cineon_print_space);

    // An unknown id marks the media as missing and leaves the switches.
    EXPECT_FALSE(state.set_print_profile("unknown", *user));
    EXPECT_FALSE(media.is_exist);
    EXPECT_TRUE(state.film.compensate_paper);

    // With the print stage off, the first entry's switches apply whatever the id.
    state.print_options.enabled = false;
    EXPECT_FALSE(state.set_print_profile("cineon:film-log", *user));
    EXPECT_FALSE(state.film.compensate_paper);
    EXPECT_TRUE(state.film.profile.normalize);
    EXPECT_FALSE(state.print_options.cineon_print_space);
}

/// A stand-in of the input stream list: "log" at 0, "rec_709_g22" at 1.
struct FakeStreamList {
    std::vector<StreamSpace> spaces;
    std::int64_t index_of_id(const std::string& id) const {
        for (std::size_t i = 0; i < spaces.size(); ++i)
            if (spaces[i].id == id) return static_cast<std::int64_t>(i);
        return -1;
    }
    const StreamSpace& get(std::size_t index) const { return index < spaces.size() ? spaces[index] : spaces.front(); }
};

TEST_F(StateProfilesTest, CameraProfileNeedsTheCameraInput) {
    State state;
    state.input.camera.profile.cache_dir_path = "kept";
    state.film.compression_enabled = true;
    EXPECT_FALSE(state.set_camera_profile("c", *user));
    EXPECT_EQ(state.input.camera.profile.id, "c");
    EXPECT_EQ(state.input.camera.profile.cache_dir_path, "kept");
    EXPECT_TRUE(state.input.camera.profile.local_path.empty());

    FakeStreamList list;
    list.spaces.resize(2);
    list.spaces[0].id = "log";
    list.spaces[1].id = state.input.space.id;
    list.spaces[1].name = "from the list";
    EXPECT_FALSE(state.set_camera_profile("c", *user, &list));
    EXPECT_EQ(state.input.space.name, "from the list");

    state.input.space.type = StreamSpace::camera_type;
    state.input.camera.enabled = false;
    EXPECT_FALSE(state.set_camera_profile("c", *user, &list));
    EXPECT_EQ(state.input.camera.profile.local_path, "/LUTs/camera/c.clut");
    EXPECT_EQ(state.input.camera.profile.cache_dir_path, user->get_camera_luts_cache_path());
    EXPECT_TRUE(state.input.camera.profile.is_exist);
    EXPECT_TRUE(state.input.camera.enabled);
    EXPECT_FALSE(state.film.compression_enabled);
    EXPECT_EQ(state.set_camera_profile("nope", *user).message(), "Camera profile has not been found...");
}

TEST_F(StateProfilesTest, ExportResolvesEveryProfile) {
    State state;
    state.input.space.type = StreamSpace::camera_type;
    state.input.camera.profile.id = "c";
    // No film profile is chosen in this product: its failed lookup must not keep the camera out.
    EXPECT_EQ(state.resolve_profiles(*user).code.value(), 602);
    EXPECT_TRUE(state.input.camera.profile.is_exist);

    State fresh;
    fresh.input.space.type = StreamSpace::camera_type;
    fresh.input.camera.profile.id = "c";
    std::ostringstream document;
    EXPECT_FALSE(fresh.write_json(document, *user));
    const std::string text = document.str();
    EXPECT_TRUE(text.starts_with("{\n    \"state\": {\n        \"cereal_class_version\": 7,\n        \"enabled\": true,")) << text.substr(0, 120);
    EXPECT_NE(text.find("\"local_path\": \"/LUTs/camera/c.clut\""), std::string::npos);
    EXPECT_NE(text.find("\"storage_dir_path\": \"" + user->get_container_path() + "\""), std::string::npos);
    EXPECT_NE(text.find("\"cache_dir_path\": \"" + user->get_film_luts_cache_path() + "\""), std::string::npos);
    // The state itself is not changed by its export.
    EXPECT_TRUE(fresh.input.camera.profile.local_path.empty());
}

// Out of memory while copying or resolving the exported state is an error result, never an
// exception out of the call.
TEST_F(StateProfilesTest, ExportThatRunsOutOfMemoryFails) {
    State state;
    state.input.camera.profile.id = "c";
    for (const long allocations : {0L, 1L, 2L}) {
        std::ostringstream document;
        fail_allocation_in = allocations;
        Error error{ErrorCode::ok, ""};
        try {
            error = state.write_json(document, *user);
        } catch (...) {
            fail_allocation_in = -1;
            ADD_FAILURE() << "exception after " << allocations << " allocations";
            continue;
        }
        fail_allocation_in = -1;
        EXPECT_EQ(error.code.value(), 400) << allocations;
        EXPECT_EQ(error.message(), "std::bad_alloc") << allocations;
    }
}

}  // namespace
}  // namespace korvanta
