#pragma once
// What every kernel source of the module includes. KORVANTA_KERNEL(name, params...) followed by a
// body defines one kernel: with nvcc an extern "C" __global__ function of that name, with the CPU
// stand-in a function entered in the module's kernel table under that name. The name must be one
// of the module's table (kernel_names.h), through which host classes name it.
//
// Kernels run one thread per pixel over the launch's grid, which covers the texture they write.
// KORVANTA_PER_PIXEL(texture) opens such a kernel's body: it declares the thread's pixel x and y
// and ends threads outside the texture. Kernels use no shared memory and no __syncthreads, and
// read only their own pixel of a texture that the same launch writes (tests of a kernel that
// writes a texture it reads run it under the stand-in's shuffled block order, configure.h).
//
//   KORVANTA_KERNEL(kernel_crop, Texture2D source, Texture2D destination, int left, int top) {
//     KORVANTA_PER_PIXEL(destination);
//     write(destination, x, y, texel(source, x + left, y + top));
//   }
//
// The device-side helpers (read, write, texel, sample, lerp, ...) are those of
// korvanta/gpu/kernels/cuda/texture.h.

#include <korvanta/gpu/kernels/cuda/texture.h>

#if defined(__CUDACC__)
#define KORVANTA_KERNEL(name, ...) extern "C" __global__ void name(__VA_ARGS__)
#else
#define KORVANTA_KERNEL(name, ...) KORVANTA_CUDA_HOST_KERNEL(name, __VA_ARGS__)
#endif

/// Declares the running thread's pixel `x`, `y` and returns for threads outside the 2-D texture.
#define KORVANTA_PER_PIXEL(texture)                              \
  const int x = ::korvanta::cuda::device::pixel_x();             \
  const int y = ::korvanta::cuda::device::pixel_y();             \
  if (!::korvanta::cuda::device::inside((texture), x, y)) return

/// The same for a 3-D texture: `x`, `y` and the slice `z`.
#define KORVANTA_PER_VOXEL(texture)                              \
  const int x = ::korvanta::cuda::device::pixel_x();             \
  const int y = ::korvanta::cuda::device::pixel_y();             \
  const int z = ::korvanta::cuda::device::pixel_z();             \
  if (!::korvanta::cuda::device::inside((texture), x, y, z)) return

namespace korvanta::module {

using namespace korvanta::cuda::device;

}  // namespace korvanta::module
