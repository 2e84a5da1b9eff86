#pragma once

/// The process-wide caches of GPU-resident profiles: one of camera profiles, one of film profiles
/// (which serves print profiles too). An entry is keyed by the LUT file, the input colour space,
/// an option and the command queue, and lives until the cache is cleared.

#include "korvanta/states/stream_space.h"
#include "korvanta/user/camera_profile.h"
#include "korvanta/user/film_profile.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

namespace korvanta {

class ProfileCache {
public:
    ProfileCache() = default;
    ProfileCache(const ProfileCache&) = delete;
    ProfileCache& operator=(const ProfileCache&) = delete;

    /// The camera profile of the CLUT file `path` for this queue and space, loaded on a miss
    /// (under the cache's lock). Empty for an empty path, a missing or unreadable file. A
    /// profile whose image does not decode is kept without table, so that the kernel copies
    /// the image through without reading the file again.
    std::shared_ptr<CameraProfile> get_camera_profile(const void* command_queue, const std::string& path, const std::string& cache_dir,
                                                      std::span<const std::uint8_t> key, const StreamSpace& space,
                                                      std::int32_t space_option);
    /// The film profile of the MLUT file `path`, with 3-D tables. Empty as above, and when a
    /// table fails to load, in which case nothing is kept and the next request tries again.
    std::shared_ptr<FilmProfile> get_film_profile(const void* command_queue, const std::string& path, const std::string& cache_dir,
                                                  std::span<const std::uint8_t> key, const StreamSpace& space, std::int32_t space_option);
    /// Removes every entry; profiles still held elsewhere stay valid.
    void clear();

    /// H(path) + H(space id) + option + 10 x queue + 100000 x space type, modulo 2^64.
    static std::uint64_t make_key(const std::string& path, const StreamSpace& space, std::int32_t space_option,
                                  const void* command_queue);

private:
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<CameraProfile>> camera_profiles;
    std::unordered_map<std::uint64_t, std::shared_ptr<FilmProfile>> film_profiles;
};

/// The process-wide camera profile cache, built empty on first use and never destroyed.
ProfileCache& get_camera_profile_cache();
/// The process-wide film profile cache (film and print profiles).
ProfileCache& get_film_profile_cache();

}  // namespace korvanta
