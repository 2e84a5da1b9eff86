#pragma once

/// The readers of profile LUT files: XMP documents holding a profile's attributes and its
/// enciphered LUT images as base64 payload entries. With a cache folder, a reader keeps a copy
/// there (a JSON metadata file and the enciphered payloads as raw bytes) and prefers it later.

#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Exiv2 {
class Value;
}

namespace korvanta {

/// An XMP value (a copy of Exiv2's value object); null for none.
using XmpValue = std::shared_ptr<const Exiv2::Value>;
/// Every datum of a document that is not a payload entry, by its full XMP key.
using XmpAttributes = std::map<std::string, XmpValue>;

/// What a CLUT file (a camera profile's one LUT) holds.
struct ClutData {
    std::string path;
    std::string cache_dir;
    XmpAttributes attributes;
    std::vector<std::uint8_t> payload;  ///< the deciphered LUT image file
};

/// What an MLUT file (a film or print profile's LUTs) holds.
struct MlutData {
    std::string path;
    std::string cache_dir;
    XmpAttributes attributes;
    std::vector<std::vector<std::uint8_t>> payloads;  ///< in document order, at most three

    /// The value under the MLUT attributes prefix followed by `name`; null when absent.
    XmpValue get_attribute(const std::string& name) const;
    /// "nscaption" as text; empty when absent.
    std::string get_caption() const;
    /// "nsid", else the caption, else the stem of the file name; empty when all are.
    std::string get_id() const;
    /// "nsexpandBlendingMode" as an integer; 0 when absent.
    std::int32_t get_expand_blending_mode() const;
    /// "nsexpandImpact" as a float; 1.0 when absent.
    float get_expand_impact() const;
};

/// Reads a CLUT file, deciphering its payload with `key`; through the cache copy in `cache_dir`
/// when there is one (none when empty). 602 when the file does not open (or for any failure
/// while reading), 604 when it is no XMP packet.
nonstd::expected<ClutData, Error> read_clut(const std::string& path, std::span<const std::uint8_t> key, const std::string& cache_dir);

/// As `read_clut` for an MLUT file with up to three payloads.
nonstd::expected<MlutData, Error> read_mlut(const std::string& path, std::span<const std::uint8_t> key, const std::string& cache_dir);

/// The attributes alone: `read_mlut` without key and cache, so that payload entries stay
/// attributes holding their base64 text.
nonstd::expected<MlutData, Error> read_mlut_metadata(const std::string& path);

/// The base name of the cache copy of `path` in `cache_dir` ("clut_" or "mlut_" by `prefix`).
std::string lut_cache_base_name(const std::string& cache_dir, const char* prefix, const std::string& path);

}  // namespace korvanta
