#pragma once

/// The user's library of camera profiles: vendors, models and camera profiles in
/// "camera_profile_1_4.db" of the profile container folder.

#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"
#include "korvanta/user/camera/profile_info.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace korvanta::platform::camera {

class ProfileStorage {
public:
    /// Never fails. A writable storage synchronises the schema and fills in the id hash of rows
    /// written without it. "KORVANTA_TEST_MODE_PROFILES" is read once, here: while it is set,
    /// unpublished rows are listed and found too.
    ProfileStorage(const std::string& dir, bool read_only);
    ProfileStorage(const ProfileStorage&) = delete;
    ProfileStorage& operator=(const ProfileStorage&) = delete;

    /// Published vendors by name. A failed query gives an empty list; a row whose record does
    /// not decode is left out.
    std::vector<VendorInfo> get_vendors() const;
    /// Published models of a vendor by name, as `get_vendors`.
    std::vector<ModelInfo> get_models(const std::string& vendor_id) const;
    /// Published, video-enabled camera profiles of a vendor and model by caption, whose
    /// "db_version" is at least `db_version`; as `get_vendors`.
    std::vector<ProfileInfo> get_formats(const std::string& vendor_id, const std::string& model_id, std::int32_t db_version) const;
    /// The published profile of that id: 602 "Camera profile has not been found..." when there
    /// is none, 605 when its local path leaves the storage folder, 400 for a database or
    /// decoding failure.
    nonstd::expected<ProfileInfo, Error> get_profile(const std::string& id, std::int32_t db_version) const;

    const std::string& get_dir() const noexcept { return dir; }
    const std::string& get_db_path() const noexcept { return db_path; }

private:
    void repair_hashes();

    bool read_only;
    std::string dir;
    std::string db_path;
    mutable std::mutex lock;
    bool test_mode;
};

}  // namespace korvanta::platform::camera
