#pragma once

/// The storage objects of the profile databases: a database file with its schema, opened per
/// operation, whose schema is synchronised once per file and process.

#include "sqlite.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace korvanta::platform {

/// A database file described by a schema; each `connect` opens a fresh connection.
class StorageObject {
public:
    explicit StorageObject(std::string path) : path_(std::move(path)) {}
    sqlite::Connection connect() const { return sqlite::Connection(path_); }
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

/// Paths whose schema this process has synchronised (or tried to). A failed synchronisation
/// counts as done: it is not retried in this process.
class SchemaSyncRegistry {
public:
    /// Runs `synchronise` for `path` unless it ran before; concurrent first callers wait for the
    /// one run. Its failures are swallowed.
    void synchronise_once(const std::string& path, const std::function<void()>& synchronise);
    /// Adds an entry for `path` when it has none; returns its flag.
    std::shared_ptr<std::once_flag> register_path(const std::string& path);
    /// Whether `path` has an entry.
    bool registered(const std::string& path);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<std::once_flag>> flags_;
};

namespace film {

/// The film and print database schema: tables "profiles", "time_keys", "instance" and their
/// eight indexes.
const sqlite::Schema& schema();

/// The storage object over `path`; unless `read_only`, registers the path, and with `sync`
/// synchronises its schema on the first such call of the process.
StorageObject make_storage(const std::string& path, bool read_only, bool sync);

SchemaSyncRegistry& schema_sync_registry();

}  // namespace film

namespace camera {

/// The camera database schema: tables "vendors", "models", "formats", "profiles" and their
/// eight indexes. The "updated_at" defaults hold the time the schema was first described.
const sqlite::Schema& schema();

/// As the film factory, always synchronising when writable, with a registry of its own.
StorageObject make_storage(const std::string& path, bool read_only);

SchemaSyncRegistry& schema_sync_registry();

}  // namespace camera

}  // namespace korvanta::platform
