/*
 * Assigns and re-identifies LUT references, recomputing `id_hash` from `id` on every path here so
 * that the two agree afterwards.
 */
#include "korvanta/states/clut_file.h"

#include <utility>

namespace korvanta::states {

CLutFile& CLutFile::operator=(const CLutFile& other) {
    id = other.id;
    is_exist = other.is_exist;
    normalize = other.normalize;
    // Hashed afresh rather than copied, since `other.id` may have been written directly, leaving
    // its stored hash behind.
    id_hash = fnv1a64(id);
    local_path = other.local_path;
    cache_dir_path = other.cache_dir_path;
    storage_dir_path = other.storage_dir_path;
    return *this;
}

// The same rule as copy assignment, so that `reference = CLutFile{}` rehashes too.
CLutFile& CLutFile::operator=(CLutFile&& other) noexcept {
    // A string moved onto itself may lose its text, so a self-move only refreshes the hash.
    if (this == &other) {
        id_hash = fnv1a64(id);
        return *this;
    }
    id = std::move(other.id);
    is_exist = other.is_exist;
    normalize = other.normalize;
    id_hash = fnv1a64(id);
    local_path = std::move(other.local_path);
    cache_dir_path = std::move(other.cache_dir_path);
    storage_dir_path = std::move(other.storage_dir_path);
    return *this;
}

void CLutFile::set_id(const std::string& identifier, const std::string& local) {
    id = identifier;
    id_hash = fnv1a64(id);
    local_path = local;
}

}  // namespace korvanta::states
