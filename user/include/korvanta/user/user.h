#pragma once

/// The process-wide user context: the user's folders, preferences and profile storages.

#include "korvanta/user/user_holder.h"

#include <cstdint>
#include <string>

namespace korvanta::platform {

/// The plug-in creates one per process with its identifier as the container name.
class User : public UserHolder {
public:
    User(const std::string& container, std::int32_t flags);

    /// container path + "/LUTs/camera", or the suffix alone when `relative`.
    virtual std::string get_camera_luts_path(bool relative) const;
    virtual std::string get_camera_luts_cache_path() const;
    virtual std::string get_film_luts_path(bool relative) const;
    virtual std::string get_film_luts_cache_path() const;
    virtual std::string get_print_luts_path(bool relative) const;
    virtual std::string get_print_luts_cache_path() const;
    ~User() override;
};

}  // namespace korvanta::platform
