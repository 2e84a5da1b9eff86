#pragma once

/// Writes fixture profile databases through the storage layer's own SQL wrapper.

#include "korvanta/common/hash.h"
#include "sqlite.h"
#include "storage_schema.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace korvanta::testing {

inline std::vector<std::uint8_t> blob_of(const nlohmann::json& record) { return nlohmann::json::to_msgpack(record); }

/// One row of the camera "profiles" table; `hash` defaults to the id's hash.
struct CameraRow {
    std::string id;
    std::string caption;
    std::string vendor_id;
    std::string model_id;
    std::string format_id;
    bool is_published = true;
    bool is_video_enabled = true;
    std::int32_t db_version = 172;
    std::optional<std::uint64_t> hash;
    std::string local_path = "/LUTs/camera/x.clut";
    std::optional<std::vector<std::uint8_t>> data;  ///< the record's MessagePack by default
};

inline void insert_camera_row(platform::sqlite::Connection& db, const CameraRow& row) {
    nlohmann::json record = {{"id", row.id}, {"caption", row.caption}, {"local_path", row.local_path},
                             {"vendor_id", row.vendor_id}, {"model_id", row.model_id}, {"format_id", row.format_id}};
    auto insert = db.prepare(
        "INSERT INTO \"profiles\" (\"id\", \"hash\", \"caption\", \"is_published\", \"is_video_enabled\", \"is_photo_enabled\", "
        "\"db_version\", \"updated_at\", \"vendor_id\", \"model_id\", \"format_id\", \"revision\", \"data\") "
        "VALUES (?, ?, ?, ?, ?, 1, ?, 0, ?, ?, ?, 1, ?)");
    insert.bind(1, row.id).bind(2, row.hash.value_or(fnv1a64(row.id))).bind(3, row.caption).bind(4, row.is_published);
    insert.bind(5, row.is_video_enabled).bind(6, row.db_version).bind(7, row.vendor_id).bind(8, row.model_id).bind(9, row.format_id);
    insert.bind_blob(10, row.data.value_or(blob_of(record))).run();
}

/// A vendor, model or format row.
inline void insert_named_row(platform::sqlite::Connection& db, const char* table, const std::string& id, const std::string& name,
                             const std::string& vendor_id, bool is_published, std::optional<std::vector<std::uint8_t>> data = {}) {
    nlohmann::json record = {{"id", id}, {"name", name}, {"caption", name}, {"vendor_id", vendor_id}};
    const std::string quoted = std::string("\"") + table + "\"";
    const bool vendors = std::string(table) == "vendors";
    auto insert = db.prepare(vendors ? "INSERT INTO " + quoted + " (\"id\", \"name\", \"is_published\", \"data\") VALUES (?, ?, ?, ?)"
                                     : "INSERT INTO " + quoted +
                                           " (\"id\", \"name\", \"is_published\", \"data\", \"vendor_id\") VALUES (?, ?, ?, ?, ?)");
    insert.bind(1, id).bind(2, name).bind(3, is_published).bind_blob(4, data.value_or(blob_of(record)));
    if (!vendors) insert.bind(5, vendor_id);
    insert.run();
}

/// A film or print record with every required key.
inline nlohmann::json film_record(const std::string& id, std::int32_t revision, const std::string& local_path) {
    return {{"id", id}, {"author", "a"}, {"caption", "Caption " + id}, {"maintainer", "m"}, {"revision", revision},
            {"url", "u"}, {"file_size", 1}, {"datetime", 1}, {"local_path", local_path}};
}

/// One row of the film or print "profiles" table.
struct FilmRow {
    std::string id;
    std::int32_t revision = 1;
    std::string local_path;  ///< default: "/LUTs/film/" + id + ".mlut"
    bool is_published = true;
    bool is_video_enabled = true;
    bool is_actual = true;
    std::int32_t db_version = 172;
    std::optional<std::int32_t> expand_mode = 1;  ///< none: the record lacks the key
};

/// Inserts the row and returns its "index".
inline std::int64_t insert_film_row(platform::sqlite::Connection& db, const FilmRow& row) {
    nlohmann::json record = film_record(row.id, row.revision, row.local_path.empty() ? "/LUTs/film/" + row.id + ".mlut" : row.local_path);
    record["is_published"] = row.is_published;
    if (row.expand_mode) record["expand_mode"] = *row.expand_mode;
    auto insert = db.prepare(
        "INSERT INTO \"profiles\" (\"ordered_index\", \"updated_at\", \"id\", \"caption\", \"hash\", \"revision\", \"is_actual\", "
        "\"data\", \"db_version\", \"is_published\", \"is_video_enabled\") VALUES (0, 5, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, row.id).bind(2, "Caption " + row.id).bind(3, fnv1a64(row.id)).bind(4, row.revision).bind(5, row.is_actual);
    insert.bind_blob(6, blob_of(record)).bind(7, row.db_version).bind(8, row.is_published).bind(9, row.is_video_enabled).run();
    return db.last_insert_rowid();
}

}  // namespace korvanta::testing
