#pragma once

/// 64-bit FNV-1a, the hash of every id and path the system stores or compares across
/// processes (state, print catalogue, profile databases). Never substitute `std::hash`:
/// its value differs between standard libraries and the hashes are kept on disk.

#include <cstddef>
#include <cstdint>
#include <span>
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

/// FNV-1a of raw bytes.
constexpr std::uint64_t fnv1a64(std::span<const std::byte> bytes) noexcept {
    std::uint64_t hash = fnv1a64_offset_basis;
    for (const std::byte b : bytes) {
        hash ^= static_cast<std::uint8_t>(b);
        hash *= fnv1a64_prime;
    }
    return hash;
}

/// FNV-1a of a 64-bit integer's 8 bytes in memory order (little-endian), as the
/// hash of an integer key.
constexpr std::uint64_t fnv1a64_u64(std::uint64_t value) noexcept {
    std::uint64_t hash = fnv1a64_offset_basis;
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xffu;
        hash *= fnv1a64_prime;
    }
    return hash;
}

}  // namespace korvanta
