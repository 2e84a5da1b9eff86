#pragma once

/// The reference to a profile LUT file that the camera, film and print settings share.

#include <cereal/cereal.hpp>

#include "korvanta/common/hash.h"

#include <cstdint>
#include <string>

namespace korvanta::states {

/// A profile's identifier and where its LUT file lies. Every hash is `fnv1a64`, the hash the
/// profile databases select rows by.
///
/// Copy construction keeps `id_hash`; assignment recomputes it from the assigned `id`. So a copy
/// of a default reference keeps the all-ones `id_hash`, while a reference assigned from the
/// default holds the hash of the empty string.
struct CLutFile {
    std::string id;
    bool is_exist = false;  ///< the file was found
    bool normalize = true;
    std::uint64_t id_hash = UINT64_MAX;  ///< all bits set: no identifier hashed yet
    std::string local_path;              ///< below the storage folder, with its own leading separator
    std::string cache_dir_path;
    std::string storage_dir_path;

    CLutFile() = default;
    CLutFile(const CLutFile& other) = default;
    CLutFile(CLutFile&& other) noexcept = default;
    CLutFile& operator=(const CLutFile& other);
    CLutFile& operator=(CLutFile&& other) noexcept;
    ~CLutFile() = default;

    std::string get_id() const { return id; }
    /// `storage_dir_path` followed directly by `local_path`.
    std::string get_file_path() const { return storage_dir_path + local_path; }
    std::string get_cache_dir_path() const { return cache_dir_path; }
    void set_cache_dir_path(const std::string& path) { cache_dir_path = path; }
    void set_storage_dir_path(const std::string& path) { storage_dir_path = path; }

    /// Takes a profile storage record's identifier (hashing it) and local file path.
    template <class Record>
    void set_record(const Record& record) {
        id_hash = fnv1a64(record.id);
        id = record.id;
        local_path = record.local_path;
    }

    /// Sets the identifier, its hash and the local path.
    void set_id(const std::string& identifier, const std::string& local);

    /// The document also holds the hashes of the three paths, computed while writing; reading
    /// takes the stored members only.
    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("id", id), cereal::make_nvp("is_exist", is_exist),
                cereal::make_nvp("normalize", normalize), cereal::make_nvp("id_hash", id_hash),
                cereal::make_nvp("local_path", local_path), cereal::make_nvp("cache_dir_path", cache_dir_path),
                cereal::make_nvp("storage_dir_path", storage_dir_path));
        if constexpr (Archive::is_saving::value) {
            archive(cereal::make_nvp("path_hash", fnv1a64(local_path)),
                    cereal::make_nvp("cache_dir_hash", fnv1a64(cache_dir_path)),
                    cereal::make_nvp("storage_dir_hash", fnv1a64(storage_dir_path)));
        }
    }
};

}  // namespace korvanta::states

// Registered although its serialize takes no version, so the document never carries it.
CEREAL_CLASS_VERSION(korvanta::states::CLutFile, 3)
