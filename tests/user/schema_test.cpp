#include "storage_schema.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvanta::platform {
namespace {

using testing::TempFolder;

/// "name type notnull default pk" per column, as SQLite reports them.
std::vector<std::string> columns_of(sqlite::Connection& db, const std::string& table) {
    // A table that does not exist gives no rows and thus an empty list, which the read-only test
    // below relies on.
    std::vector<std::string> columns;
    auto info = db.prepare("SELECT \"name\", \"type\", \"notnull\", IFNULL(\"dflt_value\", '-'), \"pk\" FROM pragma_table_xinfo(?)");
    info.bind(1, table);
    while (info.step())
        columns.push_back(info.column_text(0) + " " + info.column_text(1) + " " + info.column_text(2) + " " + info.column_text(3) + " " +
                          info.column_text(4));
    return columns;
}

/// "name unique: columns" per index of a table, by name.
std::vector<std::string> indexes_of(sqlite::Connection& db, const std::string& table) {
    std::vector<std::string> indexes;
    // Sorted by name, so the expected lists do not depend on the order in which the indexes were
    // created.
    auto list = db.prepare("SELECT \"name\", \"unique\" FROM pragma_index_list(?) ORDER BY \"name\"");
    list.bind(1, table);
    while (list.step()) {
        std::string text = list.column_text(0) + " " + list.column_text(1) + ":";
        // Here the order is part of the schema: an index on id and revision is not the same as one
        // on revision and id.
        auto info = db.prepare("SELECT \"name\" FROM pragma_index_info(?) ORDER BY \"seqno\"");
        // The outer statement still stands on its row here, and the inner one runs to its end
        // before the outer one steps again.
        info.bind(1, list.column_text(0));
        while (info.step()) text += " " + info.column_text(0);
        indexes.push_back(text);
    }
    return indexes;
}

TEST(FilmSchemaTest, GoldenTablesAndIndexes) {
    const TempFolder folder;
    const std::string path = folder.path("film_profiles_1_4.db");
    const StorageObject storage = film::make_storage(path, false, true);
    sqlite::Connection db = storage.connect();
    // To read an entry: "index INTEGER 1 - 1" is not null, has no default and is the first primary
    // key column; "is_actual INTEGER 1 1 0" is not null, defaults to 1 and is not part of the key.
    EXPECT_EQ(columns_of(db, "profiles"),
              (std::vector<std::string>{"index INTEGER 1 - 1", "ordered_index INTEGER 1 - 0", "updated_at INTEGER 1 - 0",
                                        "id TEXT 1 - 0", "caption TEXT 1 - 0", "hash INTEGER 1 - 0", "revision INTEGER 1 - 0",
                                        "is_actual INTEGER 1 1 0", "data BLOB 1 - 0", "db_version INTEGER 1 0 0",
                                        "is_published INTEGER 1 0 0", "is_video_enabled INTEGER 1 1 0", "is_photo_enabled INTEGER 1 1 0",
                                        "color_type INTEGER 1 0 0", "film_type INTEGER 1 0 0"}));
    EXPECT_EQ(columns_of(db, "time_keys"), (std::vector<std::string>{"index INTEGER 1 - 1", "instance_id INTEGER 1 - 0",
                                                                     "updated_at INTEGER 1 - 0", "hash INTEGER 1 - 0", "time INTEGER 1 - 0"}));
    EXPECT_EQ(columns_of(db, "instance"), (std::vector<std::string>{"index INTEGER 1 - 1", "instance_id INTEGER 1 - 0",
                                                                    "updated_at INTEGER 1 - 0", "hash INTEGER 1 - 0"}));
    // The digit after the name is the unique flag, so "idx_profiles_table_id 1: id revision" lets
    // each pair of id and revision occur once.
    EXPECT_EQ(indexes_of(db, "profiles"),
              (std::vector<std::string>{"idx_profiles_actual 0: hash is_actual db_version", "idx_profiles_table_db_version 0: db_version",
                                        "idx_profiles_table_hash 0: hash", "idx_profiles_table_id 1: id revision",
                                        "idx_profiles_table_ordered_index 0: ordered_index"}));
    EXPECT_EQ(indexes_of(db, "time_keys"), (std::vector<std::string>{"idx_time_keys_time 0: instance_id time"}));
    EXPECT_EQ(indexes_of(db, "instance"), (std::vector<std::string>{"idx_instance 0: index", "idx_instance_hash 0: hash"}));
}

TEST(CameraSchemaTest, GoldenTablesAndIndexes) {
    const TempFolder folder;
    const StorageObject storage = camera::make_storage(folder.path("camera_profile_1_4.db"), false);
    sqlite::Connection db = storage.connect();
    auto columns = columns_of(db, "profiles");
    // An ASSERT, because the lines below index into the list and must not run on a shorter one.
    ASSERT_EQ(columns.size(), 13u);
    // The build time default differs per process: only its presence is fixed.
    EXPECT_TRUE(columns[7].starts_with("updated_at INTEGER 1 ")) << columns[7];
    // Replaced by a fixed text, so that the remaining columns can still be compared as one list.
    columns[7] = "updated_at";
    EXPECT_EQ(columns, (std::vector<std::string>{"id TEXT 1 - 1", "hash INTEGER 1 0 0", "caption TEXT 1 - 0", "is_published INTEGER 1 0 0",
                                                 "is_video_enabled INTEGER 1 0 0", "is_photo_enabled INTEGER 1 0 0",
                                                 "db_version INTEGER 1 0 0", "updated_at", "vendor_id TEXT 1 - 0", "model_id TEXT 1 - 0",
                                                 "format_id TEXT 1 - 0", "revision INTEGER 1 - 0", "data BLOB 1 - 0"}));
    EXPECT_EQ(columns_of(db, "vendors").size(), 5u);
    EXPECT_EQ(columns_of(db, "models").size(), 6u);
    EXPECT_EQ(columns_of(db, "formats").size(), 6u);
    // SQLite adds the sqlite_autoindex entry by itself for a TEXT primary key. The film tables
    // have none, as an INTEGER PRIMARY KEY is the rowid itself.
    EXPECT_EQ(indexes_of(db, "profiles"),
              (std::vector<std::string>{"idx_profile_caption 0: caption", "idx_profile_id 1: vendor_id model_id format_id",
                                        "idx_profiles_table_hash 0: hash", "sqlite_autoindex_profiles_1 1: id"}));
    EXPECT_EQ(indexes_of(db, "models"),
              (std::vector<std::string>{"idx_model_name 0: name", "idx_model_vendor_id 0: vendor_id", "sqlite_autoindex_models_1 1: id"}));
    EXPECT_EQ(indexes_of(db, "formats"),
              (std::vector<std::string>{"idx_format_name 0: name", "idx_format_vendor_id 0: vendor_id", "sqlite_autoindex_formats_1 1: id"}));
    EXPECT_EQ(indexes_of(db, "vendors"), (std::vector<std::string>{"idx_vendor_name 0: name", "sqlite_autoindex_vendors_1 1: id"}));
}

TEST(FilmSchemaTest, SynchronisesOncePerPathAndNeverReadOnly) {
    const TempFolder folder;
    const std::string path = folder.path("film_profiles_1_4.db");
    // The second argument asks for a read-only storage: even connecting must neither register the
    // path nor create a table.
    film::make_storage(path, true, true).connect();
    EXPECT_FALSE(film::schema_sync_registry().registered(path));
    {
        // A plain connection does not go through make_storage(), so looking at the file cannot
        // synchronise it.
        sqlite::Connection db(path);
        EXPECT_TRUE(columns_of(db, "profiles").empty());
    }
    film::make_storage(path, false, true);
    // Registered by make_storage() itself, since this storage is never connected.
    EXPECT_TRUE(film::schema_sync_registry().registered(path));
    // A dropped index is not put back by a second synchronising call of the process.
    sqlite::Connection db(path);
    db.execute("DROP INDEX \"idx_instance_hash\"");
    film::make_storage(path, false, true);
    EXPECT_EQ(indexes_of(db, "instance"), (std::vector<std::string>{"idx_instance 0: index"}));
    // Another path is synchronised on its own.
    const std::string print_path = folder.path("print_profiles_1_4.db");
    film::make_storage(print_path, false, true);
    sqlite::Connection print(print_path);
    // Both indexes are there, so the earlier call for the other path did not hold back this one.
    EXPECT_EQ(indexes_of(print, "instance").size(), 2u);
}

TEST(FilmSchemaTest, DefaultsAndUniqueRevision) {
    const TempFolder folder;
    sqlite::Connection db = film::make_storage(folder.path("f.db"), false, true).connect();
    // "index" is left out, so SQLite assigns it. The same statement run twice therefore collides
    // not on the primary key but on the unique pair of id and revision. X'' is an empty blob, not
    // NULL, and satisfies NOT NULL.
    const char* insert =
        "INSERT INTO \"profiles\" (\"ordered_index\", \"updated_at\", \"id\", \"caption\", \"hash\", \"revision\", \"data\") "
        "VALUES (0, 0, 'a', 'A', 1, 1, X'')";
    db.execute(insert);
    auto row = db.prepare("SELECT \"is_video_enabled\", \"is_published\", \"is_actual\" FROM \"profiles\"");
    ASSERT_TRUE(row.step());
    EXPECT_TRUE(row.column_bool(0));
    EXPECT_FALSE(row.column_bool(1));
    EXPECT_TRUE(row.column_bool(2));
    try {
        db.execute(insert);
        ADD_FAILURE() << "inserted twice";
    } catch (const sqlite::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed"), std::string::npos) << e.what();
    }
}

TEST(FilmSchemaTest, OlderFilesAreBroughtInLineKeepingRows) {
    const TempFolder folder;
    const std::string path = folder.path("film_profiles_1_4.db");
    {
        // A file of an older writer: no "time_keys", "profiles" without its last two columns
        // and with a column since dropped, "instance" lacking a column that has no default.
        sqlite::Connection db(path);
        db.execute(
            "CREATE TABLE \"profiles\" (\"index\" INTEGER PRIMARY KEY NOT NULL, \"ordered_index\" INTEGER NOT NULL, "
            "\"updated_at\" INTEGER NOT NULL, \"id\" TEXT NOT NULL, \"caption\" TEXT NOT NULL, \"hash\" INTEGER NOT NULL, "
            "\"revision\" INTEGER NOT NULL, \"is_actual\" INTEGER NOT NULL DEFAULT 1, \"data\" BLOB NOT NULL, "
            "\"db_version\" INTEGER NOT NULL DEFAULT 0, \"is_published\" INTEGER NOT NULL DEFAULT 0, "
            "\"is_video_enabled\" INTEGER NOT NULL DEFAULT 1, \"is_photo_enabled\" INTEGER NOT NULL DEFAULT 1, \"legacy\" TEXT)");
        // Without a column list the fourteen values follow the order of the columns; the last one,
        // 'old', belongs to the column that the current schema lacks.
        db.execute("INSERT INTO \"profiles\" VALUES (7, 2, 5, 'kodak', 'Kodak', 11, 3, 1, X'80', 172, 1, 1, 1, 'old')");
        // Both instance_id and hash are missing. SQLite refuses to add a NOT NULL column without a
        // default through ALTER TABLE, so this table cannot be extended by a plain ADD COLUMN.
        db.execute("CREATE TABLE \"instance\" (\"index\" INTEGER PRIMARY KEY NOT NULL, \"updated_at\" INTEGER NOT NULL)");
        db.execute("INSERT INTO \"instance\" VALUES (1, 99)");
    }
    film::make_storage(path, false, true);
    sqlite::Connection db(path);
    EXPECT_EQ(columns_of(db, "time_keys").size(), 5u);
    // Fourteen old columns, less "legacy", plus color_type and film_type make fifteen.
    EXPECT_EQ(columns_of(db, "profiles").size(), 15u);
    auto profile = db.prepare("SELECT \"index\", \"id\", \"revision\", \"db_version\", \"color_type\", \"film_type\" FROM \"profiles\"");
    ASSERT_TRUE(profile.step());
    // The row keeps its key 7 and is not numbered anew from 1.
    EXPECT_EQ(profile.column_int64(0), 7);
    EXPECT_EQ(profile.column_text(1), "kodak");
    EXPECT_EQ(profile.column_int64(2), 3);
    EXPECT_EQ(profile.column_int64(3), 172);
    // A column added to an existing row takes its declared default, here 0.
    EXPECT_EQ(profile.column_int64(4), 0);
    // No second row: bringing the table in line must not copy the data twice.
    EXPECT_FALSE(profile.step());
    auto instance = db.prepare("SELECT \"index\", \"instance_id\", \"updated_at\", \"hash\" FROM \"instance\"");
    ASSERT_TRUE(instance.step());
    EXPECT_EQ(instance.column_int64(0), 1);
    // The schema gives instance_id no default, yet the old row has to survive, and it does so with
    // 0 there.
    EXPECT_EQ(instance.column_int64(1), 0);
    EXPECT_EQ(instance.column_int64(2), 99);
    // The old file had none of these indexes; the count matches that of a newly created one.
    EXPECT_EQ(indexes_of(db, "profiles").size(), 5u);
    EXPECT_EQ(indexes_of(db, "instance").size(), 2u);
}

}  // namespace
}  // namespace korvanta::platform
