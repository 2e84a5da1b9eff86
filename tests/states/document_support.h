#pragma once

/// Writing and reading single state structures in tests, at their registered class versions or
/// at an older one.

#include "korvanta/states/document_archive.h"
#include "korvanta/states/document_reader.h"

#include <cereal/archives/json.hpp>
#include <rapidjson/document.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvanta::testing {

/// Archives `value` under `key` at the class version that the archive registers for `T`.
template <typename T>
std::string write_document(const T& value, const char* key) {
    states::DocumentOutputArchive archive;
    archive(cereal::make_nvp(key, value));
    return archive.finish();
}

/// Archives its value as it would be at class `version`, as a document of an older release
/// holds it.
template <typename T>
struct AtVersion {
    T& value;
    std::uint32_t version;

    template <class Archive>
    void save(Archive& archive) const {
        archive(cereal::make_nvp("cereal_class_version", version));
        value.serialize(archive, version);
    }
};

template <typename T>
std::string write_document_at(T value, const char* key, std::uint32_t version) {
    return write_document(AtVersion<T>{value, version}, key);
}

/// Reads `key` of the document into `value` with cereal's own input archive.
template <typename T>
void read_document(const std::string& document, const char* key, T& value) {
    std::istringstream stream(document);
    states::DocumentReader reader(stream);
    reader.archive()(cereal::make_nvp(key, value));
}

/// The keys of the object at `key` of the document's root, in document order.
inline std::vector<std::string> keys_of(const std::string& document, const char* key) {
    rapidjson::Document parsed;
    parsed.Parse(document.c_str());
    if (parsed.HasParseError() || !parsed.IsObject() || !parsed.HasMember(key) || !parsed[key].IsObject()) {
        throw std::runtime_error("no object " + std::string(key) + " in the document");
    }
    std::vector<std::string> keys;
    for (const auto& member : parsed[key].GetObject()) keys.emplace_back(member.name.GetString());
    return keys;
}

}  // namespace korvanta::testing
