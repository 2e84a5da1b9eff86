#include "korvanta/user/lut_files.h"

#include "korvanta/common/hash.h"
#include "korvanta/common/platform.h"
#include "korvanta/user/blowfish_cipher.h"
#include "bounded_json.h"

#include <exiv2/exiv2.hpp>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <fstream>
#include <iterator>
#include <mutex>

namespace korvanta {

namespace {

/// What tells the two kinds apart.
struct LutKind {
    const char* name;          ///< "clut" or "mlut", in messages and cache names
    const char* attributes_prefix;
    std::size_t payload_count;  ///< payload keys clutList[1] .. clutList[payload_count]
};

constexpr LutKind clut_kind{"clut", "Xmp.Korvanta.clutAttributes.undo[1]/rdf:", 1};
constexpr LutKind mlut_kind{"mlut", "Xmp.Korvanta.mlutAttributes.undo[1]/rdf:", 3};
constexpr const char* payload_key_prefix = "Xmp.Korvanta.mlutClutList.undo[1]/rdf:clutList[";

bool is_payload_key(const LutKind& kind, const std::string& key) {
    for (std::size_t n = 1; n <= kind.payload_count; ++n)
        if (key == payload_key_prefix + std::to_string(n) + "]") return true;
    return false;
}

/// The XMP toolkit is process-global: every parse, from its start to its release, runs alone.
std::mutex& xmp_mutex() {
    static std::mutex mutex;
    return mutex;
}

/// The file's size and modification time, which the cache copy records to notice a replaced file.
struct SourceStamp {
    std::int64_t size = -1;
    std::int64_t mtime_ns = -1;
};

SourceStamp stamp_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Writes through a temporary file and a rename, so that a reader never meets a half-written
/// copy; failures are silent (the copy is only a cache).
void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return;
    bool written = true;
    for (std::size_t offset = 0; written && offset < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + offset, bytes.size() - offset);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) offset += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, 0644);
    written = (::close(fd) == 0) && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

/// What the cache copy's metadata records of each deciphered payload, to notice a damaged one.
std::uint64_t payload_hash(std::span<const std::uint8_t> payload) {
    return fnv1a64(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
}

/// The record of either kind, before it is split into `ClutData` or `MlutData`.
struct LutRecord {
    XmpAttributes attributes;
    std::vector<std::vector<std::uint8_t>> payloads;
};

/// The cache copy, when it exists, is complete, matches the hashes of its payloads and was made
/// from the file as it is now. Throws the JSON library's errors for a damaged metadata file.
std::optional<LutRecord> read_cache_copy(const LutKind& kind, const std::string& path, std::span<const std::uint8_t> key,
                                         const std::string& cache_dir) {
    if (cache_dir.empty() || !file_access_ok(cache_dir, access_read_write)) return std::nullopt;
    const std::string base = lut_cache_base_name(cache_dir, kind.name, path);
    if (!file_access_ok(base + ".meta", access_read)) return std::nullopt;
    std::ifstream meta_file(base + ".meta", std::ios::binary);
    const nlohmann::json meta = parse_bounded_json(meta_file);

    // A replaced file is read afresh; a file that is gone is still served from the copy.
    const SourceStamp stamp = stamp_of(path);
    if (stamp.size >= 0 && meta.contains("source_size") && meta.contains("source_mtime_ns") &&
        (checked_integer<std::int64_t>(meta["source_size"]) != stamp.size ||
         checked_integer<std::int64_t>(meta["source_mtime_ns"]) != stamp.mtime_ns))
        return std::nullopt;

    LutRecord record;
    const std::size_t count = kind.payload_count == 1 ? 1 : checked_integer<std::size_t>(meta.at("lut_count"));
    const nlohmann::json& hashes = meta.at("payload_hashes");
    if (count == 0 || count > kind.payload_count || hashes.size() != count) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string file = kind.payload_count == 1 ? base + ".clut" : base + ".clut" + std::to_string(i);
        BlowfishCipher cipher(key);
        std::vector<std::uint8_t> payload;
        cipher.decrypt(read_bytes(file), payload);
        if (payload.empty() || payload_hash(payload) != checked_integer<std::uint64_t>(hashes.at(i))) return std::nullopt;
        record.payloads.push_back(std::move(payload));
    }
    for (const nlohmann::json& element : meta.at("meta"))
        record.attributes[element.at("key").get<std::string>()] =
            std::make_shared<Exiv2::XmpTextValue>(element.at("value").get<std::string>());
    return record;
}

void write_cache_copy(const LutKind& kind, const std::string& path, std::span<const std::uint8_t> key, const std::string& cache_dir,
                      const LutRecord& record) {
    const std::string base = lut_cache_base_name(cache_dir, kind.name, path);
    for (std::size_t i = 0; i < record.payloads.size(); ++i) {
        BlowfishCipher cipher(key);  // each file starts its own chain
        std::vector<std::uint8_t> enciphered;
        cipher.encrypt(record.payloads[i], enciphered);
        write_file_atomically(kind.payload_count == 1 ? base + ".clut" : base + ".clut" + std::to_string(i), enciphered);
    }
    nlohmann::json meta = nlohmann::json::object();
    nlohmann::json& hashes = meta["payload_hashes"] = nlohmann::json::array();
    for (const auto& payload : record.payloads) hashes.push_back(payload_hash(payload));
    nlohmann::json& attributes = meta["meta"] = nlohmann::json::array();
    for (const auto& [attribute_key, value] : record.attributes)
        attributes.push_back({{"key", attribute_key}, {"type_id", static_cast<int>(value->typeId())}, {"value", value->toString()}});
    if (kind.payload_count != 1) meta["lut_count"] = record.payloads.size();
    const SourceStamp stamp = stamp_of(path);
    meta["source_size"] = stamp.size;
    meta["source_mtime_ns"] = stamp.mtime_ns;
    const std::string text = meta.dump();
    // Written last, so that a copy is only ever found with its payload files in place.
    write_file_atomically(base + ".meta", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

nonstd::expected<LutRecord, Error> read_lut_file(const LutKind& kind, const std::string& path, std::span<const std::uint8_t> key,
                                                 const std::string& cache_dir) {
    try {
        // A damaged copy (an interrupted write, a changed disk) is only a missing one: the file
        // is read afresh and the copy written again.
        std::optional<LutRecord> cached;
        try {
            cached = read_cache_copy(kind, path, key, cache_dir);
        } catch (const std::exception&) {
        }
        if (cached) return std::move(*cached);

        std::ifstream file(path, std::ios::binary);
        if (!file)
            return nonstd::make_unexpected(
                Error{ErrorCode::not_found, format_string("%s xmp file %s could not be opened or found", kind.name, path.c_str())});
        const std::string packet{std::istreambuf_iterator<char>(file), {}};

        Exiv2::XmpData document;
        {
            std::lock_guard lock(xmp_mutex());
            Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
            const int rc = Exiv2::XmpParser::decode(document, packet);
            Exiv2::XmpParser::terminate();
            if (rc != 0)
                return nonstd::make_unexpected(
                    Error{ErrorCode::storage_error, format_string("%s xmp file %s could not be parsed", kind.name, path.c_str())});
        }

        LutRecord record;
        // One cipher for the whole document: its entries are enciphered as one chain.
        BlowfishCipher cipher(key);
        for (const Exiv2::Xmpdatum& datum : document) {
            const std::string datum_key = datum.key();
            if (!key.empty() && is_payload_key(kind, datum_key)) {
                std::vector<std::uint8_t> enciphered;
                base64_decode(datum.value().toString(), enciphered);
                std::vector<std::uint8_t> payload;
                cipher.decrypt(enciphered, payload);
                record.payloads.push_back(std::move(payload));
            } else {
                record.attributes[datum_key] = XmpValue(datum.value().clone().release());
            }
        }
        if (!cache_dir.empty()) write_cache_copy(kind, path, key, cache_dir, record);
        return record;
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error{ErrorCode::not_found, e.what()});
    }
}

}  // namespace

std::string lut_cache_base_name(const std::string& cache_dir, const char* prefix, const std::string& path) {
    return cache_dir + (cache_dir.ends_with('/') ? "" : "/") + prefix + "_" + std::to_string(fnv1a64(path));
}

nonstd::expected<ClutData, Error> read_clut(const std::string& path, std::span<const std::uint8_t> key, const std::string& cache_dir) {
    auto record = read_lut_file(clut_kind, path, key, cache_dir);
    if (!record) return nonstd::make_unexpected(record.error());
    ClutData data{path, cache_dir, std::move(record->attributes), {}};
    if (!record->payloads.empty()) data.payload = std::move(record->payloads.front());
    return data;
}

nonstd::expected<MlutData, Error> read_mlut(const std::string& path, std::span<const std::uint8_t> key, const std::string& cache_dir) {
    auto record = read_lut_file(mlut_kind, path, key, cache_dir);
    if (!record) return nonstd::make_unexpected(record.error());
    return MlutData{path, cache_dir, std::move(record->attributes), std::move(record->payloads)};
}

nonstd::expected<MlutData, Error> read_mlut_metadata(const std::string& path) { return read_mlut(path, {}, {}); }

XmpValue MlutData::get_attribute(const std::string& name) const {
    try {
        const auto found = attributes.find(mlut_kind.attributes_prefix + name);
        if (found == attributes.end() || !found->second) return nullptr;
        return XmpValue(found->second->clone().release());
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::string MlutData::get_caption() const {
    const XmpValue value = get_attribute("nscaption");
    return value ? value->toString() : std::string();
}

std::string MlutData::get_id() const {
    if (const XmpValue value = get_attribute("nsid")) return value->toString();
    std::string caption = get_caption();
    if (!caption.empty()) return caption;
    const std::size_t slash = path.rfind('/');
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    return stem;
}

std::int32_t MlutData::get_expand_blending_mode() const {
    const XmpValue value = get_attribute("nsexpandBlendingMode");
    return value ? static_cast<std::int32_t>(value->toLong(0)) : 0;
}

float MlutData::get_expand_impact() const {
    const XmpValue value = get_attribute("nsexpandImpact");
    return value ? value->toFloat(0) : 1.0f;
}

}  // namespace korvanta
