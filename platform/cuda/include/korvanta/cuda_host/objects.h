#pragma once
// The stand-in's texture and surface objects. A cudaTextureObject_t or cudaSurfaceObject_t value is
// the address of one of these records, so that device code resolves a fetch without a lookup.
// Shared between the library, which fills them, and the device header, which reads them inline.

#include <cstddef>

namespace korvanta::cuda_host {

/// Texel storage kinds of an array; the element type a texture fetch returns must have the size of
/// the array's element.
enum class ElementKind : unsigned char { Float, Unsigned, Signed };

struct TextureObject {
  const unsigned char* data;
  size_t element_size;
  size_t row_pitch;    // bytes per row
  size_t slice_pitch;  // bytes per slice
  int extent[3];       // width, height, depth in texels (at least 1 each)
  float fextent[3];    // the same as floats, for coordinate scaling
  unsigned char address[3];  // cudaTextureAddressMode per dimension, after normalization rules
  unsigned char linear;      // linear filtering applies (float elements only)
  unsigned char normalized;  // coordinates in [0, 1)
  float border[4];
};

struct SurfaceObject {
  unsigned char* data;
  size_t element_size;
  size_t row_bytes;    // width x element size
  size_t row_pitch;
  size_t slice_pitch;
  int extent[3];
};

}  // namespace korvanta::cuda_host
