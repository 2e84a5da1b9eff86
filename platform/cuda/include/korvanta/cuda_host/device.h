#pragma once
// Device side of the CUDA stand-in: what a kernel written in CUDA C++ uses, compiled as ordinary
// C++ for the CPU. The built-in indices, texture fetches (tex1D/tex2D/tex3D with CUDA's addressing
// and filtering), surface reads and writes, half-float conversion and the math functions kernels
// call. Fetches are inline: a texture object is the address of its record.
//
// KORVANTA_CUDA_HOST_KERNEL(name, params...) defines a kernel and enters it in the module's kernel
// table; a module links korvanta_cuda_module_entry, which exports the table.

#include <math.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <korvanta/cuda_host/api.h>
#include <korvanta/cuda_host/half.h>
#include <korvanta/cuda_host/module_abi.h>
#include <korvanta/cuda_host/objects.h>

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

// Where a device fault of the running launch is reported; null outside launches.
inline KORVANTA_CUDA_HOST_TLS int* fault;

inline void report_fault() {
  if (fault != nullptr) {
    *fault = CUDA_ERROR_ILLEGAL_ADDRESS;
  }
}

template <class T>
inline constexpr bool float_texel = std::is_same_v<T, float> || std::is_same_v<T, float2> || std::is_same_v<T, float4>;

// Texel index for one dimension under an address mode; -1 selects the border colour.
__forceinline__ int address(int i, int n, unsigned char mode) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) {
    return i;
  }
  switch (mode) {
    case cudaAddressModeWrap: {
      const int m = i % n;
      return m < 0 ? m + n : m;
    }
    case cudaAddressModeMirror: {
      const int period = 2 * n;
      int m = i % period;
      if (m < 0) {
        m += period;
      }
      return m < n ? m : period - 1 - m;
    }
    case cudaAddressModeBorder:
      return -1;
    default:
      return i < 0 ? 0 : n - 1;
  }
}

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
  const int ix = address(x, t.extent[0], t.address[0]);
  const int iy = address(y, t.extent[1], t.address[1]);
  const int iz = address(z, t.extent[2], t.address[2]);
  if ((ix | iy | iz) < 0) {
    return border_value<T>(t);
  }
  T value;
  std::memcpy(&value, t.data + iz * t.slice_pitch + iy * t.row_pitch + static_cast<size_t>(ix) * sizeof(T),
              sizeof(T));
  return value;
}

template <class T>
__forceinline__ T mix(const T& a, const T& b, float w) {
  const float v = 1.0f - w;
  if constexpr (std::is_same_v<T, float4>) {
    return make_float4(v * a.x + w * b.x, v * a.y + w * b.y, v * a.z + w * b.z, v * a.w + w * b.w);
  } else if constexpr (std::is_same_v<T, float2>) {
    return make_float2(v * a.x + w * b.x, v * a.y + w * b.y);
  } else {
    return v * a + w * b;
  }
}

// Splits a coordinate into a texel index and the fraction towards the next texel. Coordinates are
// bounded first so that NaN and huge values cannot overflow the index.
__forceinline__ int split(const TextureObject& t, int d, float c, float& fraction) {
  float v = t.normalized ? c * t.fextent[d] : c;
  if (t.linear) {
    v -= 0.5f;
  }
  v = fminf(fmaxf(v, -1.0e9f), 1.0e9f);
  const float f = floorf(v);
  // The filtering weight has 8 fractional bits, as on the texture hardware.
  fraction = rintf((v - f) * 256.0f) * (1.0f / 256.0f);
  return static_cast<int>(f);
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
      if constexpr (D == 1) {
        return mix(texel<T>(t, i, 0, 0), texel<T>(t, i + 1, 0, 0), a);
      } else if constexpr (D == 2) {
        const T top = mix(texel<T>(t, i, j, 0), texel<T>(t, i + 1, j, 0), a);
        const T bottom = mix(texel<T>(t, i, j + 1, 0), texel<T>(t, i + 1, j + 1, 0), a);
        return mix(top, bottom, b);
      } else {
        const T front = mix(mix(texel<T>(t, i, j, k), texel<T>(t, i + 1, j, k), a),
                            mix(texel<T>(t, i, j + 1, k), texel<T>(t, i + 1, j + 1, k), a), b);
        const T back = mix(mix(texel<T>(t, i, j, k + 1), texel<T>(t, i + 1, j, k + 1), a),
                           mix(texel<T>(t, i, j + 1, k + 1), texel<T>(t, i + 1, j + 1, k + 1), a), b);
        return mix(front, back, c);
      }
    }
  }
  return texel<T>(t, i, j, k);
}

// Byte address of a surface access, or null when it falls outside (reported under trap mode).
template <class T>
__forceinline__ unsigned char* surface_address(cudaSurfaceObject_t object, int x, int y, int z,
                                               cudaSurfaceBoundaryMode mode) {
  const SurfaceObject& s = *reinterpret_cast<const SurfaceObject*>(object);
  const bool inside = x >= 0 && static_cast<size_t>(x) + sizeof(T) <= s.row_bytes && static_cast<unsigned>(y) <
                      static_cast<unsigned>(s.extent[1]) && static_cast<unsigned>(z) < static_cast<unsigned>(s.extent[2]);
  if (!inside) {
    if (mode == cudaBoundaryModeTrap) {
      report_fault();
      return nullptr;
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
__forceinline__ float min(float a, float b) { return fminf(a, b); }
__forceinline__ float max(float a, float b) { return fmaxf(a, b); }
__forceinline__ float __saturatef(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
__forceinline__ float rsqrtf(float x) { return 1.0f / sqrtf(x); }
__forceinline__ float __fdividef(float a, float b) { return a / b; }
__forceinline__ float __expf(float x) { return expf(x); }
__forceinline__ float __logf(float x) { return logf(x); }
__forceinline__ float __powf(float x, float y) { return powf(x, y); }
__forceinline__ float __sinf(float x) { return sinf(x); }
__forceinline__ float __cosf(float x) { return cosf(x); }
__forceinline__ int __float2int_rn(float x) { return static_cast<int>(rintf(x)); }
__forceinline__ int __float2int_rd(float x) { return static_cast<int>(floorf(x)); }
__forceinline__ int __float2int_rz(float x) { return static_cast<int>(x); }
__forceinline__ unsigned int __float2uint_rn(float x) { return static_cast<unsigned int>(rintf(x)); }

// ---- Kernel definition and the module's kernel table ----

namespace korvanta::cuda_host::device {

/// The kernels of the module being built, in definition order (korvanta_cuda_module_entry).
std::vector<abi::KernelEntry>& registry();

template <auto F>
struct Trampoline;

template <class... A, void (*F)(A...)>
struct Trampoline<F> {
  static_assert((std::is_trivially_copyable_v<A> && ...), "kernel parameters are copied bytewise");
  static constexpr size_t sizes[] = {sizeof(A)..., 0};
  static constexpr size_t alignments[] = {alignof(A)..., 1};

  template <size_t... I>
  static void unpack(std::tuple<A...>& args, void* const* params, std::index_sequence<I...>) {
    (std::memcpy(&std::get<I>(args), params[I], sizeof(A)), ...);
  }

  // Unpacks the parameters once, then runs every thread of blocks [first, end). Blocks that share
  // a block row run together one thread row at a time, so that a kernel reading and writing its
  // own pixel walks memory row by row, as the hardware prefetchers expect; CUDA gives threads no
  // order, and the kernels of the stand-in do not synchronise.
  static void run(const abi::LaunchShape& shape, void* const* params, unsigned long long first,
                  unsigned long long end, int* fault_slot) {
    std::tuple<A...> args{};
    unpack(args, params, std::index_sequence_for<A...>{});
    gridDim = dim3(shape.grid[0], shape.grid[1], shape.grid[2]);
    blockDim = dim3(shape.block[0], shape.block[1], shape.block[2]);
    fault = fault_slot;
    const unsigned long long gx = shape.grid[0];
    const unsigned long long gxy = gx * shape.grid[1];
    for (unsigned long long b = first; b < end;) {
      // The run of blocks [b, last) within one block row.
      const unsigned long long row = b / gx;
      const unsigned long long last = std::min(end, (row + 1) * gx);
      const unsigned by = static_cast<unsigned>(b % gxy / gx);
      const unsigned bz = static_cast<unsigned>(b / gxy);
      blockIdx.y = by;
      blockIdx.z = bz;
      for (unsigned z = 0; z < shape.block[2]; ++z) {
        threadIdx.z = z;
        for (unsigned y = 0; y < shape.block[1]; ++y) {
          threadIdx.y = y;
          for (unsigned long long block = b; block < last; ++block) {
            blockIdx.x = static_cast<unsigned>(block % gx);
            for (unsigned x = 0; x < shape.block[0]; ++x) {
              threadIdx.x = x;
              std::apply(F, args);
            }
          }
        }
      }
      b = last;
    }
    fault = nullptr;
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
