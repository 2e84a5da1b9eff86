#include "korvanta/user/camera/profile_storage.h"

#include "env_guard.h"
#include "fixture_db.h"
#include "temp_folder.h"

#include "small_stack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvanta::platform::camera {
namespace {

using testing::CameraRow;
using testing::EnvGuard;
using testing::insert_camera_row;
using testing::insert_named_row;
using testing::TempFolder;

template <typename Record>
std::vector<std::string> ids_of(const std::vector<Record>& records) {
    std::vector<std::string> ids;
    for (const Record& record : records) ids.push_back(record.id);
    return ids;
}

class CameraStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("KORVANTA_TEST_MODE_PROFILES", std::nullopt);
        sqlite::Connection db = make_storage(path(), false).connect();
        insert_named_row(db, "vendors", "sony", "Sony", "", true);
        insert_named_row(db, "vendors", "arri", "ARRI", "", true);
        insert_named_row(db, "vendors", "red", "RED", "", false);
        insert_named_row(db, "models", "venice", "Venice", "sony", true);
        insert_named_row(db, "models", "fx3", "FX3", "sony", true);
        insert_named_row(db, "models", "fx9", "FX9", "sony", false);
        insert_named_row(db, "models", "alexa", "Alexa", "arri", true);
        insert_camera_row(db, {.id = "sony:venice:slog3", .caption = "S-Log3", .vendor_id = "sony", .model_id = "venice", .format_id = "s3"});
        insert_camera_row(db, {.id = "sony:venice:raw", .caption = "RAW", .vendor_id = "sony", .model_id = "venice", .format_id = "raw"});
        insert_camera_row(db, {.id = "sony:venice:draft", .caption = "Draft", .vendor_id = "sony", .model_id = "venice", .format_id = "d",
                               .is_published = false});
        insert_camera_row(db, {.id = "sony:venice:photo", .caption = "Photo", .vendor_id = "sony", .model_id = "venice", .format_id = "p",
                               .is_video_enabled = false});
        insert_camera_row(db, {.id = "sony:venice:old", .caption = "Old", .vendor_id = "sony", .model_id = "venice", .format_id = "o",
                               .db_version = 100});
        insert_camera_row(db, {.id = "arri:alexa:logc", .caption = "LogC", .vendor_id = "arri", .model_id = "alexa", .format_id = "l",
                               .hash = 0});
    }

    std::string path() const { return folder.path("camera_profile_1_4.db"); }

    TempFolder folder;
    EnvGuard env;
};

TEST_F(CameraStorageTest, ListsPublishedRowsInOrder) {
    const ProfileStorage storage(folder.path(), true);
    EXPECT_EQ(ids_of(storage.get_vendors()), (std::vector<std::string>{"arri", "sony"}));
    EXPECT_EQ(ids_of(storage.get_models("sony")), (std::vector<std::string>{"fx3", "venice"}));
    EXPECT_EQ(ids_of(storage.get_formats("sony", "venice", -1)),
              (std::vector<std::string>{"sony:venice:old", "sony:venice:raw", "sony:venice:slog3"}));
    EXPECT_EQ(ids_of(storage.get_formats("sony", "venice", 150)), (std::vector<std::string>{"sony:venice:raw", "sony:venice:slog3"}));
    const auto model = storage.get_models("arri").at(0);
    EXPECT_EQ(model.caption, "Alexa");
}

TEST_F(CameraStorageTest, GetProfileIgnoresVideoButNotPublication) {
    const ProfileStorage storage(folder.path(), true);
    const auto photo = storage.get_profile("sony:venice:photo", -1);
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->caption, "Photo");
    EXPECT_EQ(photo->local_path, "/LUTs/camera/x.clut");
    const auto draft = storage.get_profile("sony:venice:draft", -1);
    ASSERT_FALSE(draft.has_value());
    EXPECT_EQ(draft.error().code.value(), 602);
    EXPECT_EQ(draft.error().message(), "Camera profile has not been found...");
}

TEST_F(CameraStorageTest, TestModeIsReadAtConstruction) {
    env.set("KORVANTA_TEST_MODE_PROFILES", "1");
    const ProfileStorage testing_storage(folder.path(), true);
    env.set("KORVANTA_TEST_MODE_PROFILES", std::nullopt);
    EXPECT_EQ(ids_of(testing_storage.get_vendors()), (std::vector<std::string>{"arri", "red", "sony"}));
    EXPECT_EQ(ids_of(testing_storage.get_models("sony")), (std::vector<std::string>{"fx3", "fx9", "venice"}));
    EXPECT_TRUE(testing_storage.get_profile("sony:venice:draft", -1).has_value());

    const ProfileStorage storage(folder.path(), true);
    env.set("KORVANTA_TEST_MODE_PROFILES", "1");
    EXPECT_EQ(storage.get_vendors().size(), 2u);
}

TEST_F(CameraStorageTest, HashRepairOnlyInWritableStorages) {
    const ProfileStorage read_only(folder.path(), true);
    EXPECT_EQ(read_only.get_profile("arri:alexa:logc", -1).error().code.value(), 602);
    const ProfileStorage writable(folder.path(), false);
    EXPECT_TRUE(writable.get_profile("arri:alexa:logc", -1).has_value());
    EXPECT_TRUE(read_only.get_profile("arri:alexa:logc", -1).has_value());
}

TEST_F(CameraStorageTest, BadRowHidesOnlyItself) {
    {
        sqlite::Connection db(path());
        insert_named_row(db, "vendors", "bad", "Bad", "", true, std::vector<std::uint8_t>{0xc1});
        insert_camera_row(db, {.id = "sony:venice:bad", .caption = "Bad", .vendor_id = "sony", .model_id = "venice", .format_id = "b",
                               .data = std::vector<std::uint8_t>{0x81, 0xa1}});
    }
    const ProfileStorage storage(folder.path(), true);
    EXPECT_EQ(ids_of(storage.get_vendors()), (std::vector<std::string>{"arri", "sony"}));
    EXPECT_EQ(storage.get_formats("sony", "venice", -1).size(), 3u);
    EXPECT_EQ(storage.get_profile("sony:venice:bad", -1).error().code.value(), 400);
}

// A row nested 10,000 deep is refused where it is read, on a render thread's stack.
TEST_F(CameraStorageTest, DeepRowIsRefusedAtRead) {
    std::vector<std::uint8_t> deep(10000, 0x91);
    deep.push_back(0x00);
    {
        sqlite::Connection db(path());
        insert_camera_row(db, {.id = "sony:venice:deep", .caption = "Deep", .vendor_id = "sony", .model_id = "venice", .format_id = "x",
                               .data = deep});
    }
    const ProfileStorage storage(folder.path(), true);
    testing::run_on_small_stack([&] {
        EXPECT_EQ(storage.get_formats("sony", "venice", -1).size(), 3u);
        const auto profile = storage.get_profile("sony:venice:deep", -1);
        ASSERT_FALSE(profile.has_value());
        EXPECT_EQ(profile.error().code.value(), 400);
        EXPECT_NE(profile.error().message().find("nested deeper than 256 levels"), std::string::npos) << profile.error().message();
    });
}

TEST_F(CameraStorageTest, LocalPathLeavingTheFolderIsRefused) {
    {
        sqlite::Connection db(path());
        insert_camera_row(db, {.id = "evil", .caption = "Evil", .vendor_id = "e", .model_id = "e", .format_id = "e",
                               .local_path = "/../../../etc/passwd"});
    }
    const ProfileStorage storage(folder.path(), true);
    const auto result = storage.get_profile("evil", -1);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.value(), 605);
}

TEST_F(CameraStorageTest, ValuesAreBoundNeverSpliced) {
    const ProfileStorage storage(folder.path(), false);
    const std::string hostile = "sony' OR '1'='1'; DROP TABLE \"profiles\"; --";
    EXPECT_TRUE(storage.get_models(hostile).empty());
    EXPECT_TRUE(storage.get_formats(hostile, hostile, -1).empty());
    EXPECT_EQ(storage.get_profile(hostile, -1).error().code.value(), 602);
    EXPECT_EQ(storage.get_formats("sony", "venice", -1).size(), 3u);
}

TEST(CameraStorageNoFileTest, ReadOnlyWithoutFile) {
    const TempFolder folder;
    const ProfileStorage storage(folder.path(), true);
    EXPECT_TRUE(storage.get_vendors().empty());
    EXPECT_TRUE(storage.get_models("x").empty());
    const auto result = storage.get_profile("x", -1);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.value(), 400);
    EXPECT_NE(result.error().message().find("no such table"), std::string::npos) << result.error().message();
}

TEST(CameraStorageNoFileTest, WaitsForAnotherWriter) {
    const TempFolder folder;
    const ProfileStorage storage(folder.path(), false);
    // Another connection holds the write lock briefly; the storage's read waits for it.
    sqlite::Connection other(storage.get_db_path());
    other.execute("BEGIN EXCLUSIVE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.execute("COMMIT");
    });
    const auto result = storage.get_profile("x", -1);
    release.join();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.value(), 602) << result.error().message();
}

}  // namespace
}  // namespace korvanta::platform::camera
