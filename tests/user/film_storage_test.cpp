#include "korvanta/user/film/profile_storage.h"
#include "korvanta/user/print/profile_storage.h"
#include "korvanta/user/user.h"

#include "env_guard.h"
#include "fixture_db.h"
#include "lut_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvanta::platform::film {
namespace {

using testing::EnvGuard;
using testing::FilmRow;
using testing::insert_film_row;
using testing::TempFolder;

class FilmStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("KORVANTA_TEST_MODE_PROFILES", std::nullopt);
        std::filesystem::create_directories(folder.path("LUTs/film"));
    }

    std::string db_path() const { return folder.path("film_profiles_1_4.db"); }

    /// Writes the LUT file of `id` with the given expand attributes.
    void write_lut(const std::string& id, std::vector<std::pair<std::string, std::string>> attributes = {}) const {
        attributes.emplace_back("nsid", id);
        testing::write_lut_file(folder.path("LUTs/film/" + id + ".mlut"), false, attributes, {});
    }

    /// Fills the database through a synchronised storage object.
    template <typename Fill>
    void fill(Fill&& fill_rows) const {
        sqlite::Connection db = make_storage(db_path(), false, true).connect();
        fill_rows(db);
    }

    std::vector<std::string> ids(const ProfileStorage& storage) const {
        auto listed = storage.get_profile_ids();
        EXPECT_TRUE(listed.has_value()) << listed.error().message();
        return listed.value_or(std::vector<std::string>{});
    }

    TempFolder folder;
    EnvGuard env;
};

TEST_F(FilmStorageTest, ListingAndLookupRules) {
    for (const char* id : {"a", "b", "c", "d"}) write_lut(id);
    fill([](sqlite::Connection& db) {
        insert_film_row(db, {.id = "c"});
        insert_film_row(db, {.id = "a"});
        insert_film_row(db, {.id = "a", .revision = 2});
        insert_film_row(db, {.id = "b", .is_published = false});
        insert_film_row(db, {.id = "d", .is_video_enabled = false});
    });
    const ProfileStorage storage(folder.path(), true);
    EXPECT_EQ(ids(storage), (std::vector<std::string>{"a", "c"}));
    env.set("KORVANTA_TEST_MODE_PROFILES", "");
    EXPECT_EQ(ids(storage), (std::vector<std::string>{"a", "b", "c"}));
    for (const char* id : {"b", "d"}) EXPECT_TRUE(storage.get_profile(id, -1).has_value()) << id;
    EXPECT_EQ(storage.get_profile("a", -1)->revision, 2);
    EXPECT_EQ(storage.get_profile("a", -1)->local_path, "/LUTs/film/a.mlut");
    const auto missing = storage.get_profile("z", -1);
    EXPECT_EQ(missing.error().code.value(), 602);
    EXPECT_EQ(missing.error().message(), "Film profile has not been found...");
}

TEST_F(FilmStorageTest, RefreshFollowsTheLutFiles) {
    for (const char* id : {"a", "b", "c"}) write_lut(id);
    fill([](sqlite::Connection& db) {
        insert_film_row(db, {.id = "c"});
        insert_film_row(db, {.id = "b"});
        insert_film_row(db, {.id = "a"});
        insert_film_row(db, {.id = "a", .revision = 2});
    });
    std::filesystem::remove(folder.path("LUTs/film/b.mlut"));
    {
        const ProfileStorage storage(folder.path(), false);
        EXPECT_EQ(ids(storage), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(storage.get_profile("b", -1).error().code.value(), 602);
        EXPECT_EQ(storage.get_ordered_index("b"), -1);
        // The listing order is stored as each profile's position in the listing.
        EXPECT_EQ(storage.get_ordered_index("a"), 0);
        EXPECT_EQ(storage.get_ordered_index("c"), 1);
    }
    // A file that comes back brings its profile back with the next refresh.
    write_lut("b");
    const ProfileStorage storage(folder.path(), false);
    EXPECT_EQ(ids(storage), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(storage.get_ordered_index("b"), 1);
    EXPECT_EQ(storage.get_ordered_index("c"), 2);
}

// Whichever order the revisions were stored in, completing them leaves the highest alone. A
// database file whose id index (found by name, so kept) runs by descending revision hands the
// rows of one id over highest first.
TEST_F(FilmStorageTest, RecordWithoutExpandSettingsIsCompletedFromItsFile) {
    write_lut("k", {{"nsexpandBlendingMode", "3"}, {"nsexpandImpact", "0.25"}});
    for (const bool highest_first : {false, true}) {
        SCOPED_TRACE(highest_first ? "highest revision stored first" : "lowest revision stored first");
        fill([&](sqlite::Connection& db) {
            db.execute("DELETE FROM \"profiles\"");
            if (highest_first) {
                db.execute("DROP INDEX \"idx_profiles_table_id\"");
                db.execute("CREATE UNIQUE INDEX \"idx_profiles_table_id\" ON \"profiles\" (\"id\", \"revision\" DESC)");
            }
            for (const std::int32_t revision : highest_first ? std::vector<std::int32_t>{2, 1} : std::vector<std::int32_t>{1, 2})
                insert_film_row(db, {.id = "k", .revision = revision, .db_version = 100, .expand_mode = std::nullopt});
        });
        const ProfileStorage storage(folder.path(), false);
        const auto record = storage.get_profile("k", -1);
        ASSERT_TRUE(record.has_value()) << record.error().message();
        EXPECT_EQ(record->expand_mode, 3);
        EXPECT_FLOAT_EQ(record->expand_impact, 0.25f);
        EXPECT_EQ(record->revision, 2);

        sqlite::Connection db(db_path());
        auto rows = db.prepare("SELECT \"data\", \"db_version\", \"updated_at\", \"revision\" FROM \"profiles\" ORDER BY \"revision\" DESC");
        ASSERT_TRUE(rows.step());
        const auto blob = rows.column_blob_view(0);
        EXPECT_EQ(decode_record_blob(blob.data(), blob.size())["expand_mode"], 3);
        EXPECT_EQ(rows.column_int64(1), 172);
        EXPECT_GT(rows.column_int64(2), 1700000000);
        EXPECT_EQ(rows.column_int64(3), 2);
        EXPECT_FALSE(rows.step()) << "older revisions are deleted";
    }
}

TEST_F(FilmStorageTest, EmptyTableIsLeftAlone) {
    fill([](sqlite::Connection&) {});
    const ProfileStorage storage(folder.path(), false);
    EXPECT_TRUE(ids(storage).empty());
}

TEST_F(FilmStorageTest, ReadOnlyStorageNeverWrites) {
    fill([](sqlite::Connection& db) { insert_film_row(db, {.id = "gone"}); });
    const auto before = std::filesystem::last_write_time(db_path());
    const ProfileStorage storage(folder.path(), true);
    EXPECT_EQ(ids(storage), (std::vector<std::string>{"gone"}));  // no refresh: the row stays actual
    EXPECT_EQ(std::filesystem::last_write_time(db_path()), before);
}

TEST_F(FilmStorageTest, ReadOnlyWithoutFile) {
    const print::ProfileStorage storage(folder.path(), true);
    EXPECT_EQ(storage.get_db_path(), folder.path("print_profiles_1_4.db"));
    const auto result = storage.get_profile("x", -1);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.value(), 400);
    EXPECT_NE(result.error().message().find("no such table"), std::string::npos) << result.error().message();
    // A listing that fails says so rather than showing an empty or partial list.
    EXPECT_FALSE(storage.get_profile_ids().has_value());
    EXPECT_EQ(storage.get_ordered_index("x"), -1);
}

TEST_F(FilmStorageTest, LocalPathLeavingTheFolderIsNeverRead) {
    // A file outside the container that the row points at.
    const TempFolder outside;
    testing::write_lut_file(outside.path("x.mlut"), false, {{"nsexpandBlendingMode", "3"}}, {});
    const std::string escape = "/../" + std::filesystem::path(outside.path()).filename().string() + "/x.mlut";
    fill([&](sqlite::Connection& db) {
        insert_film_row(db, {.id = "evil", .local_path = escape, .expand_mode = std::nullopt});
    });
    {
        const ProfileStorage read_only(folder.path(), true);
        EXPECT_EQ(read_only.get_profile("evil", -1).error().code.value(), 605);
    }
    const ProfileStorage storage(folder.path(), false);
    EXPECT_TRUE(ids(storage).empty());
    sqlite::Connection db(db_path());
    auto row = db.prepare("SELECT \"is_actual\", \"db_version\" FROM \"profiles\"");
    ASSERT_TRUE(row.step());
    EXPECT_FALSE(row.column_bool(0));
    EXPECT_EQ(row.column_int64(1), 172) << "the record was not rewritten from the outside file";
}

TEST_F(FilmStorageTest, ValuesAreBoundNeverSpliced) {
    write_lut("a");
    fill([](sqlite::Connection& db) { insert_film_row(db, {.id = "a"}); });
    const ProfileStorage storage(folder.path(), false);
    const std::string hostile = "a' OR '1'='1'; DELETE FROM \"profiles\"; --";
    EXPECT_EQ(storage.get_profile(hostile, -1).error().code.value(), 602);
    EXPECT_EQ(storage.get_ordered_index(hostile), -1);
    EXPECT_EQ(ids(storage), (std::vector<std::string>{"a"}));
}

TEST(UserStoragesTest, UserOwnsTheThreeStorages) {
    const TempFolder folder;
    EnvGuard env;
    env.set("KORVANTA_USER_LOCAL", folder.path());
    const User user("com.korvanta.halation.v7", 12);
    ASSERT_TRUE(user.get_film_storage() && user.get_print_storage() && user.get_camera_storage());
    EXPECT_EQ(user.get_film_storage()->get_db_path(), user.get_container_path() + "/film_profiles_1_4.db");
    EXPECT_EQ(user.get_print_storage()->get_db_path(), user.get_container_path() + "/print_profiles_1_4.db");
    EXPECT_EQ(user.get_camera_storage()->get_db_path(), user.get_container_path() + "/camera_profile_1_4.db");
    // Read-only storages create no database at start-up.
    EXPECT_FALSE(std::filesystem::exists(user.get_film_storage()->get_db_path()));
}

}  // namespace
}  // namespace korvanta::platform::film
