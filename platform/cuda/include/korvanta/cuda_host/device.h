#pragma once
// Device side of the CUDA stand-in: what a kernel written in CUDA C++ uses, compiled as ordinary
// C++ for the CPU. The built-in indices, texture fetches (tex1D/tex2D/tex3D with CUDA's addressing
// and filtering), surface reads and writes, half-float conversion and the math functions kernels
// call. Fetches are inline: a texture object is the address of its record.
//
// KORVANTA_CUDA_HOST_KERNEL(name, params...) defines a kernel and enters it in the module's kernel
// table; a module links korvanta_cuda_module_entry, which exports the table.

#include <immintrin.h>
#include <math.h>

#include <algorithm>
#include <limits>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <korvanta/cuda_host/api.h>
#include <korvanta/cuda_host/half.h>
#include <korvanta/cuda_host/module_abi.h>
#include <korvanta/cuda_host/objects.h>
#include <korvanta/cuda_host/texel.h>

#define __global__
#define __device__
#define __host__
#define __forceinline__ inline __attribute__((always_inline))
#define __restrict__ __restrict

// Each module keeps its own few bytes of these; the initial-exec model makes every read of an
// index a single load, which matters since kernels read them once per pixel.
#define KORVANTA_CUDA_HOST_TLS thread_local __attribute__((tls_model("initial-exec"), visibility("hidden")))

// Built-in indices of the running thread, set by the kernel trampoline.
inline KORVANTA_CUDA_HOST_TLS uint3 threadIdx;
inline KORVANTA_CUDA_HOST_TLS uint3 blockIdx;
inline KORVANTA_CUDA_HOST_TLS dim3 blockDim;
inline KORVANTA_CUDA_HOST_TLS dim3 gridDim;

enum cudaSurfaceBoundaryMode {
  cudaBoundaryModeZero = 0,
  cudaBoundaryModeClamp = 1,
  cudaBoundaryModeTrap = 2,
};

namespace korvanta::cuda_host::device {

/// Thrown by a device fault (an out-of-range surface access in trap mode): it ends the running
/// thread's kernel at once, and the launch fails with the error a trap gives on the hardware.
struct Trap {};

[[noreturn]] [[gnu::cold]] [[gnu::noinline]] inline void trap() { throw Trap{}; }

// ---- Half-float texels, four at a time ----
//
// A module built for a processor with F16C (the x86-64-v3 variant) converts with one instruction
// each way; the baseline module uses the branchless conversions of half.h on four lanes at once.
// Both round to nearest even. The choice is made when the module is compiled, never per texel.

using u32x4 = unsigned int __attribute__((vector_size(16)));
using i32x4 = int __attribute__((vector_size(16)));
using f32x4 = float __attribute__((vector_size(16)));
using u16x8 = unsigned short __attribute__((vector_size(16)));

__forceinline__ u32x4 select(i32x4 mask, u32x4 a, u32x4 b) {
  return (a & reinterpret_cast<u32x4>(mask)) | (b & ~reinterpret_cast<u32x4>(mask));
}

__forceinline__ float4 half4_to_float4_portable(ushort4 h) {
  const u32x4 v = {h.x, h.y, h.z, h.w};
  const u32x4 sign = (v & 0x8000u) << 16;
  const u32x4 bits = (v & 0x7fffu) << 13;
  const u32x4 exponent = bits & 0x0f800000u;
  const u32x4 rebiased = bits + ((127u - 15u) << 23);
  const u32x4 special = rebiased + ((128u - 16u) << 23);
  const f32x4 scaled = reinterpret_cast<f32x4>(rebiased + (1u << 23)) - reinterpret_cast<f32x4>(u32x4{} + (113u << 23));
  const u32x4 subnormal = reinterpret_cast<u32x4>(scaled);
  const u32x4 magnitude =
      select(exponent == 0x0f800000u, special, select(exponent == 0u, subnormal, rebiased));
  const f32x4 out = reinterpret_cast<f32x4>(sign | magnitude);
  return make_float4(out[0], out[1], out[2], out[3]);
}

__forceinline__ ushort4 float4_to_half4_portable(float4 f) {
  const f32x4 in = {f.x, f.y, f.z, f.w};
  const u32x4 x = reinterpret_cast<u32x4>(in);
  const u32x4 sign = (x >> 16) & 0x8000u;
  const u32x4 a = x & 0x7fffffffu;
  const u32x4 huge = select(a > 0x7f800000u, u32x4{} + 0x7e00u, u32x4{} + 0x7c00u);
  const u32x4 tiny = reinterpret_cast<u32x4>(reinterpret_cast<f32x4>(a) + 0.5f) - 0x3f000000u;
  const u32x4 normal = (a + 0xc8000fffu + ((a >> 13) & 1u)) >> 13;
  const u32x4 h = sign | select(a >= 0x47800000u, huge, select(a < 0x38800000u, tiny, normal));
  return make_ushort4(static_cast<unsigned short>(h[0]), static_cast<unsigned short>(h[1]),
                      static_cast<unsigned short>(h[2]), static_cast<unsigned short>(h[3]));
}

__forceinline__ float4 half4_to_float4(ushort4 h) {
#if defined(__F16C__)
  long long bits;
  std::memcpy(&bits, &h, sizeof bits);
  const __m128 out = _mm_cvtph_ps(_mm_cvtsi64_si128(bits));
  float4 f;
  std::memcpy(&f, &out, sizeof f);
  return f;
#else
  return half4_to_float4_portable(h);
#endif
}

__forceinline__ ushort4 float4_to_half4(float4 f) {
#if defined(__F16C__)
  __m128 in;
  std::memcpy(&in, &f, sizeof in);
  const long long bits = _mm_cvtsi128_si64(_mm_cvtps_ph(in, _MM_FROUND_TO_NEAREST_INT));
  ushort4 h;
  std::memcpy(&h, &bits, sizeof h);
  return h;
#else
  return float4_to_half4_portable(f);
#endif
}

// Non-temporal stores of one texel (SSE2, so every x86-64 has them). They are weakly ordered: a
// range of blocks ends with a store fence, before the launch reports it done.
__forceinline__ void stream_store(float4* p, float4 v) {
  _mm_stream_ps(reinterpret_cast<float*>(p), _mm_setr_ps(v.x, v.y, v.z, v.w));
}
__forceinline__ void stream_store(ushort4* p, ushort4 v) {
  long long bits;
  std::memcpy(&bits, &v, sizeof bits);
  _mm_stream_si64(reinterpret_cast<long long*>(p), bits);
}

template <class T>
inline constexpr bool float_texel = std::is_same_v<T, float> || std::is_same_v<T, float2> || std::is_same_v<T, float4>;

template <class T>
__forceinline__ T border_value(const TextureObject& t) {
  if constexpr (std::is_same_v<T, float4>) {
    return make_float4(t.border[0], t.border[1], t.border[2], t.border[3]);
  } else if constexpr (std::is_same_v<T, float2>) {
    return make_float2(t.border[0], t.border[1]);
  } else if constexpr (std::is_same_v<T, float>) {
    return t.border[0];
  } else {
    return T{};
  }
}

template <class T>
__forceinline__ T texel(const TextureObject& t, int x, int y, int z) {
  const int ix = texel::address(x, t.extent[0], t.address[0]);
  const int iy = texel::address(y, t.extent[1], t.address[1]);
  const int iz = texel::address(z, t.extent[2], t.address[2]);
  if ((ix | iy | iz) < 0) {
    return border_value<T>(t);
  }
  return *reinterpret_cast<const T*>(t.data + iz * t.slice_pitch + iy * t.row_pitch + static_cast<size_t>(ix) * sizeof(T));
}

// Texel index of coordinate c in dimension d, and the fraction towards the next texel.
__forceinline__ int split(const TextureObject& t, int d, float c, float& fraction) {
  const float v = t.normalized ? c * t.fextent[d] : c;
  if (t.linear) {
    return texel::filter_split(v - 0.5f, fraction);
  }
  const int i = texel::split(v, fraction);
  fraction = 0.0f;
  return i;
}

template <class T, int D>
__forceinline__ T fetch(cudaTextureObject_t object, float x, float y, float z) {
  const TextureObject& t = *reinterpret_cast<const TextureObject*>(object);
  if (sizeof(T) != t.element_size) {
    return T{};  // an element type the array does not hold reads nothing
  }
  float a = 0.0f, b = 0.0f, c = 0.0f;
  const int i = split(t, 0, x, a);
  const int j = D > 1 ? split(t, 1, y, b) : 0;
  const int k = D > 2 ? split(t, 2, z, c) : 0;
  if constexpr (float_texel<T>) {
    if (t.linear) {
      using texel::lerp;
      if constexpr (D == 1) {
        return lerp(texel<T>(t, i, 0, 0), texel<T>(t, i + 1, 0, 0), a);
      } else if constexpr (D == 2) {
        const T top = lerp(texel<T>(t, i, j, 0), texel<T>(t, i + 1, j, 0), a);
        const T bottom = lerp(texel<T>(t, i, j + 1, 0), texel<T>(t, i + 1, j + 1, 0), a);
        return lerp(top, bottom, b);
      } else {
        const T front = lerp(lerp(texel<T>(t, i, j, k), texel<T>(t, i + 1, j, k), a),
                             lerp(texel<T>(t, i, j + 1, k), texel<T>(t, i + 1, j + 1, k), a), b);
        const T back = lerp(lerp(texel<T>(t, i, j, k + 1), texel<T>(t, i + 1, j, k + 1), a),
                            lerp(texel<T>(t, i, j + 1, k + 1), texel<T>(t, i + 1, j + 1, k + 1), a), b);
        return lerp(front, back, c);
      }
    }
  }
  return texel<T>(t, i, j, k);
}

// Byte address of a surface access, or null when it falls outside. Trap mode ends the thread.
template <class T>
__forceinline__ unsigned char* surface_address(cudaSurfaceObject_t object, int x, int y, int z,
                                               cudaSurfaceBoundaryMode mode) {
  const SurfaceObject& s = *reinterpret_cast<const SurfaceObject*>(object);
  const bool inside = x >= 0 && static_cast<size_t>(x) + sizeof(T) <= s.row_bytes && static_cast<unsigned>(y) <
                      static_cast<unsigned>(s.extent[1]) && static_cast<unsigned>(z) < static_cast<unsigned>(s.extent[2]);
  if (!inside) {
    if (mode == cudaBoundaryModeTrap) {
      trap();
    }
    if (mode == cudaBoundaryModeZero || s.row_bytes < sizeof(T)) {
      return nullptr;
    }
    const long last = static_cast<long>(s.row_bytes - sizeof(T));
    x = x < 0 ? 0 : (x > last ? static_cast<int>(last) : x);
    y = y < 0 ? 0 : (y >= s.extent[1] ? s.extent[1] - 1 : y);
    z = z < 0 ? 0 : (z >= s.extent[2] ? s.extent[2] - 1 : z);
  }
  return s.data + z * s.slice_pitch + y * s.row_pitch + x;
}

template <class T>
__forceinline__ void surface_write(const T& value, cudaSurfaceObject_t object, int x, int y, int z,
                                   cudaSurfaceBoundaryMode mode) {
  if (unsigned char* p = surface_address<T>(object, x, y, z, mode)) {
    std::memcpy(p, &value, sizeof(T));
  }
}

template <class T>
__forceinline__ T surface_read(cudaSurfaceObject_t object, int x, int y, int z, cudaSurfaceBoundaryMode mode) {
  T value{};
  if (const unsigned char* p = surface_address<T>(object, x, y, z, mode)) {
    std::memcpy(&value, p, sizeof(T));
  }
  return value;
}

}  // namespace korvanta::cuda_host::device

// ---- Texture fetches (element-type reads) ----

template <class T>
__forceinline__ T tex1D(cudaTextureObject_t object, float x) {
  return korvanta::cuda_host::device::fetch<T, 1>(object, x, 0.0f, 0.0f);
}
template <class T>
__forceinline__ T tex2D(cudaTextureObject_t object, float x, float y) {
  return korvanta::cuda_host::device::fetch<T, 2>(object, x, y, 0.0f);
}
template <class T>
__forceinline__ T tex3D(cudaTextureObject_t object, float x, float y, float z) {
  return korvanta::cuda_host::device::fetch<T, 3>(object, x, y, z);
}

// ---- Surface reads and writes; x is a byte offset ----

template <class T>
__forceinline__ void surf1Dwrite(T value, cudaSurfaceObject_t surface, int x,
                                 cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  korvanta::cuda_host::device::surface_write(value, surface, x, 0, 0, mode);
}
template <class T>
__forceinline__ void surf2Dwrite(T value, cudaSurfaceObject_t surface, int x, int y,
                                 cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  korvanta::cuda_host::device::surface_write(value, surface, x, y, 0, mode);
}
template <class T>
__forceinline__ void surf3Dwrite(T value, cudaSurfaceObject_t surface, int x, int y, int z,
                                 cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  korvanta::cuda_host::device::surface_write(value, surface, x, y, z, mode);
}
template <class T>
__forceinline__ T surf1Dread(cudaSurfaceObject_t surface, int x, cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  return korvanta::cuda_host::device::surface_read<T>(surface, x, 0, 0, mode);
}
template <class T>
__forceinline__ T surf2Dread(cudaSurfaceObject_t surface, int x, int y,
                             cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  return korvanta::cuda_host::device::surface_read<T>(surface, x, y, 0, mode);
}
template <class T>
__forceinline__ T surf3Dread(cudaSurfaceObject_t surface, int x, int y, int z,
                             cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  return korvanta::cuda_host::device::surface_read<T>(surface, x, y, z, mode);
}
template <class T>
__forceinline__ void surf1Dread(T* out, cudaSurfaceObject_t surface, int x,
                                cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  *out = surf1Dread<T>(surface, x, mode);
}
template <class T>
__forceinline__ void surf2Dread(T* out, cudaSurfaceObject_t surface, int x, int y,
                                cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  *out = surf2Dread<T>(surface, x, y, mode);
}
template <class T>
__forceinline__ void surf3Dread(T* out, cudaSurfaceObject_t surface, int x, int y, int z,
                                cudaSurfaceBoundaryMode mode = cudaBoundaryModeTrap) {
  *out = surf3Dread<T>(surface, x, y, z, mode);
}

// ---- Math functions of the device library ----

__forceinline__ int min(int a, int b) { return a < b ? a : b; }
__forceinline__ int max(int a, int b) { return a > b ? a : b; }
__forceinline__ unsigned int min(unsigned int a, unsigned int b) { return a < b ? a : b; }
__forceinline__ unsigned int max(unsigned int a, unsigned int b) { return a > b ? a : b; }
__forceinline__ long long min(long long a, long long b) { return a < b ? a : b; }
__forceinline__ long long max(long long a, long long b) { return a > b ? a : b; }
__forceinline__ unsigned long long min(unsigned long long a, unsigned long long b) { return a < b ? a : b; }
__forceinline__ unsigned long long max(unsigned long long a, unsigned long long b) { return a > b ? a : b; }
// fminf and fmaxf without the library call: a NaN operand gives the other operand.
__forceinline__ float min(float a, float b) { return (a < b || b != b) ? a : b; }
__forceinline__ float max(float a, float b) { return (a > b || b != b) ? a : b; }
__forceinline__ float __saturatef(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
__forceinline__ float rsqrtf(float x) { return 1.0f / sqrtf(x); }
__forceinline__ float __fdividef(float a, float b) { return a / b; }
__forceinline__ float __expf(float x) { return expf(x); }
__forceinline__ float __logf(float x) { return logf(x); }
__forceinline__ float __powf(float x, float y) { return powf(x, y); }
__forceinline__ float __sinf(float x) { return sinf(x); }
__forceinline__ float __cosf(float x) { return cosf(x); }
// Float-to-integer conversions saturate as the hardware's do: NaN gives 0, values beyond the
// type's range its nearest limit.
namespace korvanta::cuda_host::device {
template <class I>
__forceinline__ I saturate_to(float rounded) {
  constexpr float low = static_cast<float>(std::numeric_limits<I>::min());
  constexpr float high = static_cast<float>(std::numeric_limits<I>::max());  // rounds up to 2^31 or 2^32
  if (!(rounded > low)) {
    return rounded == rounded ? std::numeric_limits<I>::min() : I{0};
  }
  return rounded >= high ? std::numeric_limits<I>::max() : static_cast<I>(rounded);
}
// Rounding without a library call: floats of 2^23 and above are whole already.
__forceinline__ float round_even(float x) {
  const float big = 8388608.0f;
  if (!(x < big && x > -big)) {
    return x;
  }
  const float r = x >= 0.0f ? (x + big) - big : (x - big) + big;
  return r;
}
__forceinline__ float round_down(float x) {
  const float r = round_even(x);
  return r > x ? r - 1.0f : r;
}
__forceinline__ float round_up(float x) {
  const float r = round_even(x);
  return r < x ? r + 1.0f : r;
}
__forceinline__ float round_zero(float x) { return x >= 0.0f ? round_down(x) : round_up(x); }
}  // namespace korvanta::cuda_host::device

__forceinline__ int __float2int_rn(float x) { return korvanta::cuda_host::device::saturate_to<int>(korvanta::cuda_host::device::round_even(x)); }
__forceinline__ int __float2int_rd(float x) { return korvanta::cuda_host::device::saturate_to<int>(korvanta::cuda_host::device::round_down(x)); }
__forceinline__ int __float2int_ru(float x) { return korvanta::cuda_host::device::saturate_to<int>(korvanta::cuda_host::device::round_up(x)); }
__forceinline__ int __float2int_rz(float x) { return korvanta::cuda_host::device::saturate_to<int>(korvanta::cuda_host::device::round_zero(x)); }
__forceinline__ unsigned int __float2uint_rn(float x) {
  return korvanta::cuda_host::device::saturate_to<unsigned int>(korvanta::cuda_host::device::round_even(x));
}
__forceinline__ unsigned int __float2uint_rd(float x) {
  return korvanta::cuda_host::device::saturate_to<unsigned int>(korvanta::cuda_host::device::round_down(x));
}
__forceinline__ unsigned int __float2uint_ru(float x) {
  return korvanta::cuda_host::device::saturate_to<unsigned int>(korvanta::cuda_host::device::round_up(x));
}
__forceinline__ unsigned int __float2uint_rz(float x) {
  return korvanta::cuda_host::device::saturate_to<unsigned int>(korvanta::cuda_host::device::round_zero(x));
}

// ---- Kernel definition and the module's kernel table ----

namespace korvanta::cuda_host::device {

/// The kernels of the module being built, in definition order (korvanta_cuda_module_entry).
std::vector<abi::KernelEntry>& registry();

/// A parameter type may stand on the device for a record of another size: it declares
/// `record_size` (the bytes the launch passes) and `from_record` (builds the kernel's value from
/// those bytes once per range of blocks, e.g. a texture view with its storage resolved).
template <class T>
constexpr size_t record_size() {
  if constexpr (requires { T::record_size; }) {
    return T::record_size;
  } else {
    return sizeof(T);
  }
}

template <class T>
__forceinline__ void unpack_one(T& value, const void* param) {
  if constexpr (requires { T::from_record(param); }) {
    value = T::from_record(param);
  } else {
    std::memcpy(&value, param, sizeof(T));
  }
}

/// Piece of a thread row that a launch-order item covers (module_abi.h): the grid's thread row y
/// of slice z, blocks [block_begin, block_end) of it.
struct RowSegment {
  unsigned y;
  unsigned z;
  unsigned block_begin;
  unsigned block_end;
};

__forceinline__ RowSegment row_segment(const abi::LaunchShape& shape, unsigned long long item) {
  const unsigned long long segments = shape.segments > 0 ? shape.segments : 1;
  const unsigned long long row = item / segments;
  const unsigned long long piece = item % segments;
  const unsigned long long rows_y = 1ull * shape.grid[1] * shape.block[1];
  return RowSegment{static_cast<unsigned>(row % rows_y), static_cast<unsigned>(row / rows_y),
                    static_cast<unsigned>(piece * shape.grid[0] / segments),
                    static_cast<unsigned>((piece + 1) * shape.grid[0] / segments)};
}

template <auto F>
struct Trampoline;

template <class... A, void (*F)(A...)>
struct Trampoline<F> {
  static_assert((std::is_trivially_copyable_v<A> && ...), "kernel parameters are copied bytewise");
  static constexpr size_t sizes[] = {record_size<A>()..., 0};
  static constexpr size_t alignments[] = {alignof(A)..., 1};

  template <size_t... I>
  static void unpack(std::tuple<A...>& args, void* const* params, std::index_sequence<I...>) {
    (unpack_one(std::get<I>(args), params[I]), ...);
    const void* const storage[] = {storage_of(std::get<I>(args))..., nullptr};
    (keep_cached_if_shared(std::get<I>(args), storage, I), ...);
  }

  template <class T>
  static const void* storage_of(const T& value) {
    if constexpr (requires { value.data; value.streaming; }) {
      return value.data;
    } else {
      return nullptr;
    }
  }

  // A texture that another parameter of the same launch also names is read as well as written:
  // its writes stay in the caches, since a line stored around them would make the next read of it
  // wait on memory.
  template <class T>
  static void keep_cached_if_shared(T& value, const void* const* storage, size_t self) {
    if constexpr (requires { value.streaming; }) {
      for (size_t i = 0; i < sizeof...(A); ++i) {
        if (i != self && storage[i] != nullptr && storage[i] == storage[self]) {
          value.streaming = false;
        }
      }
    }
  }

  // Every thread of one block, x fastest, or in reverse order.
  static void run_block(std::tuple<A...>& args, const abi::LaunchShape& shape, unsigned long long block,
                        bool reverse) {
    const unsigned long long gx = shape.grid[0];
    const unsigned long long gxy = gx * shape.grid[1];
    blockIdx.x = static_cast<unsigned>(block % gx);
    blockIdx.y = static_cast<unsigned>(block % gxy / gx);
    blockIdx.z = static_cast<unsigned>(block / gxy);
    const unsigned long long threads = 1ull * shape.block[0] * shape.block[1] * shape.block[2];
    for (unsigned long long n = 0; n < threads; ++n) {
      const unsigned long long t = reverse ? threads - 1 - n : n;
      threadIdx.x = static_cast<unsigned>(t % shape.block[0]);
      threadIdx.y = static_cast<unsigned>(t / shape.block[0] % shape.block[1]);
      threadIdx.z = static_cast<unsigned>(t / (1ull * shape.block[0] * shape.block[1]));
      std::apply(F, args);
    }
  }

  // Items [first, end) in launch order: each a piece of one thread row, so that a kernel reading
  // and writing its own pixel walks memory row by row, as the hardware prefetchers expect; CUDA
  // gives threads no order, and kernels do not synchronise.
  static void run_in_order(std::tuple<A...>& args, const abi::LaunchShape& shape, unsigned long long first,
                           unsigned long long end) {
    for (unsigned long long item = first; item < end; ++item) {
      const RowSegment r = row_segment(shape, item);
      blockIdx.y = r.y / shape.block[1];
      threadIdx.y = r.y % shape.block[1];
      blockIdx.z = r.z / shape.block[2];
      threadIdx.z = r.z % shape.block[2];
      for (unsigned b = r.block_begin; b < r.block_end; ++b) {
        blockIdx.x = b;
        for (unsigned x = 0; x < shape.block[0]; ++x) {
          threadIdx.x = x;
          std::apply(F, args);
        }
      }
    }
  }

  // Unpacks the parameters once, then runs the range: in launch order, or, with an order, blocks
  // order[first..end) with every other block's threads reversed.
  [[gnu::flatten]] static void run(const abi::LaunchShape& shape, void* const* params, const unsigned long long* order,
                                   unsigned long long first, unsigned long long end, unsigned flags, int* fault) {
    (void)flags;
    std::tuple<A...> args{};
    unpack(args, params, std::index_sequence_for<A...>{});
    gridDim = dim3(shape.grid[0], shape.grid[1], shape.grid[2]);
    blockDim = dim3(shape.block[0], shape.block[1], shape.block[2]);
    try {
      if (order == nullptr) {
        run_in_order(args, shape, first, end);
      } else {
        for (unsigned long long k = first; k < end; ++k) {
          run_block(args, shape, order[k], (k & 1) != 0);
        }
      }
    } catch (const Trap&) {
      *fault = CUDA_ERROR_LAUNCH_FAILED;
    }
    _mm_sfence();
  }

  static abi::KernelEntry entry(const char* name) {
    return abi::KernelEntry{name, sizeof...(A), sizes, alignments, &run};
  }
};

struct Registrar {
  explicit Registrar(const abi::KernelEntry& entry) { registry().push_back(entry); }
};

}  // namespace korvanta::cuda_host::device

#define KORVANTA_CUDA_HOST_KERNEL(name, ...)                                                  \
  static void name(__VA_ARGS__);                                                              \
  static const ::korvanta::cuda_host::device::Registrar kvch_registrar_##name{                \
      ::korvanta::cuda_host::device::Trampoline<&name>::entry(#name)};                        \
  static void name(__VA_ARGS__)
