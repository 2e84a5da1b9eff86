#pragma once

/// The catalogue record of one film or print profile.

#include "korvanta/user/profile_record.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace korvanta::platform::film {

struct ProfileExports {
    std::uint32_t count = 0;
    std::uint32_t files = 0;

    bool operator==(const ProfileExports&) const = default;
};

/// JSON keys are the field names. Reading requires "id", "author", "caption", "maintainer",
/// "revision", "url", "file_size" and "datetime"; the rest keep their defaults when absent.
struct ProfileInfo : ProfileRecordBase {
    std::uint32_t download_count = 0;
    std::int64_t datetime = 0;  ///< creation time, seconds since 1970-01-01 UTC
    std::uint32_t ISO_index = 0;
    std::int32_t expand_mode = -1;  ///< -1: not set
    float expand_impact = 0.0f;
    std::int32_t color_type = 0;
    std::int32_t film_type = 0;
    ProfileExports exports;

    ProfileInfo() = default;
    /// The defaults, then `from_json`.
    explicit ProfileInfo(const nlohmann::json& json);

    /// Throws the JSON library's out-of-range error for a missing required key and its type
    /// error for a value of the wrong kind.
    void from_json(const nlohmann::json& json);
    /// Writes every key; what it writes always reads back.
    void to_json(nlohmann::json& json) const;

    bool operator==(const ProfileInfo&) const = default;
};

}  // namespace korvanta::platform::film
