#include "korvanta/user/profile_cache.h"

#include "korvanta/common/hash.h"
#include "korvanta/common/log.h"
#include "korvanta/common/platform.h"

namespace korvanta {

std::uint64_t ProfileCache::make_key(const std::string& path, const StreamSpace& space, std::int32_t space_option,
                                     const void* command_queue) {
    // Signed terms are sign-extended; the sum wraps.
    return fnv1a64(path) + fnv1a64(space.id) + static_cast<std::uint64_t>(static_cast<std::int64_t>(space_option)) +
           10u * static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(command_queue)) +
           100000u * static_cast<std::uint64_t>(static_cast<std::int64_t>(space.type));
}

std::shared_ptr<CameraProfile> ProfileCache::get_camera_profile(const void* command_queue, const std::string& path,
                                                                const std::string& cache_dir, std::span<const std::uint8_t> key,
                                                                const StreamSpace& space, std::int32_t space_option) {
    if (path.empty()) return nullptr;
    if (!file_access_ok(path, access_exists)) {
        KORVANTA_LOG(" **********  Camera Profile Cache error: file %s not found", path.c_str());
        return nullptr;
    }
    std::lock_guard lock(mutex);
    const std::uint64_t entry = make_key(path, space, space_option, command_queue);
    if (const auto found = camera_profiles.find(entry); found != camera_profiles.end()) return found->second;
    const auto data = read_clut(path, key, cache_dir);
    if (!data) {
        KORVANTA_LOG(" **********  Camera Profile Cache error: %s", data.error().message().c_str());
        return nullptr;
    }
    auto profile = std::make_shared<CameraProfile>(command_queue, space, space_option, false);
    // Kept even when the image does not decode: the kernel then copies the image through.
    [[maybe_unused]] const Error loaded = profile->load(*data);
    camera_profiles.emplace(entry, profile);
    return profile;
}

std::shared_ptr<FilmProfile> ProfileCache::get_film_profile(const void* command_queue, const std::string& path, const std::string& cache_dir,
                                                            std::span<const std::uint8_t> key, const StreamSpace& space,
                                                            std::int32_t space_option) {
    if (path.empty()) return nullptr;
    if (!file_access_ok(path, access_exists)) {
        KORVANTA_LOG(" **********  Film Profile Cache error: file %s not found", path.c_str());
        return nullptr;
    }
    std::lock_guard lock(mutex);
    const std::uint64_t entry = make_key(path, space, space_option, command_queue);
    if (const auto found = film_profiles.find(entry); found != film_profiles.end()) return found->second;
    const auto data = read_mlut(path, key, cache_dir);
    if (!data) {
        KORVANTA_LOG(" **********  Film Profile Cache error: %s", data.error().message().c_str());
        return nullptr;
    }
    KORVANTA_LOG(" **********  Film Profile Cache load: %s: %s from cache dir: %s", data->get_id().c_str(), path.c_str(), cache_dir.c_str());
    auto profile = std::make_shared<FilmProfile>(command_queue, CLut::type_3d, space, space_option, false);
    if (const Error loaded = profile->load(*data)) {
        KORVANTA_LOG(" **********  Film Profile Cache error: %s", loaded.message().c_str());
        return nullptr;
    }
    film_profiles.emplace(entry, profile);
    return profile;
}

void ProfileCache::clear() {
    std::lock_guard lock(mutex);
    camera_profiles.clear();
    film_profiles.clear();
}

// The caches outlive every other static: their profiles hold GPU textures, whose release needs
// the device contexts and the driver's per-thread state, both gone by the time statics are
// destroyed at exit. The process's end frees the memory.
ProfileCache& get_camera_profile_cache() {
    static ProfileCache* const cache = new ProfileCache;
    return *cache;
}

ProfileCache& get_film_profile_cache() {
    static ProfileCache* const cache = new ProfileCache;
    return *cache;
}

}  // namespace korvanta
