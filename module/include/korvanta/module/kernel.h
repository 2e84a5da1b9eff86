#pragma once
// What every kernel source of the module includes, and the form every kernel is written in.
//
// KORVANTA_KERNEL(name, params...) followed by a body defines one kernel: with nvcc an extern "C"
// __global__ function of that name, with the CPU stand-in an entry in the module's kernel table
// under that name. The name must be one of the module's table (kernel_names.h), through which host
// classes name it; its argument slots are named in korvanta/module/args/<family>.h.
//
// The form. A kernel runs one thread per pixel over the grid of the launch, which covers the
// texture it writes:
//
//   KORVANTA_KERNEL(kernel_crop, Texture2D source, Texture2D destination, int left, int top) {
//     KORVANTA_PER_PIXEL(destination);                      // the guard: first, unconditional
//     const float4 c = texel(source, x + left, y + top);   // compute into locals
//     write(destination, x, y, c);                          // one write, at the end
//   }
//
// - The guard is the body's first statement and its only early exit: KORVANTA_PER_PIXEL(texture)
//   for a 2-D texture, KORVANTA_PER_VOXEL(texture) for a 3-D one, KORVANTA_PER_ELEMENT(width,
//   height) for a plane of floats (width x height values, row after row). It declares the
//   thread's `x`, `y` (and `z`).
// - The body ends with exactly one write per texture it writes (or one store into a plane), not
//   inside a branch: choose values with ternaries, min and max, and write once. A pixel that keeps
//   its value writes what it read.
// - A kernel reads only its own pixel of a texture that the same launch writes; tests of in-place
//   kernels run them under the stand-in's shuffled block order (configure.h). Kernels use no
//   shared memory and no __syncthreads.
// - Light is spread and mixed in linear light: decode, add_light and encode of
//   korvanta/module/light.h work on whole float4 pixels.
// - Plane kernels (convolutions, morphology over float planes) are uniform: every thread of a row
//   does the same arithmetic on neighbours at fixed offsets, the edges handled by clamped or
//   mirrored indices rather than by a separate path.
// - Helper functions that take a texture are templates over its type (KORVANTA_TEXTURE_2D(V) and
//   the like of texture.h), or the stand-in runs them through the slower plain view.
//
// On the stand-in a launch runs each row of threads as one loop over x into which the body is
// inlined: the guard is checked by the row's first pixel and the rest of the row is clipped to
// its bounds, and the textures reach the body typed by their storage (Texture2D names, inside the
// body, a view of the launch's pixel format), so a texel access compiles to one load and its
// conversion. The strict mode of tests checks every access and traps outside the texture.
//
// Row forms. A kernel whose arithmetic gains from running several pixels in one vector may give
// the stand-in a second form of itself: declared with KORVANTA_KERNEL_ROWS(name, params...) in
// place of KORVANTA_KERNEL, it is defined, after its body and inside #if !defined(__CUDACC__),
// with KORVANTA_ROWS(name, params...) { ... }, which runs the threads run.x_begin .. run.x_end - 1
// of row run.y (slice run.z), inside the guard's bounds. It gives every pixel exactly what the
// body gives it (the row's first pixel, and the shuffled block order of tests, run the body); it
// may call `body(Thread{x, y, z, nullptr}, params...)` for pixels it does not handle itself.
//
// The device-side helpers (read, write, texel, sample, fetch, lerp, ...) are those of
// korvanta/gpu/kernels/cuda/texture.h.

#include <korvanta/gpu/kernels/cuda/texture.h>

#if defined(__CUDACC__)

#define KORVANTA_KERNEL(name, ...) extern "C" __global__ void name(__VA_ARGS__)
#define KORVANTA_KERNEL_ROWS(name, ...) KORVANTA_KERNEL(name, __VA_ARGS__)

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

/// The same for a plane of width x height values.
#define KORVANTA_PER_ELEMENT(width, height)                      \
  const int x = ::korvanta::cuda::device::pixel_x();             \
  const int y = ::korvanta::cuda::device::pixel_y();             \
  if (x >= (width) || y >= (height)) return

#else

// A class template over the Mode that types the kernel's textures (texture.h), whose body takes
// the running thread as a value; the launch's trampoline enters it in the module's table. `extra`,
// in parentheses, declares further members (the row form).
#define KVCH_MEMBERS(...) __VA_ARGS__
#define KVCH_KERNEL(name, extra, ...)                                                                     \
  template <class kvch_mode>                                                                              \
  struct kvch_kernel_##name {                                                                             \
    using Texture1D = typename kvch_mode::texture1d;                                                      \
    using Texture2D = typename kvch_mode::texture2d;                                                      \
    using Texture3D = typename kvch_mode::texture3d;                                                      \
    static __forceinline__ void body(::korvanta::cuda::device::Thread kvch_thread __VA_OPT__(, ) __VA_ARGS__); \
    KVCH_MEMBERS extra                                                                                    \
  };                                                                                                      \
  static const ::korvanta::cuda_host::device::Registrar kvch_registrar_##name{                            \
      ::korvanta::cuda::device::FormTrampolineOf<kvch_kernel_##name>::entry(#name)};                       \
  template <class kvch_mode>                                                                              \
  __forceinline__ void kvch_kernel_##name<kvch_mode>::body(                                               \
      [[maybe_unused]] ::korvanta::cuda::device::Thread kvch_thread __VA_OPT__(, ) __VA_ARGS__)

#define KORVANTA_KERNEL(name, ...) KVCH_KERNEL(name, (), __VA_ARGS__)

// The same with a row form beside the body (see above), defined by KORVANTA_ROWS.
#define KORVANTA_KERNEL_ROWS(name, ...) \
  KVCH_KERNEL(name, (static void row(::korvanta::cuda::device::RowRun run __VA_OPT__(, ) __VA_ARGS__);), __VA_ARGS__)

#define KORVANTA_ROWS(name, ...) \
  template <class kvch_mode>     \
  void kvch_kernel_##name<kvch_mode>::row(::korvanta::cuda::device::RowRun run __VA_OPT__(, ) __VA_ARGS__)

// The running thread's pixel, in a kernel's body, for kernels whose threads do other work than one
// pixel each (a thread per row, say). A body without the guard checks no bounds once per row: its
// row loop runs every thread of the grid.
#define pixel_x() (kvch_thread.x)
#define pixel_y() (kvch_thread.y)
#define pixel_z() (kvch_thread.z)

#define KORVANTA_PER_PIXEL(texture)                                                   \
  const int x = kvch_thread.x;                                                        \
  const int y = kvch_thread.y;                                                        \
  if (kvch_thread.outside((texture).width, (texture).height, 1)) return

#define KORVANTA_PER_VOXEL(texture)                                                   \
  const int x = kvch_thread.x;                                                        \
  const int y = kvch_thread.y;                                                        \
  const int z = kvch_thread.z;                                                        \
  if (kvch_thread.outside((texture).width, (texture).height, (texture).depth)) return

#define KORVANTA_PER_ELEMENT(width, height)                                                       \
  const int x = kvch_thread.x;                                                                    \
  const int y = kvch_thread.y;                                                                    \
  if (kvch_thread.outside(::korvanta::cuda::device::plane_extent(width),                          \
                          ::korvanta::cuda::device::plane_extent(height), 1)) return

#endif

namespace korvanta::module {

using namespace korvanta::cuda::device;

}  // namespace korvanta::module
