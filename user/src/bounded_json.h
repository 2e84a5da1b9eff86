#pragma once

/// Readers of outside JSON and MessagePack that bound the nesting, and range-checked integers.
/// Failures throw the JSON library's own exceptions, which the callers already catch.

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <istream>
#include <limits>
#include <span>
#include <string>

namespace korvanta {

/// One MessagePack value, strictly (bytes after it are an error), nested at most
/// `max_nesting_depth` levels; throws `nlohmann::json::parse_error`.
nlohmann::json parse_bounded_msgpack(std::span<const std::uint8_t> bytes);

/// One JSON document with the same bound.
nlohmann::json parse_bounded_json(std::istream& stream);

/// `value` as an integer of type T: an integer within T's range, or a finite number whose
/// truncation is within it. Anything else throws the library's type error or
/// `nlohmann::json::out_of_range` (406), never a conversion out of range.
template <std::integral T>
T checked_integer(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(v);
    } else if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (std::in_range<T>(v)) return static_cast<T>(v);
    } else if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        // The bounds are powers of two (or one less), exact in double; max + 1 itself is out.
        if (std::isfinite(v) && v >= static_cast<double>(std::numeric_limits<T>::min()) &&
            v < static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
            return static_cast<T>(v);
    } else {
        return value.get<T>();  // the library's type error
    }
    throw nlohmann::json::out_of_range::create(406, "number " + value.dump() + " is out of the integer range", nullptr);
}

/// `get_to` with the integer check: what the records and cache metadata read from outside.
template <typename T>
void checked_get_to(const nlohmann::json& value, T& field) {
    if constexpr (std::integral<T> && !std::same_as<T, bool>)
        field = checked_integer<T>(value);
    else
        value.get_to(field);
}

}  // namespace korvanta
