#pragma once
// Argument slots of the buffer conversion kernels (convert.cu).

namespace korvanta::module {

namespace buffer_to_texture {
enum Arg : unsigned { source, destination, count };
}  // namespace buffer_to_texture

namespace texture_to_buffer {
enum Arg : unsigned { source, destination, count };
}  // namespace texture_to_buffer

namespace rows_to_texture {
enum Arg : unsigned { source, destination, row_floats, flip, count };
}  // namespace rows_to_texture

namespace texture_to_rows {
enum Arg : unsigned { source, destination, row_floats, flip, count };
}  // namespace texture_to_rows

}  // namespace korvanta::module
