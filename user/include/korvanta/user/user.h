#pragma once

/// The process-wide user context: the user's folders, preferences and profile storages.

#include "korvanta/user/camera/profile_storage.h"
#include "korvanta/user/film/profile_storage.h"
#include "korvanta/user/print/profile_storage.h"
#include "korvanta/user/user_holder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvanta::platform {

/// The plug-in creates one per process with its identifier as the container name. The storages
/// live in the container folder; flags 4 and 8 make them read-only.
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

    /// Never null after construction.
    const std::shared_ptr<film::ProfileStorage>& get_film_storage() const noexcept { return film_storage; }
    const std::shared_ptr<print::ProfileStorage>& get_print_storage() const noexcept { return print_storage; }
    const std::shared_ptr<camera::ProfileStorage>& get_camera_storage() const noexcept { return camera_storage; }

private:
    std::shared_ptr<film::ProfileStorage> film_storage;
    std::shared_ptr<print::ProfileStorage> print_storage;
    std::shared_ptr<camera::ProfileStorage> camera_storage;
};

}  // namespace korvanta::platform
