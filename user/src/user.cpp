/*
 * Opens the camera, film and print storages of one user container and builds the paths of its LUT
 * folders. The base class supplies the container path, which the storages receive and the path
 * getters prepend unless a relative path is asked for.
 */
#include "korvanta/user/user.h"

#include <array>
#include <string_view>

namespace korvanta::platform {

namespace {

/// The LUT folders below the container folder.
enum class LutFolder { camera, camera_cache, film, film_cache, print, print_cache };

// Indexed by LutFolder's value, so both lists must keep the same order and length: film_cache is 3
// and selects "/LUTs/film/cache".
constexpr std::array<std::string_view, 6> lut_folder_suffixes = {
    "/LUTs/camera", "/LUTs/camera/cache", "/LUTs/film", "/LUTs/film/cache", "/LUTs/print", "/LUTs/print/cache",
};

// A plain join that creates no folder; the suffix brings the separating slash, so a relative
// result also starts with one.
std::string lut_folder(const User& user, LutFolder folder, bool relative) {
    return (relative ? std::string() : user.get_container_path()) +
           std::string(lut_folder_suffixes[static_cast<std::size_t>(folder)]);
}

}  // namespace

// The base is constructed first, so get_container_path works here. Film and print share one
// read-only flag.
User::User(const std::string& container, std::int32_t flags) : UserHolder(container, flags) {
    const bool film_read_only = (flags & user_flag_read_only_film_storage) != 0;
    camera_storage = std::make_shared<camera::ProfileStorage>(get_container_path(), (flags & user_flag_read_only_camera_storage) != 0);
    film_storage = std::make_shared<film::ProfileStorage>(get_container_path(), film_read_only);
    print_storage = std::make_shared<print::ProfileStorage>(get_container_path(), film_read_only);
}

// Fixes the release order, with film last, while the base is still alive. A storage also held
// elsewhere outlives this reset.
User::~User() {
    camera_storage.reset();
    print_storage.reset();
    film_storage.reset();
}

std::string User::get_camera_luts_path(bool relative) const { return lut_folder(*this, LutFolder::camera, relative); }
std::string User::get_camera_luts_cache_path() const { return lut_folder(*this, LutFolder::camera_cache, false); }
std::string User::get_film_luts_path(bool relative) const { return lut_folder(*this, LutFolder::film, relative); }
std::string User::get_film_luts_cache_path() const { return lut_folder(*this, LutFolder::film_cache, false); }
std::string User::get_print_luts_path(bool relative) const { return lut_folder(*this, LutFolder::print, relative); }
std::string User::get_print_luts_cache_path() const { return lut_folder(*this, LutFolder::print_cache, false); }

}  // namespace korvanta::platform
