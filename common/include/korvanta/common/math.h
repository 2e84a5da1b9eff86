#pragma once

/// Small float vectors of the host side: positions and sizes (`float2`), colours (`float3`) and
/// per-channel parameters (`float4`). Each holds an Armadillo fixed-size column vector, `storage`,
/// with all of Armadillo's operations, and named accessors `x`, `y`, `z`, `w` bound to it.
///
/// The accessors are for convenience; hot paths (argument encoding, per-pixel work) read
/// `storage`. The objects are not trivially copyable: never memcpy arrays of them.

#include <armadillo>

#include <cstddef>
#include <initializer_list>
#include <stdexcept>

namespace korvanta::math {

/// Whole blocks of `block` items needed to cover `items` items; `block` is at least 1.
constexpr std::size_t ceil_div(std::size_t items, std::size_t block) { return (items + block - 1) / block; }

/// A named accessor of one component of its owning vector: set a value, get a value, or get a
/// reference into the owner's storage. It stays bound to the object that built it; copying a
/// vector binds the copy's accessors to the copy.
class property {
public:
    explicit property(float& component) noexcept : component_(&component) {}
    property(const property&) = delete;
    property& operator=(const property&) = delete;

    void set(float value) noexcept { *component_ = value; }
    float get() const noexcept { return *component_; }
    float& ref() noexcept { return *component_; }
    const float& ref() const noexcept { return *component_; }

    operator float() const noexcept { return *component_; }
    property& operator=(float value) noexcept {
        *component_ = value;
        return *this;
    }

private:
    float* component_;
};

namespace detail {

/// The storage and construction rules shared by `float2`, `float3` and `float4`.
template <arma::uword N>
class float_vector {
public:
    using storage_type = typename arma::Col<float>::template fixed<N>;
    static constexpr std::size_t size = N;

    storage_type storage;

    /// All components 0.
    float_vector() : storage(arma::fill::zeros) {}

    /// The values fill the components from the first; missing ones are 0. More than N values
    /// throw std::logic_error "Col::fixed: initialiser list is too long" (checked here too, so
    /// that it holds also where Armadillo's own checks are compiled out).
    float_vector(std::initializer_list<float> values) : storage(arma::fill::zeros) {
        if (values.size() > N) throw std::logic_error("Col::fixed: initialiser list is too long");
        storage = values;
    }

    /// From the result of an Armadillo expression of N elements.
    template <typename T1>
    explicit float_vector(const arma::Base<float, T1>& expression) : storage(expression) {}

    float_vector(const float_vector& other) : storage(other.storage) {}
    float_vector& operator=(const float_vector& other) {
        storage = other.storage;
        return *this;
    }

    float& operator[](std::size_t i) noexcept { return storage[i]; }
    float operator[](std::size_t i) const noexcept { return storage[i]; }
};

}  // namespace detail

/// Copying and assignment copy the values only; each object's accessors stay its own.
class float2 : public detail::float_vector<2> {
public:
    using float_vector::float_vector;
    float2() = default;
    float2(const float2& other) : float_vector(other) {}
    float2& operator=(const float2& other) {
        float_vector::operator=(other);
        return *this;
    }

    property x{storage[0]};
    property y{storage[1]};
};

class float3 : public detail::float_vector<3> {
public:
    using float_vector::float_vector;
    float3() = default;
    float3(const float3& other) : float_vector(other) {}
    float3& operator=(const float3& other) {
        float_vector::operator=(other);
        return *this;
    }

    property x{storage[0]};
    property y{storage[1]};
    property z{storage[2]};
};

class float4 : public detail::float_vector<4> {
public:
    using float_vector::float_vector;
    float4() = default;
    float4(const float4& other) : float_vector(other) {}
    float4& operator=(const float4& other) {
        float_vector::operator=(other);
        return *this;
    }

    property x{storage[0]};
    property y{storage[1]};
    property z{storage[2]};
    property w{storage[3]};
};

}  // namespace korvanta::math
