#pragma once
// The leading bytes of the back end's texture records as a kernel receives them: a texture
// parameter is copied from the live host record, so these layouts are shared by the host classes
// and the kernels. The first eight bytes are the host object's table pointer and mean nothing on
// the device. Plain data only, so host code can check its records against these offsets.

#include <cstddef>

namespace korvanta::cuda::device {

struct Texture1D {
  unsigned long long table;
  unsigned long long texture;  // cudaTextureObject_t: point-filtered, mirror addressing
  unsigned long long surface;  // cudaSurfaceObject_t
  unsigned long long width;
  bool normalized;
};

struct Texture2D {
  unsigned long long table;
  unsigned long long texture;  // linear-filtered for float texels, point-filtered otherwise
  unsigned long long surface;
  unsigned long long width;
  unsigned long long height;
  bool normalized;
  bool half;                        // texels are half floats (ushort4 bits)
  unsigned long long element_size;  // bytes per texel: 16, 8 or 4
};

struct Texture3D {
  unsigned long long table;
  unsigned long long texture;
  unsigned long long surface;
  unsigned long long width;
  unsigned long long height;
  unsigned long long depth;
  bool normalized;
  bool half;
  unsigned long long element_size;
};

static_assert(offsetof(Texture1D, texture) == 8 && offsetof(Texture1D, surface) == 16 &&
              offsetof(Texture1D, width) == 24 && offsetof(Texture1D, normalized) == 32);
static_assert(offsetof(Texture2D, texture) == 8 && offsetof(Texture2D, surface) == 16 &&
              offsetof(Texture2D, width) == 24 && offsetof(Texture2D, height) == 32 &&
              offsetof(Texture2D, normalized) == 40 && offsetof(Texture2D, half) == 41 &&
              offsetof(Texture2D, element_size) == 48 && sizeof(Texture2D) == 56);
static_assert(offsetof(Texture3D, texture) == 8 && offsetof(Texture3D, surface) == 16 &&
              offsetof(Texture3D, width) == 24 && offsetof(Texture3D, height) == 32 &&
              offsetof(Texture3D, depth) == 40 && offsetof(Texture3D, normalized) == 48 &&
              offsetof(Texture3D, half) == 49 && offsetof(Texture3D, element_size) == 56 &&
              sizeof(Texture3D) == 64);

}  // namespace korvanta::cuda::device
