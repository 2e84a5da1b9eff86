#pragma once

/// `nonstd::expected`: the result of lookups that give a value or fail, over C++23's `std::expected`.
/// Code is written against the `nonstd::` names so that it reads the same as with expected-lite.

#include <expected>
#include <type_traits>
#include <utility>

namespace nonstd {

using std::bad_expected_access;
using std::expected;
using std::unexpect;
using std::unexpect_t;
using std::unexpected;

/// expected-lite's helper: `return nonstd::make_unexpected(error);`
template <typename E>
constexpr std::unexpected<std::decay_t<E>> make_unexpected(E&& error) {
    return std::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

}  // namespace nonstd
