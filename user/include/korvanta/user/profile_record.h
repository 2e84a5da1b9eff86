#pragma once

/// The catalogue fields that film, print and camera profile records share.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvanta::platform {

/// The fourteen fields every profile record carries, with their defaults.
struct ProfileRecordBase {
    std::string id;
    std::string url;
    std::uint64_t file_size = 0;
    std::int32_t revision = 0;
    std::int64_t updated_at = 0;  ///< seconds since 1970-01-01 UTC
    std::string local_path;       ///< below the profile container folder, with its leading separator
    std::string caption;
    std::string description;
    std::string author;
    std::string maintainer;
    std::string tags;
    bool is_published = false;
    bool is_photo_enabled = true;
    bool is_video_enabled = true;

    bool operator==(const ProfileRecordBase&) const = default;
};

/// True when `local_path`, appended to a storage folder, names something inside that folder: it
/// is empty or begins with the separator, and has no ".." component (nor a NUL). The storages refuse records
/// whose path fails this, so that a crafted database row never makes the plug-in read elsewhere.
bool is_contained_local_path(std::string_view local_path);

/// Decodes a MessagePack blob strictly (bytes after the first value are an error, as is nesting
/// deeper than `max_nesting_depth`); throws the JSON library's parse error.
nlohmann::json decode_record_blob(const void* data, std::size_t size);

}  // namespace korvanta::platform
