#pragma once

/// The user's library of film profiles: "film_profiles_1_4.db" in the profile container folder,
/// one row per stored revision of a profile, whose LUT files lie below the same folder.

#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"
#include "korvanta/user/film/profile_info.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace korvanta::platform {

namespace sqlite {
class Connection;
}

namespace film {

/// The `db_version` of every row this storage writes; lower stored values count as outdated.
inline constexpr std::int32_t record_db_version = 172;

class ProfileStorage {
public:
    /// Never fails. A writable storage refreshes the database once: it marks each row actual
    /// when its LUT file can be read (and actual again when a missing file has come back),
    /// completes records that lack their expand settings from the file, and renumbers the
    /// listing order.
    ProfileStorage(const std::string& dir, bool read_only);
    virtual ~ProfileStorage();
    ProfileStorage(const ProfileStorage&) = delete;
    ProfileStorage& operator=(const ProfileStorage&) = delete;

    /// The record of the highest actual revision of `id` whose "db_version" is at least
    /// `db_version`, published or not: 602 "Film profile has not been found..." when there is
    /// none, 605 when its local path leaves the storage folder, 400 for a database or decoding
    /// failure.
    nonstd::expected<ProfileInfo, Error> get_profile(const std::string& id, std::int32_t db_version) const;
    /// The ids of the actual, video-enabled profiles (unpublished ones too while
    /// "KORVANTA_TEST_MODE_PROFILES" is set), by id, each once. A failure of the query is an
    /// error rather than a shorter list.
    nonstd::expected<std::vector<std::string>, Error> get_profile_ids() const;
    /// The listing position of an actual row of `id`, or -1.
    std::int32_t get_ordered_index(const std::string& id) const;

    const std::string& get_dir() const noexcept { return dir; }
    const std::string& get_db_path() const noexcept { return db_path; }

protected:
    ProfileStorage(const std::string& dir, const std::string& db_name, bool read_only);

private:
    void refresh();
    nonstd::expected<ProfileInfo, Error> find_profile(sqlite::Connection& connection, std::uint64_t hash, std::int32_t db_version) const;
    /// The listed ids in listing order, each once.
    std::vector<std::string> select_listed_ids(sqlite::Connection& connection) const;
    /// Gives each listed row its profile's listing position.
    void renumber(sqlite::Connection& connection) const;
    /// Writes `record` as a new row unless an actual row of it is current (or `force`).
    Error update_profile(sqlite::Connection& connection, const ProfileInfo& record, bool force) const;

    bool read_only;
    std::string dir;
    std::string db_name;
    std::string db_path;
    mutable std::mutex lock;
};

}  // namespace film

}  // namespace korvanta::platform
