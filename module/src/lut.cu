// The colour tables of the GPU layer (layouts in korvanta/module/lut.h): identity tables, and the
// conversions between layouts and sizes.
//
// Identity kernels write the colour of each point, scaled and offset by their range argument
// {scale, offset} ({1, 0} for the plain identity), with alpha 1.
//
// Conversions are launched over the target, which holds an identity table: arguments 0 and 1 are
// the target (read at its own texel only, then overwritten), 2 the source. Each target texel
// becomes the source's value at the colour the identity holds there, so a conversion is the
// source table resampled onto the target's points. A 1-D target keeps one curve per channel, read
// along the source's grey diagonal.

#include <korvanta/module/lut.h>

using namespace korvanta::module;

// Named, since the toolkit build compiles every kernel source as one translation unit.
namespace lut_kernels {

__device__ __forceinline__ float3 rgb(float4 v) { return make_float3(v.x, v.y, v.z); }

__device__ __forceinline__ float4 opaque(float4 v) { return make_float4(v.x, v.y, v.z, 1.0f); }

}  // namespace lut_kernels

using namespace lut_kernels;

// ---- identities ----

KORVANTA_KERNEL(kernel_make1DLut, Texture3D lut, float2 range) {
  KORVANTA_PER_VOXEL(lut);
  const float3 c = lut_point(x, y, z, static_cast<int>(lut.width), range);
  write(lut, x, y, z, make_float4(c.x, c.y, c.z, 1.0f));
}

KORVANTA_KERNEL(kernel_make3DLut, Texture3D lut, float2 range) {
  KORVANTA_PER_VOXEL(lut);
  const float3 c = lut_point(x, y, z, static_cast<int>(lut.width), range);
  write(lut, x, y, z, make_float4(c.x, c.y, c.z, 1.0f));
}

KORVANTA_KERNEL(kernel_make2DLut, Texture2D lut, float2 range, int tiles) {
  KORVANTA_PER_PIXEL(lut);
  const int t = max(tiles, 1);
  const int n = t * t;
  const int slice = (y / n) * t + x / n;
  const float3 c = lut_point(x % n, y % n, slice, n, range);
  // Without tiles there is no table to make: the texel keeps what it holds.
  write(lut, x, y, tiles > 0 ? make_float4(c.x, c.y, c.z, 1.0f) : read(lut, x, y));
}

// ---- conversions into 3-D targets ----

KORVANTA_KERNEL(kernel_resample3DLut_to_3DLut, Texture3D identity, Texture3D target, Texture3D source) {
  KORVANTA_PER_VOXEL(target);
  write(target, x, y, z, opaque(lookup3d(source, rgb(read(identity, x, y, z)))));
}

KORVANTA_KERNEL(kernel_convert1DLut_to_3DLut, Texture3D identity, Texture3D target, Texture3D source) {
  KORVANTA_PER_VOXEL(target);
  write(target, x, y, z, lookup1d(source, rgb(read(identity, x, y, z))));
}

KORVANTA_KERNEL(kernel_convert2DLut_to_3DLut, Texture3D identity, Texture3D target, Texture2D source) {
  KORVANTA_PER_VOXEL(target);
  write(target, x, y, z, opaque(lookup2d(source, rgb(read(identity, x, y, z)))));
}

// ---- conversions into 2-D targets ----

KORVANTA_KERNEL(kernel_resample2DLut_to_2DLut, Texture2D identity, Texture2D target, Texture2D source) {
  KORVANTA_PER_PIXEL(target);
  write(target, x, y, opaque(lookup2d(source, rgb(read(identity, x, y)))));
}

KORVANTA_KERNEL(kernel_convert1DLut_to_2DLut, Texture2D identity, Texture2D target, Texture3D source) {
  KORVANTA_PER_PIXEL(target);
  write(target, x, y, lookup1d(source, rgb(read(identity, x, y))));
}

KORVANTA_KERNEL_ROWS(kernel_convert3DLut_to_2DLut, Texture2D identity, Texture2D target, Texture3D source) {
  KORVANTA_PER_PIXEL(target);
  write(target, x, y, opaque(lookup3d(source, rgb(read(identity, x, y)))));
}

#if !defined(__CUDACC__)
// Eight pixels at once, two a vector (lookup3d_pairs); a target that is its own identity is read
// at the run's own pixels before they are written.
KORVANTA_ROWS(kernel_convert3DLut_to_2DLut, Texture2D identity, Texture2D target, Texture3D source) {
  const int y = run.y;
  const int last = run.x_end - 1;
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    float4 in[8];
    for (int i = 0; i < 8; ++i) {
      in[i] = read(identity, min(x0 + i, last), y);
    }
    const lanes::Channels c = lanes::split(in);
    const Pairs t = lookup3d_pairs(source, c.c[0], c.c[1], c.c[2]);
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    for (int i = 0; i < n; ++i) {
      write(target, x0 + i, y, pixel_of(t, i, 1.0f));
    }
  }
}
#endif

// ---- conversions into 1-D targets (curves held in a cube) ----

KORVANTA_KERNEL(kernel_convert2DLut_to_1DLut, Texture3D identity, Texture3D target, Texture2D source) {
  KORVANTA_PER_VOXEL(target);
  write(target, x, y, z, lookup_diagonal(Lookup2D{source}, rgb(read(identity, x, y, z))));
}

KORVANTA_KERNEL(kernel_convert3DLut_to_1DLut, Texture3D identity, Texture3D target, Texture3D source) {
  KORVANTA_PER_VOXEL(target);
  write(target, x, y, z, lookup_diagonal(Lookup3D{source}, rgb(read(identity, x, y, z))));
}
