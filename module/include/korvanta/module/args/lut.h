#pragma once
// Argument slots of the LUT kernels (lut.cu): the identities write slot 0, the conversions read the identity at slot 0
// and the source at slot 2 and write slot 1.

namespace korvanta::module {

namespace make1DLut {
enum Arg : unsigned { destination, range, count };
}  // namespace make1DLut

namespace make2DLut {
enum Arg : unsigned { destination, range, tiles, count };
}  // namespace make2DLut

namespace make3DLut {
enum Arg : unsigned { destination, range, count };
}  // namespace make3DLut

namespace resample3DLut_to_3DLut {
enum Arg : unsigned { identity, destination, source, count };
}  // namespace resample3DLut_to_3DLut

namespace resample2DLut_to_2DLut {
enum Arg : unsigned { identity, destination, source, count };
}  // namespace resample2DLut_to_2DLut

namespace convert1DLut_to_2DLut {
enum Arg : unsigned { identity, destination, source, count };
}  // namespace convert1DLut_to_2DLut

namespace convert1DLut_to_3DLut {
enum Arg : unsigned { identity, destination, source, count };
}  // namespace convert1DLut_to_3DLut

namespace convert2DLut_to_1DLut {
enum Arg : unsigned { identity, destination, source, count };
}  // namespace convert2DLut_to_1DLut

namespace convert2DLut_to_3DLut {
enum Arg : unsigned { identity, destination, source, count };
}  // namespace convert2DLut_to_3DLut

namespace convert3DLut_to_1DLut {
enum Arg : unsigned { identity, destination, source, count };
}  // namespace convert3DLut_to_1DLut

namespace convert3DLut_to_2DLut {
enum Arg : unsigned { identity, destination, source, count };
}  // namespace convert3DLut_to_2DLut

}  // namespace korvanta::module
