#pragma once

/// The user's identity, data folders and preference document, behind a platform-neutral facade.

#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace korvanta::platform {

namespace impl {
class UserHolder;
}

/// Construction flags of a user context.
inline constexpr std::int32_t user_flag_read_only_preferences = 2;
inline constexpr std::int32_t user_flag_read_only_film_storage = 4;  ///< film and print storages
inline constexpr std::int32_t user_flag_read_only_camera_storage = 8;

/// The platform-neutral user context: forwards every operation to the platform implementation.
class UserHolder : public std::enable_shared_from_this<UserHolder> {
public:
    UserHolder(const std::string& container, std::int32_t flags);
    UserHolder(const UserHolder&) = delete;
    UserHolder& operator=(const UserHolder&) = delete;

    /// The container name given at construction (the plug-in identifier).
    virtual std::string get_container() const;
    /// The user's display name; empty when the system knows none.
    virtual std::string get_user_name() const;
    /// local root + "/korvanta/" + container.
    virtual std::string get_container_path() const;
    /// container path + "/preferences.json".
    virtual std::string get_preferences_path() const;
    /// The value stored under `key`; the null value when there is none.
    virtual nonstd::expected<nlohmann::json, Error> get_preference(const std::string& key) const;
    /// Stores `value` under `key`; 604 "Preference db is read only" with read-only preferences.
    virtual Error set_preference(const nlohmann::json& value, const std::string& key);
    /// Whether the preference document can be read.
    virtual Error check_preferences() const;
    virtual ~UserHolder();

    std::int32_t get_flags() const noexcept { return flags; }

private:
    std::int32_t flags;
    std::shared_ptr<impl::UserHolder> impl;
};

/// The local root of the user's data: "KORVANTA_USER_LOCAL", else an absolute "XDG_DATA_HOME",
/// else the home folder's ".local/share" (the home folder from "HOME" or the user's passwd
/// entry), else the temporary folder. Never empty, never the file system's root.
std::string get_local_data_root();

}  // namespace korvanta::platform
