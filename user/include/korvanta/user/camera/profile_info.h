#pragma once

/// The catalogue records of the camera profile database: camera profiles, vendors and models.
/// Every key is optional when read; absent keys keep their defaults, a wrong kind throws the
/// JSON library's type error.

#include "korvanta/user/profile_record.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace korvanta::platform::camera {

struct ProfileInfo : ProfileRecordBase {
    std::string vendor_id;
    std::string model_id;
    std::string format_id;

    ProfileInfo() = default;
    explicit ProfileInfo(const nlohmann::json& json);

    bool operator==(const ProfileInfo&) const = default;
};

struct VendorInfo {
    std::string id;
    std::string name;
    std::string caption;
    std::string description;

    VendorInfo() = default;
    explicit VendorInfo(const nlohmann::json& json);
    void to_json(nlohmann::json& json) const;

    bool operator==(const VendorInfo&) const = default;
};

struct ModelInfo {
    std::string id;
    std::string name;
    std::string caption;
    std::string description;
    std::vector<std::string> formats;
    std::string vendor_id;

    ModelInfo() = default;
    explicit ModelInfo(const nlohmann::json& json);
    void to_json(nlohmann::json& json) const;

    bool operator==(const ModelInfo&) const = default;
};

}  // namespace korvanta::platform::camera
