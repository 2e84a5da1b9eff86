#pragma once
// What every kernel source of the module includes. KORVANTA_KERNEL(name, params...) followed by a
// body defines one kernel: with nvcc an extern "C" __global__ function of that name, with the CPU
// stand-in a function entered in the module's kernel table under that name.
//
// Kernels run one thread per pixel over the launch's grid and return for threads outside the
// destination; they use no shared memory and no __syncthreads, and read only their own pixel of a
// texture that the same launch writes.

#include <korvanta/gpu/kernels/cuda/texture.h>

#if defined(__CUDACC__)
#define KORVANTA_KERNEL(name, ...) extern "C" __global__ void name(__VA_ARGS__)
#else
#define KORVANTA_KERNEL(name, ...) KORVANTA_CUDA_HOST_KERNEL(name, __VA_ARGS__)
#endif

namespace korvanta::module {

using namespace korvanta::cuda::device;

/// The pixel of the running thread: x and y across the grid's blocks, one block row of z per slice.
__device__ __forceinline__ int pixel_x() { return static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x); }
__device__ __forceinline__ int pixel_y() { return static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y); }
__device__ __forceinline__ int pixel_z() { return static_cast<int>(blockIdx.z * blockDim.z + threadIdx.z); }

__device__ __forceinline__ bool inside(const Texture2D& t, int x, int y) {
  return x < static_cast<int>(t.width) && y < static_cast<int>(t.height);
}

/// Normalized coordinate of the centre of pixel i of n.
__device__ __forceinline__ float centre(int i, unsigned long long n) {
  return (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
}

/// The texel of `t` that lands on destination pixel (x, y): the pixel itself when both have one
/// size (so a launch may write `t` in place), else a bilinear sample at the pixel's centre.
__device__ __forceinline__ float4 fetch(const Texture2D& t, const Texture2D& destination, int x, int y) {
  if (t.width == destination.width && t.height == destination.height) {
    return read(t, x, y);
  }
  return sample(t, centre(x, destination.width), centre(y, destination.height));
}

}  // namespace korvanta::module
