/*
 * Declares the film and camera database schemas and sees that a path's schema is synchronised at
 * most once per registry. A writable make_storage call asks its registry for the path's flag, and
 * the first run through that flag opens a short-lived connection and hands it to
 * sqlite::synchronise_schema. Film and camera each hold their own registry and schema as function
 * statics, built on first use. Later connections open the file without checking the schema again.
 */
#include "storage_schema.h"

#include "korvanta/common/log.h"

#include <chrono>

namespace korvanta::platform {

void SchemaSyncRegistry::synchronise_once(const std::string& path, const std::function<void()>& synchronise) {
    // The registry's lock is released before call_once, so a slow synchronisation of one path does
    // not hold up others. The callback must not come back here for the same path, as it would wait
    // for itself.
    const std::shared_ptr<std::once_flag> flag = register_path(path);
    std::call_once(*flag, [&] {
        // Caught inside, so that a failed run still marks the flag done.
        try {
            synchronise();
        } catch (const std::exception& e) {
            KORVANTA_LOG(" **** ProfileStorage sync schema error: %s", e.what());
        }
    });
}

// Paths are compared as plain strings, so "a/b.db" and "a//b.db" get separate flags.
std::shared_ptr<std::once_flag> SchemaSyncRegistry::register_path(const std::string& path) {
    std::lock_guard lock(mutex_);
    // The lookup inserts a null pointer for a new path, and it is filled under the same lock, so
    // all callers share one flag.
    auto& entry = flags_[path];
    if (!entry) entry = std::make_shared<std::once_flag>();
    return entry;
}

// An entry says nothing of success: it is there before the synchronisation runs, after it fails,
// or when the path was only registered.
bool SchemaSyncRegistry::registered(const std::string& path) {
    std::lock_guard lock(mutex_);
    return flags_.contains(path);
}

namespace {

// The default is SQL text: "1" becomes DEFAULT 1, and an empty string declares no default.
sqlite::Column integer(const char* name, const char* default_value = "") { return {name, "INTEGER", false, default_value}; }
sqlite::Column text(const char* name) { return {name, "TEXT", false, ""}; }
sqlite::Column blob(const char* name) { return {name, "BLOB", false, ""}; }
// An INTEGER PRIMARY KEY is SQLite's row id, so an insert that omits it gets a number assigned.
sqlite::Column integer_key(const char* name) { return {name, "INTEGER", true, ""}; }
sqlite::Column text_key(const char* name) { return {name, "TEXT", true, ""}; }

// The connection closes on return; storage itself holds only the path.
void synchronise(const StorageObject& storage, const sqlite::Schema& schema) {
    sqlite::Connection connection = storage.connect();
    sqlite::synchronise_schema(connection, schema);
}

}  // namespace

namespace film {

// Column order matters, because synchronise_table matches by position. Columns added at the end
// with a default need only ALTER TABLE, while other changes rebuild the table. A "profiles" table
// that matches up to "data" has nine columns, and the six after it all have defaults, so they are
// appended. The unique index allows many revisions of an id but each pair only once.
const sqlite::Schema& schema() {
    static const sqlite::Schema description{
        .tables =
            {
                {"profiles",
                 {integer_key("index"), integer("ordered_index"), integer("updated_at"), text("id"), text("caption"), integer("hash"),
                  integer("revision"), integer("is_actual", "1"), blob("data"), integer("db_version", "0"), integer("is_published", "0"),
                  integer("is_video_enabled", "1"), integer("is_photo_enabled", "1"), integer("color_type", "0"),
                  integer("film_type", "0")}},
                {"time_keys", {integer_key("index"), integer("instance_id"), integer("updated_at"), integer("hash"), integer("time")}},
                {"instance", {integer_key("index"), integer("instance_id"), integer("updated_at"), integer("hash")}},
            },
        .indexes =
            {
                {"idx_profiles_table_id", true, "profiles", {"id", "revision"}},
                {"idx_profiles_table_ordered_index", false, "profiles", {"ordered_index"}},
                {"idx_profiles_table_hash", false, "profiles", {"hash"}},
                {"idx_profiles_table_db_version", false, "profiles", {"db_version"}},
                {"idx_profiles_actual", false, "profiles", {"hash", "is_actual", "db_version"}},
                {"idx_time_keys_time", false, "time_keys", {"instance_id", "time"}},
                {"idx_instance", false, "instance", {"index"}},
                {"idx_instance_hash", false, "instance", {"hash"}},
            },
    };
    return description;
}

SchemaSyncRegistry& schema_sync_registry() {
    static SchemaSyncRegistry registry;
    return registry;
}

StorageObject make_storage(const std::string& path, bool read_only, bool sync) {
    StorageObject storage(path);
    // Leaves before the registry is touched, so a read-only call neither opens the file here nor
    // counts as its first use.
    if (read_only) return storage;
    // Without sync the path gets an entry but its flag stays unset, so a later call with sync
    // still runs the synchronisation.
    if (sync)
        schema_sync_registry().synchronise_once(path, [&] { synchronise(storage, schema()); });
    else
        schema_sync_registry().register_path(path);
    return storage;
}

}  // namespace film

namespace camera {

const sqlite::Schema& schema() {
    static const sqlite::Schema description = [] {
        // Whole seconds since the epoch, taken once per process and used as the SQL default. It
        // differs between runs without causing a rebuild: a table created with DEFAULT 1000 still
        // matches a schema that now says 2000, since only the presence of a default is compared.
        const std::string now = std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
        const auto updated_at = [&] { return sqlite::Column{"updated_at", "INTEGER", false, now}; };
        return sqlite::Schema{
            .tables =
                {
                    {"vendors", {text_key("id"), text("name"), integer("is_published", "0"), updated_at(), blob("data")}},
                    {"models",
                     {text_key("id"), text("name"), text("vendor_id"), integer("is_published", "0"), updated_at(), blob("data")}},
                    {"formats",
                     {text_key("id"), text("name"), text("vendor_id"), integer("is_published", "0"), updated_at(), blob("data")}},
                    {"profiles",
                     {text_key("id"), integer("hash", "0"), text("caption"), integer("is_published", "0"),
                      integer("is_video_enabled", "0"), integer("is_photo_enabled", "0"), integer("db_version", "0"), updated_at(),
                      text("vendor_id"), text("model_id"), text("format_id"), integer("revision"), blob("data")}},
                },
            .indexes =
                {
                    {"idx_vendor_name", false, "vendors", {"name"}},
                    {"idx_model_name", false, "models", {"name"}},
                    {"idx_model_vendor_id", false, "models", {"vendor_id"}},
                    {"idx_format_name", false, "formats", {"name"}},
                    {"idx_format_vendor_id", false, "formats", {"vendor_id"}},
                    {"idx_profile_id", true, "profiles", {"vendor_id", "model_id", "format_id"}},
                    {"idx_profile_caption", false, "profiles", {"caption"}},
                    {"idx_profiles_table_hash", false, "profiles", {"hash"}},
                },
        };
    }();
    return description;
}

// Separate from the film registry, so the same path used with both would be synchronised once for
// each schema.
SchemaSyncRegistry& schema_sync_registry() {
    static SchemaSyncRegistry registry;
    return registry;
}

StorageObject make_storage(const std::string& path, bool read_only) {
    StorageObject storage(path);
    // The lambda finishes before this call returns, so capturing locals by reference holds. A
    // failed run is only logged, and the storage is returned all the same.
    if (!read_only) schema_sync_registry().synchronise_once(path, [&] { synchronise(storage, schema()); });
    return storage;
}

}  // namespace camera

}  // namespace korvanta::platform
