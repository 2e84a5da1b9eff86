#include "korvanta/user/camera/profile_storage.h"

#include "korvanta/common/hash.h"
#include "korvanta/common/log.h"
#include "korvanta/common/platform.h"
#include "storage_schema.h"

namespace korvanta::platform::camera {

namespace {

constexpr const char* db_name = "camera_profile_1_4.db";
constexpr std::int32_t repaired_db_version = 172;

/// Runs a list query whose column 0 is the record blob, keeping the rows that decode.
template <typename Record>
std::vector<Record> decode_rows(sqlite::Statement& query) {
    std::vector<Record> records;
    while (query.step()) {
        const auto blob = query.column_blob_view(0);
        try {
            records.emplace_back(decode_record_blob(blob.data(), blob.size()));
        } catch (const nlohmann::json::exception& e) {
            KORVANTA_LOG(" **** camera::ProfileStorage Error: %s", e.what());
        }
    }
    return records;
}

}  // namespace

ProfileStorage::ProfileStorage(const std::string& dir, bool read_only)
    : read_only(read_only), dir(dir), db_path(dir + "/" + db_name), test_mode(std::getenv("KORVANTA_TEST_MODE_PROFILES") != nullptr) {
    if (!file_access_ok(dir, access_read))
        KORVANTA_LOG(" **** camera::ProfileStorage Error: %s %s %s:%i", "storage container dir is not created", dir.c_str(), __FILE__, __LINE__);
    if (!read_only) repair_hashes();
}

void ProfileStorage::repair_hashes() {
    try {
        const StorageObject storage = make_storage(db_path, read_only);
        sqlite::Connection connection = storage.connect();
        std::vector<std::string> ids;
        {
            auto query = connection.prepare(
                "SELECT \"id\" FROM \"profiles\" WHERE \"hash\" = 0 AND \"db_version\" <= ? ORDER BY \"caption\"");
            query.bind(1, repaired_db_version);
            while (query.step()) ids.push_back(query.column_text(0));
        }
        sqlite::Transaction transaction(connection);
        auto update = connection.prepare("UPDATE \"profiles\" SET \"hash\" = ? WHERE \"id\" = ?");
        for (const std::string& id : ids) {
            update.bind(1, fnv1a64(id)).bind(2, id).run();
            update.reset();
        }
        transaction.commit();
    } catch (const std::exception& e) {
        // The storage stays usable; the rows keep hash 0 until a later writable start.
        KORVANTA_LOG(" **** camera::ProfileStorage Error: %s", e.what());
    }
}

std::vector<VendorInfo> ProfileStorage::get_vendors() const {
    std::lock_guard guard(lock);
    try {
        sqlite::Connection connection = make_storage(db_path, read_only).connect();
        auto query = connection.prepare("SELECT \"data\" FROM \"vendors\" WHERE (\"is_published\" = 1 OR ?) ORDER BY \"name\"");
        query.bind(1, test_mode);
        return decode_rows<VendorInfo>(query);
    } catch (const std::exception& e) {
        KORVANTA_LOG(" **** camera::ProfileStorage Error: %s", e.what());
        return {};
    }
}

std::vector<ModelInfo> ProfileStorage::get_models(const std::string& vendor_id) const {
    std::lock_guard guard(lock);
    try {
        sqlite::Connection connection = make_storage(db_path, read_only).connect();
        auto query = connection.prepare(
            "SELECT \"data\" FROM \"models\" WHERE (\"is_published\" = 1 OR ?) AND \"vendor_id\" = ? ORDER BY \"name\"");
        query.bind(1, test_mode).bind(2, vendor_id);
        return decode_rows<ModelInfo>(query);
    } catch (const std::exception& e) {
        KORVANTA_LOG(" **** camera::ProfileStorage Error: %s", e.what());
        return {};
    }
}

std::vector<ProfileInfo> ProfileStorage::get_formats(const std::string& vendor_id, const std::string& model_id,
                                                     std::int32_t db_version) const {
    std::lock_guard guard(lock);
    try {
        sqlite::Connection connection = make_storage(db_path, read_only).connect();
        auto query = connection.prepare(
            "SELECT \"data\" FROM \"profiles\" WHERE (\"is_published\" = 1 OR ?) AND \"vendor_id\" = ? AND \"model_id\" = ? "
            "AND \"is_video_enabled\" = 1 AND \"db_version\" >= ? ORDER BY \"caption\"");
        query.bind(1, test_mode).bind(2, vendor_id).bind(3, model_id).bind(4, db_version);
        return decode_rows<ProfileInfo>(query);
    } catch (const std::exception& e) {
        KORVANTA_LOG(" **** camera::ProfileStorage Error: %s", e.what());
        return {};
    }
}

nonstd::expected<ProfileInfo, Error> ProfileStorage::get_profile(const std::string& id, std::int32_t db_version) const {
    std::lock_guard guard(lock);
    try {
        sqlite::Connection connection = make_storage(db_path, read_only).connect();
        auto query = connection.prepare(
            "SELECT \"data\" FROM \"profiles\" WHERE \"hash\" = ? AND (\"is_published\" = 1 OR ?) AND \"db_version\" >= ?");
        query.bind(1, fnv1a64(id)).bind(2, test_mode).bind(3, db_version);
        if (!query.step()) return nonstd::make_unexpected(Error{ErrorCode::not_found, "Camera profile has not been found..."});
        const auto blob = query.column_blob_view(0);
        ProfileInfo record(decode_record_blob(blob.data(), blob.size()));
        if (!is_contained_local_path(record.local_path))
            return nonstd::make_unexpected(Error{ErrorCode::access_error, format_string("Camera profile %s has a local path outside its storage folder",
                                                                                       record.id.c_str())});
        return record;
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error{ErrorCode::runtime_failure, e.what()});
    } catch (...) {
        return nonstd::make_unexpected(Error{ErrorCode::runtime_failure, "unknown"});
    }
}

}  // namespace korvanta::platform::camera
