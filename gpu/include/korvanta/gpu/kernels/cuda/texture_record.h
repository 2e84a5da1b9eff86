#pragma once
// The leading bytes of the back end's texture records as a kernel receives them: a texture
// parameter is copied from the live host record, so these layouts are shared by the host classes
// and the kernels. The first eight bytes are the host object's table pointer and mean nothing on
// the device. Plain data only, so host code can check its records against these offsets.
// Kernels name them Texture1D, Texture2D and Texture3D (texture.h), which on the CPU stand-in are
// views that add the storage resolved once per launch.

#include <cstddef>

namespace korvanta::cuda::device {

struct Texture1DRecord {
  unsigned long long table;
  unsigned long long texture;  // cudaTextureObject_t: point-filtered, mirror addressing
  unsigned long long surface;  // cudaSurfaceObject_t
  unsigned long long width;
  bool normalized;
};

struct Texture2DRecord {
  unsigned long long table;
  unsigned long long texture;  // linear-filtered for float texels, point-filtered otherwise
  unsigned long long surface;
  unsigned long long width;
  unsigned long long height;
  bool normalized;
  bool half;                        // texels are half floats (ushort4 bits)
  unsigned long long element_size;  // bytes per texel: 16, 8 or 4
};

struct Texture3DRecord {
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

static_assert(offsetof(Texture1DRecord, texture) == 8 && offsetof(Texture1DRecord, surface) == 16 &&
              offsetof(Texture1DRecord, width) == 24 && offsetof(Texture1DRecord, normalized) == 32);
static_assert(offsetof(Texture2DRecord, texture) == 8 && offsetof(Texture2DRecord, surface) == 16 &&
              offsetof(Texture2DRecord, width) == 24 && offsetof(Texture2DRecord, height) == 32 &&
              offsetof(Texture2DRecord, normalized) == 40 && offsetof(Texture2DRecord, half) == 41 &&
              offsetof(Texture2DRecord, element_size) == 48 && sizeof(Texture2DRecord) == 56);
static_assert(offsetof(Texture3DRecord, texture) == 8 && offsetof(Texture3DRecord, surface) == 16 &&
              offsetof(Texture3DRecord, width) == 24 && offsetof(Texture3DRecord, height) == 32 &&
              offsetof(Texture3DRecord, depth) == 40 && offsetof(Texture3DRecord, normalized) == 48 &&
              offsetof(Texture3DRecord, half) == 49 && offsetof(Texture3DRecord, element_size) == 56 &&
              sizeof(Texture3DRecord) == 64);

}  // namespace korvanta::cuda::device
