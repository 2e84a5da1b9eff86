/*
 * Turns film and camera profile records from JSON into structs and back, decodes MessagePack blobs
 * into JSON, and checks the form of local paths. Each field read goes through read_optional or
 * read_required; both leave the conversion to checked_get_to and differ only in how they take an
 * absent key. Film records insist on a core set of keys, while the camera types accept any subset.
 * Readers and to_json methods share literal key names, so the two sides must change together.
 */
#include "korvanta/user/camera/profile_info.h"
#include "korvanta/user/film/profile_info.h"

#include "bounded_json.h"

namespace korvanta::platform {

namespace {

/// Reads `key` into `field` when the object holds it.
template <typename T>
void read_optional(const nlohmann::json& json, const char* key, T& field) {
    // A key present with a null value does not count as absent: it goes to the conversion. JSON
    // that is not an object also gives end(), so the field keeps its value.
    const auto member = json.find(key);
    if (member != json.end()) checked_get_to(*member, field);
}

template <typename T>
void read_required(const nlohmann::json& json, const char* key, T& field) {
    // at() throws when the key is missing or json is not an object, which ends the caller's read.
    checked_get_to(json.at(key), field);
}

}  // namespace

bool is_contained_local_path(std::string_view local_path) {
    if (local_path.empty()) return true;  // the folder itself
    // An embedded NUL would cut the path short wherever it is used as a C string.
    if (local_path.front() != '/' || local_path.find('\0') != std::string_view::npos) return false;
    // Skips the leading slash and tests whole segments: "/a/../b" yields "a", then "..", and is
    // refused, while "/a..b" is one segment and passes. With <=, a trailing slash gives a last
    // empty segment, since substr accepts a start equal to the size.
    std::size_t start = 1;
    while (start <= local_path.size()) {
        const std::size_t end = std::min(local_path.find('/', start), local_path.size());
        if (local_path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

nlohmann::json decode_record_blob(const void* data, std::size_t size) {
    return parse_bounded_msgpack(std::span(static_cast<const std::uint8_t*>(data), size));
}

namespace film {

ProfileInfo::ProfileInfo(const nlohmann::json& json) { from_json(json); }

// Fields are assigned one by one, so a throw midway leaves the earlier ones already changed.
void ProfileInfo::from_json(const nlohmann::json& json) {
    read_required(json, "id", id);
    read_required(json, "author", author);
    read_required(json, "caption", caption);
    read_required(json, "maintainer", maintainer);
    read_required(json, "revision", revision);
    read_required(json, "url", url);
    read_required(json, "file_size", file_size);
    read_optional(json, "download_count", download_count);
    if (json.contains("exports")) {
        // Both members must be present: the inserting access turns a missing one into null,
        // whose conversion raises the type error.
        nlohmann::json exported = json["exports"];
        // exported is a copy, so members inserted by [] do not reach the caller's const object.
        checked_get_to(exported["count"], exports.count);
        checked_get_to(exported["files"], exports.files);
    }
    read_optional(json, "updated_at", updated_at);
    read_required(json, "datetime", datetime);
    read_optional(json, "description", description);
    read_optional(json, "tags", tags);
    // An absent optional key keeps the value already held. The path is cleared first, so that
    // reading into a used object cannot retain the previous record's path.
    local_path.clear();
    read_optional(json, "local_path", local_path);
    read_optional(json, "is_published", is_published);
    read_optional(json, "is_photo_enabled", is_photo_enabled);
    read_optional(json, "is_video_enabled", is_video_enabled);
    read_optional(json, "ISO_index", ISO_index);
    read_optional(json, "expand_mode", expand_mode);
    read_optional(json, "expand_impact", expand_impact);
    read_optional(json, "color_type", color_type);
    read_optional(json, "film_type", film_type);
}

void ProfileInfo::to_json(nlohmann::json& json) const {
    json["id"] = id;
    json["url"] = url;
    json["file_size"] = file_size;
    json["revision"] = revision;
    json["updated_at"] = updated_at;
    json["local_path"] = local_path;
    json["caption"] = caption;
    json["description"] = description;
    json["author"] = author;
    json["maintainer"] = maintainer;
    json["tags"] = tags;
    json["is_published"] = is_published;
    json["is_photo_enabled"] = is_photo_enabled;
    json["is_video_enabled"] = is_video_enabled;
    json["download_count"] = download_count;
    json["datetime"] = datetime;
    json["ISO_index"] = ISO_index;
    json["expand_mode"] = expand_mode;
    json["expand_impact"] = expand_impact;
    json["color_type"] = color_type;
    json["film_type"] = film_type;
    // Each inner pair starts with a string, so nlohmann builds an object with two members, not an
    // array of arrays.
    json["exports"] = {{"count", exports.count}, {"files", exports.files}};
}

}  // namespace film

namespace camera {

// No key is required: an empty object leaves every member at its initial value without a throw.
ProfileInfo::ProfileInfo(const nlohmann::json& json) {
    read_optional(json, "id", id);
    read_optional(json, "caption", caption);
    read_optional(json, "description", description);
    read_optional(json, "url", url);
    read_optional(json, "revision", revision);
    read_optional(json, "file_size", file_size);
    read_optional(json, "updated_at", updated_at);
    read_optional(json, "local_path", local_path);
    read_optional(json, "is_photo_enabled", is_photo_enabled);
    read_optional(json, "is_published", is_published);
    read_optional(json, "is_video_enabled", is_video_enabled);
    read_optional(json, "vendor_id", vendor_id);
    read_optional(json, "model_id", model_id);
    read_optional(json, "format_id", format_id);
    read_optional(json, "author", author);
    read_optional(json, "maintainer", maintainer);
    read_optional(json, "tags", tags);
}

VendorInfo::VendorInfo(const nlohmann::json& json) {
    read_optional(json, "id", id);
    read_optional(json, "name", name);
    read_optional(json, "caption", caption);
    read_optional(json, "description", description);
}

// Assigns key by key, so a null json becomes an object and members under other keys stay.
void VendorInfo::to_json(nlohmann::json& json) const {
    json["id"] = id;
    json["name"] = name;
    json["caption"] = caption;
    json["description"] = description;
}

ModelInfo::ModelInfo(const nlohmann::json& json) {
    read_optional(json, "id", id);
    read_optional(json, "name", name);
    read_optional(json, "caption", caption);
    read_optional(json, "description", description);
    read_optional(json, "formats", formats);
    read_optional(json, "vendor_id", vendor_id);
}

void ModelInfo::to_json(nlohmann::json& json) const {
    json["id"] = id;
    json["name"] = name;
    json["caption"] = caption;
    json["description"] = description;
    json["formats"] = formats;
    json["vendor_id"] = vendor_id;
}

}  // namespace camera

}  // namespace korvanta::platform
