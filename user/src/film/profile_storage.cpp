#include "korvanta/user/film/profile_storage.h"

#include "korvanta/common/hash.h"
#include "korvanta/common/log.h"
#include "korvanta/common/platform.h"
#include "korvanta/user/lut_files.h"
#include "korvanta/user/print/profile_storage.h"
#include "storage_schema.h"

#include <chrono>
#include <cstdlib>

namespace korvanta::platform {

namespace film {

namespace {

/// One row of "profiles", in column order.
struct ProfileRow {
    std::int32_t index = 0;
    std::int32_t ordered_index = 0;
    std::int64_t updated_at = 0;
    std::string id;
    std::string caption;
    std::uint64_t hash = 0;
    std::uint16_t revision = 0;
    bool is_actual = true;
    std::vector<std::uint8_t> data;
    std::int32_t db_version = 0;
    bool is_published = false;
    bool is_video_enabled = true;
    bool is_photo_enabled = true;
    std::int32_t color_type = 0;
    std::int32_t film_type = 0;
};

constexpr const char* row_columns =
    "\"index\", \"ordered_index\", \"updated_at\", \"id\", \"caption\", \"hash\", \"revision\", \"is_actual\", \"data\", "
    "\"db_version\", \"is_published\", \"is_video_enabled\", \"is_photo_enabled\", \"color_type\", \"film_type\"";

/// The listing: actual, video-enabled rows, published ones unless test mode is on, by id.
constexpr const char* listing_sql =
    "SELECT \"index\", \"id\" FROM \"profiles\" WHERE \"is_actual\" = 1 AND \"db_version\" >= -1 AND \"is_video_enabled\" = 1 "
    "AND (\"is_published\" = 1 OR ?) ORDER BY \"id\"";

ProfileRow read_row(const sqlite::Statement& query) {
    ProfileRow row;
    row.index = query.column_int32(0);
    row.ordered_index = query.column_int32(1);
    row.updated_at = query.column_int64(2);
    row.id = query.column_text(3);
    row.caption = query.column_text(4);
    row.hash = query.column_uint64(5);
    row.revision = static_cast<std::uint16_t>(query.column_int64(6));
    row.is_actual = query.column_bool(7);
    row.data = query.column_blob(8);
    row.db_version = query.column_int32(9);
    row.is_published = query.column_bool(10);
    row.is_video_enabled = query.column_bool(11);
    row.is_photo_enabled = query.column_bool(12);
    row.color_type = query.column_int32(13);
    row.film_type = query.column_int32(14);
    return row;
}

void write_row(sqlite::Connection& connection, const ProfileRow& row) {
    auto update = connection.prepare(
        "UPDATE \"profiles\" SET \"ordered_index\" = ?, \"updated_at\" = ?, \"id\" = ?, \"caption\" = ?, \"hash\" = ?, \"revision\" = ?, "
        "\"is_actual\" = ?, \"data\" = ?, \"db_version\" = ?, \"is_published\" = ?, \"is_video_enabled\" = ?, \"is_photo_enabled\" = ?, "
        "\"color_type\" = ?, \"film_type\" = ? WHERE \"index\" = ?");
    update.bind(1, row.ordered_index).bind(2, row.updated_at).bind(3, row.id).bind(4, row.caption).bind(5, row.hash);
    update.bind(6, static_cast<std::int32_t>(row.revision)).bind(7, row.is_actual).bind_blob(8, row.data).bind(9, row.db_version);
    update.bind(10, row.is_published).bind(11, row.is_video_enabled).bind(12, row.is_photo_enabled).bind(13, row.color_type);
    update.bind(14, row.film_type).bind(15, row.index).run();
}

bool test_mode() { return std::getenv("KORVANTA_TEST_MODE_PROFILES") != nullptr; }

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

ProfileStorage::ProfileStorage(const std::string& dir, bool read_only) : ProfileStorage(dir, "film_profiles_1_4.db", read_only) {}

ProfileStorage::ProfileStorage(const std::string& dir, const std::string& db_name, bool read_only)
    : read_only(read_only), dir(dir), db_name(db_name), db_path(dir + "/" + db_name) {
    if (!file_access_ok(dir, access_read))
        KORVANTA_LOG(" **** ProfileStorage[%s] Error: %s %s %s:%i", db_name.c_str(), "storage container dir is not created", dir.c_str(),
                     __FILE__, __LINE__);
    if (!read_only) {
        std::lock_guard guard(lock);
        refresh();
    }
}

ProfileStorage::~ProfileStorage() = default;

nonstd::expected<ProfileInfo, Error> ProfileStorage::find_profile(sqlite::Connection& connection, std::uint64_t hash,
                                                                 std::int32_t db_version) const {
    auto query = connection.prepare(
        "SELECT \"data\" FROM \"profiles\" WHERE \"hash\" = ? AND \"is_actual\" = 1 AND \"db_version\" >= ? ORDER BY \"revision\" DESC");
    query.bind(1, hash).bind(2, db_version);
    if (!query.step()) return nonstd::make_unexpected(Error{ErrorCode::not_found, "Film profile has not been found..."});
    const auto blob = query.column_blob_view(0);
    ProfileInfo record(decode_record_blob(blob.data(), blob.size()));
    if (!is_contained_local_path(record.local_path))
        return nonstd::make_unexpected(
            Error{ErrorCode::access_error, format_string("Film profile %s has a local path outside its storage folder", record.id.c_str())});
    return record;
}

nonstd::expected<ProfileInfo, Error> ProfileStorage::get_profile(const std::string& id, std::int32_t db_version) const {
    std::lock_guard guard(lock);
    try {
        sqlite::Connection connection = make_storage(db_path, read_only, false).connect();
        return find_profile(connection, fnv1a64(id), db_version);
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error{ErrorCode::runtime_failure, e.what()});
    } catch (...) {
        return nonstd::make_unexpected(Error{ErrorCode::runtime_failure, "unknown"});
    }
}

std::vector<std::string> ProfileStorage::select_listed_ids(sqlite::Connection& connection) const {
    std::vector<std::string> ids;
    auto query = connection.prepare(listing_sql);
    query.bind(1, test_mode());
    while (query.step()) {
        // Revisions of one id stand together in the id order; the id is listed once.
        std::string id = query.column_text(1);
        if (ids.empty() || ids.back() != id) ids.push_back(std::move(id));
    }
    return ids;
}

nonstd::expected<std::vector<std::string>, Error> ProfileStorage::get_profile_ids() const {
    std::lock_guard guard(lock);
    try {
        sqlite::Connection connection = make_storage(db_path, read_only, false).connect();
        return select_listed_ids(connection);
    } catch (const std::exception& e) {
        KORVANTA_LOG(" **** ProfileStorage[%s] Error: %s", db_name.c_str(), e.what());
        return nonstd::make_unexpected(Error{ErrorCode::runtime_failure, e.what()});
    }
}

std::int32_t ProfileStorage::get_ordered_index(const std::string& id) const {
    std::lock_guard guard(lock);
    try {
        sqlite::Connection connection = make_storage(db_path, read_only, false).connect();
        auto query = connection.prepare("SELECT \"ordered_index\" FROM \"profiles\" WHERE \"hash\" = ? AND \"is_actual\" = 1");
        query.bind(1, fnv1a64(id));
        return query.step() ? query.column_int32(0) : -1;
    } catch (const std::exception& e) {
        KORVANTA_LOG(" **** ProfileStorage[%s] Error: %s", db_name.c_str(), e.what());
        return -1;
    }
}

void ProfileStorage::renumber(sqlite::Connection& connection) const {
    std::vector<std::pair<std::int32_t, std::string>> rows;
    {
        auto query = connection.prepare(listing_sql);
        query.bind(1, test_mode());
        while (query.step()) rows.emplace_back(query.column_int32(0), query.column_text(1));
    }
    auto update = connection.prepare("UPDATE \"profiles\" SET \"ordered_index\" = ? WHERE \"index\" = ?");
    std::int32_t position = -1;
    const std::string* previous = nullptr;
    for (const auto& [index, id] : rows) {
        // Every revision of a profile takes the profile's position in `get_profile_ids`.
        if (!previous || *previous != id) ++position;
        previous = &id;
        update.bind(1, position).bind(2, index).run();
        update.reset();
    }
}

Error ProfileStorage::update_profile(sqlite::Connection& connection, const ProfileInfo& record, bool force) const {
    if (read_only) return Error{ErrorCode::storage_error, "Profile db is read only"};
    try {
        const std::uint64_t hash = fnv1a64(record.id);
        const auto stored_revision = static_cast<std::uint16_t>(record.revision);
        bool needed = force;
        {
            auto query = connection.prepare(
                "SELECT \"revision\", \"db_version\", \"is_published\" FROM \"profiles\" WHERE \"hash\" = ? AND \"is_actual\" = 1 "
                "ORDER BY \"revision\" DESC");
            query.bind(1, hash);
            // The row keeps 16 bits of the revision: compared with that, a revision above 65535
            // is current once written, instead of being rewritten on every start.
            if (!query.step() || query.column_int64(0) < stored_revision || query.column_int32(1) < record_db_version ||
                query.column_bool(2) != record.is_published)
                needed = true;
        }
        if (!needed) {
            KORVANTA_LOG(" **** ProfileStorage[%s] profile %s is actual", db_name.c_str(), record.id.c_str());
            return Error{ErrorCode::ok, {}};
        }
        nlohmann::json json;
        record.to_json(json);
        const std::vector<std::uint8_t> data = nlohmann::json::to_msgpack(json);
        auto remove = connection.prepare("DELETE FROM \"profiles\" WHERE \"id\" = ? AND \"revision\" <= ?");
        remove.bind(1, record.id).bind(2, record.revision).run();
        auto insert = connection.prepare(
            "INSERT INTO \"profiles\" (\"ordered_index\", \"updated_at\", \"id\", \"caption\", \"hash\", \"revision\", \"is_actual\", \"data\", "
            "\"db_version\", \"is_published\", \"is_video_enabled\", \"is_photo_enabled\", \"color_type\", \"film_type\") "
            "VALUES (0, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, now_seconds()).bind(2, record.id).bind(3, record.caption).bind(4, hash).bind(5, static_cast<std::int32_t>(stored_revision));
        insert.bind_blob(6, data).bind(7, record_db_version).bind(8, record.is_published).bind(9, record.is_video_enabled);
        insert.bind(10, record.is_photo_enabled).bind(11, record.color_type).bind(12, record.film_type).run();
        renumber(connection);
        KORVANTA_LOG(" **** ProfileStorage[%s] profile %s is updated", db_name.c_str(), record.id.c_str());
        return Error{ErrorCode::ok, {}};
    } catch (const std::exception& e) {
        return Error{ErrorCode::runtime_failure, e.what()};
    } catch (...) {
        return Error{ErrorCode::runtime_failure, "unknown"};
    }
}

void ProfileStorage::refresh() {
    bool any_rows = true;
    try {
        sqlite::Connection connection = make_storage(db_path, false, true).connect();
        std::vector<ProfileRow> rows;
        {
            // Lower revisions first: completing a record replaces every revision up to its own,
            // so a lower one met later would be inserted again.
            auto query = connection.prepare(std::string("SELECT ") + row_columns + " FROM \"profiles\" ORDER BY \"id\", \"revision\"");
            while (query.step()) rows.push_back(read_row(query));
        }
        any_rows = !rows.empty();
        if (!any_rows) return;
        sqlite::Transaction transaction(connection);
        for (ProfileRow& row : rows) {
            // Each row is judged by its own record, so that a row whose file went missing for a
            // while becomes actual again once the file is back.
            std::optional<ProfileInfo> record;
            try {
                record.emplace(decode_record_blob(row.data.data(), row.data.size()));
            } catch (const nlohmann::json::exception& e) {
                KORVANTA_LOG(" **** ProfileStorage[%s] Error: %s", db_name.c_str(), e.what());
            }
            const bool contained = record && is_contained_local_path(record->local_path);
            const std::string lut_path = contained ? dir + record->local_path : std::string();
            row.is_actual = contained && file_access_ok(lut_path, access_read);
            write_row(connection, row);
            if (row.is_actual && !record->local_path.empty() && record->expand_mode < 0) {
                const auto metadata = read_mlut_metadata(lut_path);
                if (metadata) {
                    record->expand_mode = metadata->get_expand_blending_mode();
                    record->expand_impact = metadata->get_expand_impact();
                    update_profile(connection, *record, true);
                }
            }
        }
        transaction.commit();
    } catch (const std::exception& e) {
        KORVANTA_LOG(" **** ProfileStorage[%s] Error: %s", db_name.c_str(), e.what());
    }
    if (!any_rows) return;
    try {
        sqlite::Connection connection = make_storage(db_path, false, false).connect();
        sqlite::Transaction transaction(connection);
        renumber(connection);
        transaction.commit();
    } catch (const std::exception& e) {
        KORVANTA_LOG(" **** ProfileStorage[%s] Error: %s", db_name.c_str(), e.what());
    }
}

}  // namespace film

namespace print {

ProfileStorage::ProfileStorage(const std::string& dir, bool read_only) : film::ProfileStorage(dir, "print_profiles_1_4.db", read_only) {}

}  // namespace print

}  // namespace korvanta::platform
