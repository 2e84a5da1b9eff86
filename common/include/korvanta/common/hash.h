#pragma once

/// 64-bit FNV-1a, the hash of every id and path the system stores or compares across
/// processes (state, print catalogue, profile databases). Never substitute `std::hash`:
/// its value differs between standard libraries and the hashes are kept on disk.

#include <cstdint>
#include <string_view>

namespace korvanta {

inline constexpr std::uint64_t fnv1a64_offset_basis = 14695981039346656037ull;
inline constexpr std::uint64_t fnv1a64_prime = 1099511628211ull;

/// FNV-1a of the text's bytes (UTF-8 for ids and paths).
constexpr std::uint64_t fnv1a64(std::string_view text) noexcept {
    std::uint64_t hash = fnv1a64_offset_basis;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= fnv1a64_prime;
    }
    return hash;
}

/// FNV-1a continued over the eight bytes of a value, least significant first.
constexpr std::uint64_t fnv1a64_add(std::uint64_t hash, std::uint64_t value) noexcept {
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xffu;
        hash *= fnv1a64_prime;
    }
    return hash;
}

}  // namespace korvanta
