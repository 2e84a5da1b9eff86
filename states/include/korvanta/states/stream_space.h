#pragma once

/// The colour space of an input stream, as the input-stream list builds it.

#include <array>
#include <cstdint>
#include <string>

namespace korvanta {

/// A compiled-in 3-D colour table: `size` points per axis, `channels` floats per point.
/// The data is static and shared: copying a descriptor never copies a table.
struct CompiledLut {
    bool present = false;
    std::int32_t size = 1;
    std::int32_t channels = 4;
    const float* data = nullptr;
};

/// The one zero-filled RGBA point that descriptors without a table point at.
inline constexpr std::array<float, 4> empty_lut_point{};

struct StreamSpace {
    /// `type` of the camera entry; the colour spaces have type 0.
    static constexpr std::int32_t camera_type = 30;

    /// A 4 x 4 float matrix, column after column.
    using Matrix4 = std::array<float, 16>;
    static constexpr Matrix4 identity_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    /// The analytic part of the transform, handed to the stream kernel byte for byte.
    struct TransformFunc {
        /// A flag byte padded to four bytes, then the function's floats.
        template <std::size_t N>
        struct Params {
            std::uint8_t flag = 0;
            std::uint8_t padding[3] = {};
            float values[N] = {};
        };

        bool is_identity = true;
        Matrix4 matrix_a = identity_matrix;
        Matrix4 matrix_b = identity_matrix;
        Params<6> params_a;
        Params<10> params_b;
    };
    static_assert(sizeof(TransformFunc::Params<6>) == 28 && sizeof(TransformFunc::Params<10>) == 44);

    /// The compiled-in tables of the transform: `inverse` serves direction 0 (working space into
    /// the stream's space) and holds the first table of a compiled-in pair; `forward` serves
    /// direction 1 (stream's space into the working space) and holds the second.
    struct TransformLut {
        bool is_identity = true;
        CompiledLut inverse{false, 1, 4, empty_lut_point.data()};
        CompiledLut forward{false, 1, 4, empty_lut_point.data()};
    };

    std::int32_t type = 0;
    bool expandable = false;
    TransformFunc transform_func;
    TransformLut transform_lut;
    std::string id = "rec_709_g22";
    std::string name = "Rec.709";  ///< display name
};

}  // namespace korvanta
