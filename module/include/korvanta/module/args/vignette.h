#pragma once
// Argument slots of the vignette kernel (vignette.cu).

namespace korvanta::module::vignette {
enum Arg : unsigned {
  source,
  destination,
  centre,      ///< float2, in fractions of the frame
  inner_edge,  ///< float: the radius where the darkening starts
  outer_edge,  ///< float: the radius where it is whole
  exposure,    ///< float: stops at and beyond the outer edge
  ratio,       ///< float: -1 to 1, the ellipse's aspect
  opacity,     ///< float: 0 to 1
  reserved_a,  ///< int 0
  reserved_b,  ///< int 0
  reserved_c,  ///< int 0
  reserved_d,  ///< int 0
  width,       ///< int: the source's width in pixels
  aspect,      ///< float: 2^-ratio, the horizontal distances' scale
  count
};
}  // namespace korvanta::module::vignette
