#pragma once
// The device-side helpers of the kernel interface, in one place: the running thread's pixel,
// exact texel reads and writes of any pixel format, and bilinear sampling at normalized
// coordinates that follows one rule for every format (half-float textures are point-filtered by
// the GPU layer, so they are interpolated here, with the hardware's 8-bit weights). Compiles with
// nvcc and with the CPU stand-in.
//
// Texel values reach kernels as float4: half floats converted, 8-bit and 16-bit unsigned texels
// scaled to [0, 1]. Written values are converted back; unsigned formats clamp to [0, 1] and round.
// 16-byte texels are taken as float RGBA. 1-D records hold float RGBA. Reads and writes outside the
// texture trap, as a surface access in trap mode does; texel() and sample() mirror at the edges.
//
// Kernel parameters name the textures Texture1D, Texture2D and Texture3D. With nvcc they are the
// records themselves. On the stand-in they are views: the launch resolves each record's storage
// and pixel format once per range of blocks, so a fetch is a few loads and arithmetic, inline.

#if defined(__CUDACC__)
#include <cuda_fp16.h>
#include <cuda_runtime.h>
#else
#include <immintrin.h>

#include <korvanta/cuda_host/device.h>
#endif

#include <korvanta/cuda_host/texel.h>
#include <korvanta/gpu/kernels/cuda/texture_record.h>

namespace korvanta::cuda::device {

// ---- the running thread ----

#if defined(__CUDACC__)
/// The pixel of the running thread: x and y across the grid's blocks, one block row of z per slice.
/// On the stand-in a kernel's pixel reaches its body as a value, through its guard (kernel.h).
__device__ __forceinline__ int pixel_x() { return static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x); }
__device__ __forceinline__ int pixel_y() { return static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y); }
__device__ __forceinline__ int pixel_z() { return static_cast<int>(blockIdx.z * blockDim.z + threadIdx.z); }
#endif

/// Normalized coordinate of the centre of pixel i of n.
__device__ __forceinline__ float centre(int i, unsigned long long n) {
  return (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
}

// ---- texel conversions ----

using texel::lerp;
using texel::mirror_index;

#if defined(__CUDACC__)
__device__ __forceinline__ float4 from_half(ushort4 h) {
  return make_float4(__half2float(__ushort_as_half(h.x)), __half2float(__ushort_as_half(h.y)),
                     __half2float(__ushort_as_half(h.z)), __half2float(__ushort_as_half(h.w)));
}

__device__ __forceinline__ ushort4 to_half(float4 v) {
  return make_ushort4(__half_as_ushort(__float2half_rn(v.x)), __half_as_ushort(__float2half_rn(v.y)),
                      __half_as_ushort(__float2half_rn(v.z)), __half_as_ushort(__float2half_rn(v.w)));
}
#else
__device__ __forceinline__ float4 from_half(ushort4 h) { return ::korvanta::cuda_host::device::half4_to_float4(h); }
__device__ __forceinline__ ushort4 to_half(float4 v) { return ::korvanta::cuda_host::device::float4_to_half4(v); }
#endif

__device__ __forceinline__ float4 from_unorm16(ushort4 v) {
  const float s = 1.0f / 65535.0f;
  return make_float4(v.x * s, v.y * s, v.z * s, v.w * s);
}

__device__ __forceinline__ unsigned short unorm16(float v) {
  return static_cast<unsigned short>(__float2uint_rn(__saturatef(v) * 65535.0f));
}

__device__ __forceinline__ ushort4 to_unorm16(float4 v) {
  return make_ushort4(unorm16(v.x), unorm16(v.y), unorm16(v.z), unorm16(v.w));
}

__device__ __forceinline__ float4 from_unorm8(uchar4 v) {
  const float s = 1.0f / 255.0f;
  return make_float4(v.x * s, v.y * s, v.z * s, v.w * s);
}

__device__ __forceinline__ unsigned char unorm8(float v) {
  return static_cast<unsigned char>(__float2uint_rn(__saturatef(v) * 255.0f));
}

__device__ __forceinline__ uchar4 to_unorm8(float4 v) { return make_uchar4(unorm8(v.x), unorm8(v.y), unorm8(v.z), unorm8(v.w)); }

/// Texel position and exact fraction of a normalized coordinate on n texels, for kernels that
/// filter explicitly (sample() uses the hardware's 8-bit weights instead).
__device__ __forceinline__ int texel_position(float u, unsigned long long n, float& fraction) {
  return texel::split(u * static_cast<float>(n) - 0.5f, fraction);
}

// ---- texture types of kernel parameters ----

// Function templates of the helpers below take any texture parameter of one dimension: under nvcc
// the record itself, on the stand-in a view of any storage (every view derives from its record).
#define KORVANTA_TEXTURE_1D(V) template <class V> requires(__is_base_of(::korvanta::cuda::device::Texture1DRecord, V))
#define KORVANTA_TEXTURE_2D(V) template <class V> requires(__is_base_of(::korvanta::cuda::device::Texture2DRecord, V))
#define KORVANTA_TEXTURE_3D(V) template <class V> requires(__is_base_of(::korvanta::cuda::device::Texture3DRecord, V))

#if defined(__CUDACC__)

using Texture1D = Texture1DRecord;
using Texture2D = Texture2DRecord;
using Texture3D = Texture3DRecord;

#else

/// How a view's texels are stored, from the array's element size and the record's half flag;
/// `any` marks a view type whose storage is read at run time.
enum class Storage : unsigned char { float4_texels, half4_texels, unorm16_texels, unorm8_texels, none, any };

/// Textures of at least this size are written with non-temporal stores: a frame that does not fit
/// the caches would otherwise be read into them before every line is overwritten.
inline constexpr size_t streaming_bytes = size_t{8} << 20;

/// A record with its storage resolved: the array's texels, its row and slice pitch, its extent
/// (the bounds of reads and writes) and how texels are stored. Its storage and strictness are
/// read at run time; a launch hands kernels TypedView, which fixes both at compile time.
template <class Record>
struct View : Record {
  static constexpr size_t record_size = sizeof(Record);
  unsigned char* data;
  size_t row_pitch;
  size_t slice_pitch;
  unsigned extent[3];
  float fextent[3];  // the record's width, height and depth as floats, for coordinate scaling
  int span[3];       // texels that sampling addresses per dimension: the record's, within the array's
  unsigned last[3];  // span - 1 (0 for an empty span): interior footprints start below it
  Storage storage;
  bool streaming;    // writes bypass the caches: the texture is larger than they are
  bool strict;       // every access checks its bounds and traps outside (the strict mode)

  template <int D>
  static unsigned long long dimension(const Record& r) {
    if constexpr (D == 1 && requires { r.height; }) {
      return r.height;
    } else if constexpr (D == 2 && requires { r.depth; }) {
      return r.depth;
    } else {
      return 1;
    }
  }

  static View from_record(const void* bytes) {
    View v{};
    std::memcpy(static_cast<Record*>(&v), bytes, sizeof(Record));
    const auto* s = reinterpret_cast<const cuda_host::SurfaceObject*>(v.surface);
    v.storage = Storage::none;
    v.strict = true;
    if (s == nullptr) {
      return v;  // nothing to read or write: every access traps
    }
    v.data = s->data;
    v.row_pitch = s->row_pitch;
    v.slice_pitch = s->slice_pitch;
    v.streaming = s->slice_pitch * static_cast<size_t>(s->extent[2]) >= streaming_bytes;
    for (int i = 0; i < 3; ++i) {
      v.extent[i] = static_cast<unsigned>(s->extent[i]);
    }
    const unsigned long long sizes[3] = {v.width, dimension<1>(v), dimension<2>(v)};
    for (int i = 0; i < 3; ++i) {
      v.fextent[i] = static_cast<float>(sizes[i]);
      v.span[i] = static_cast<int>(sizes[i] < v.extent[i] ? sizes[i] : v.extent[i]);
      v.last[i] = v.span[i] > 0 ? static_cast<unsigned>(v.span[i]) - 1u : 0u;
    }
    bool half = false;
    if constexpr (requires { v.half; }) {
      half = v.half;
    }
    switch (s->element_size) {
      case 16:
        v.storage = Storage::float4_texels;
        break;
      case 8:
        v.storage = half ? Storage::half4_texels : Storage::unorm16_texels;
        break;
      case 4:
        v.storage = Storage::unorm8_texels;
        break;
      default:
        break;
    }
    if (v.storage == Storage::none) {
      v.extent[0] = v.extent[1] = v.extent[2] = 0;
    }
    return v;
  }
};

/// A view whose storage (`any`: read at run time) and strictness are part of its type, so that
/// every access of a kernel's row loop compiles to the one conversion it needs. Launches choose
/// one per range of blocks from the storage of the launch's textures (one of a kind for all
/// textures of a dimension, else `any`), and hand it to the kernel under the name Texture2D.
template <class Record, Storage S, bool Strict>
struct TypedView : View<Record> {
  static constexpr Storage fixed_storage = S;
  static constexpr bool fixed_strict = Strict;
};

using Texture1D = View<Texture1DRecord>;
using Texture2D = View<Texture2DRecord>;
using Texture3D = View<Texture3DRecord>;

template <class V>
__forceinline__ Storage storage_of(const V& t) {
  if constexpr (requires { V::fixed_storage; }) {
    if constexpr (V::fixed_storage != Storage::any) {
      return V::fixed_storage;
    } else {
      return t.storage;
    }
  } else {
    return t.storage;
  }
}

template <class V>
__forceinline__ bool strict_of(const V& t) {
  if constexpr (requires { V::fixed_strict; }) {
    return V::fixed_strict;
  } else {
    return t.strict;
  }
}

/// 2-D texture `t` typed by the storage S it holds (the caller has checked it), so that the
/// accesses of a row form's loop compile to S's one conversion where the launch mixes storages; a
/// view whose type fixes its storage already is returned as it is.
template <Storage S, class V>
  requires(__is_base_of(Texture2DRecord, V))
__forceinline__ auto typed_as(const V& t) {
  if constexpr (V::fixed_storage != Storage::any) {
    return t;
  } else {
    TypedView<Texture2DRecord, S, V::fixed_strict> to;
    static_cast<View<Texture2DRecord>&>(to) = t;
    return to;
  }
}

__forceinline__ int clamp_index(int i, unsigned n) {
  const int last = static_cast<int>(n) - 1;
  return i < 0 ? 0 : (i > last ? last : i);
}

// The row of texel (x, y, z). Strict: an access outside the array traps. Otherwise the index is
// kept inside the array (the launch has checked the kernel's guard once per row of threads), so
// that a faulty kernel reads edge texels rather than foreign memory. A view without storage has an
// empty extent: every access to it traps.
template <class V>
__forceinline__ unsigned char* texel_address(const V& t, int& x, int y, int z) {
  constexpr bool three = requires { t.depth; };
  if (strict_of(t)) {
    bool outside = (static_cast<unsigned>(x) >= t.extent[0]) | (static_cast<unsigned>(y) >= t.extent[1]);
    if constexpr (three) {
      outside = outside | (static_cast<unsigned>(z) >= t.extent[2]);
    }
    if (outside) {
      cuda_host::device::trap();
    }
  } else {
    if (storage_of(t) == Storage::none) {
      cuda_host::device::trap();
    }
    x = clamp_index(x, t.extent[0]);
    y = clamp_index(y, t.extent[1]);
    if constexpr (three) {
      z = clamp_index(z, t.extent[2]);
    }
  }
  if constexpr (three) {
    return t.data + static_cast<size_t>(z) * t.slice_pitch + static_cast<size_t>(y) * t.row_pitch;
  } else {
    return t.data + static_cast<size_t>(y) * t.row_pitch;
  }
}

template <class V>
__forceinline__ float4 load(const V& t, int x, int y, int z) {
  const unsigned char* row = texel_address(t, x, y, z);
  switch (storage_of(t)) {
    case Storage::float4_texels:
      return reinterpret_cast<const float4*>(row)[x];
    case Storage::half4_texels:
      return from_half(reinterpret_cast<const ushort4*>(row)[x]);
    case Storage::unorm16_texels:
      return from_unorm16(reinterpret_cast<const ushort4*>(row)[x]);
    default:
      return from_unorm8(reinterpret_cast<const uchar4*>(row)[x]);
  }
}

template <class V>
__forceinline__ void store(const V& t, int x, int y, int z, float4 v) {
  unsigned char* row = texel_address(t, x, y, z);
  switch (storage_of(t)) {
    case Storage::float4_texels:
      if (t.streaming) {
        cuda_host::device::stream_store(reinterpret_cast<float4*>(row) + x, v);
      } else {
        reinterpret_cast<float4*>(row)[x] = v;
      }
      break;
    case Storage::half4_texels:
      if (t.streaming) {
        cuda_host::device::stream_store(reinterpret_cast<ushort4*>(row) + x, to_half(v));
      } else {
        reinterpret_cast<ushort4*>(row)[x] = to_half(v);
      }
      break;
    case Storage::unorm16_texels:
      reinterpret_cast<ushort4*>(row)[x] = to_unorm16(v);
      break;
    default:
      reinterpret_cast<uchar4*>(row)[x] = to_unorm8(v);
      break;
  }
}

#endif

/// Whether (x, y) is a pixel of the texture.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ bool inside(const V& t, int x, int y) {
  return (static_cast<unsigned long long>(static_cast<unsigned>(x)) < t.width) &
         (static_cast<unsigned long long>(static_cast<unsigned>(y)) < t.height);
}
KORVANTA_TEXTURE_3D(V) __device__ __forceinline__ bool inside(const V& t, int x, int y, int z) {
  return (static_cast<unsigned long long>(static_cast<unsigned>(x)) < t.width) &
         (static_cast<unsigned long long>(static_cast<unsigned>(y)) < t.height) &
         (static_cast<unsigned long long>(static_cast<unsigned>(z)) < t.depth);
}

// ---- 1-D ----

#if defined(__CUDACC__)
__device__ __forceinline__ float4 read(const Texture1D& t, int x) { return surf1Dread<float4>(t.surface, x * 16); }
__device__ __forceinline__ void write(const Texture1D& t, int x, float4 v) { surf1Dwrite(v, t.surface, x * 16); }
#else
KORVANTA_TEXTURE_1D(V) __forceinline__ float4 read(const V& t, int x) { return load(t, x, 0, 0); }
KORVANTA_TEXTURE_1D(V) __forceinline__ void write(const V& t, int x, float4 v) { store(t, x, 0, 0, v); }
#endif

KORVANTA_TEXTURE_1D(V) __device__ __forceinline__ float4 texel(const V& t, int x) {
  return read(t, mirror_index(x, static_cast<int>(t.width)));
}

KORVANTA_TEXTURE_1D(V) __device__ __forceinline__ float4 sample(const V& t, float u) {
  float a;
  const int i = texel::position(u, static_cast<float>(t.width), a);
  return lerp(texel(t, i), texel(t, i + 1), a);
}

// ---- 2-D ----

#if defined(__CUDACC__)
__device__ __forceinline__ float4 read(const Texture2D& t, int x, int y) {
  if (t.element_size == 16) {
    return surf2Dread<float4>(t.surface, x * 16, y);
  }
  if (t.element_size == 8) {
    const ushort4 v = surf2Dread<ushort4>(t.surface, x * 8, y);
    return t.half ? from_half(v) : from_unorm16(v);
  }
  return from_unorm8(surf2Dread<uchar4>(t.surface, x * 4, y));
}

__device__ __forceinline__ void write(const Texture2D& t, int x, int y, float4 v) {
  if (t.element_size == 16) {
    surf2Dwrite(v, t.surface, x * 16, y);
  } else if (t.element_size == 8) {
    surf2Dwrite(t.half ? to_half(v) : to_unorm16(v), t.surface, x * 8, y);
  } else {
    surf2Dwrite(to_unorm8(v), t.surface, x * 4, y);
  }
}
#else
KORVANTA_TEXTURE_2D(V) __forceinline__ float4 read(const V& t, int x, int y) { return load(t, x, y, 0); }
KORVANTA_TEXTURE_2D(V) __forceinline__ void write(const V& t, int x, int y, float4 v) { store(t, x, y, 0, v); }
#endif

/// The texel at (x, y) with mirror addressing outside the texture.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ float4 texel(const V& t, int x, int y) {
  return read(t, mirror_index(x, static_cast<int>(t.width)), mirror_index(y, static_cast<int>(t.height)));
}

#if defined(__CUDACC__)
/// Bilinear sample at normalized coordinates, mirror addressing.
__device__ __forceinline__ float4 sample(const Texture2D& t, float u, float v) {
  if (t.element_size == 16) {
    return tex2D<float4>(t.texture, u, v);
  }
  float a, b;
  const int i = texel::position(u, static_cast<float>(t.width), a);
  const int j = texel::position(v, static_cast<float>(t.height), b);
  const int w = static_cast<int>(t.width);
  const int h = static_cast<int>(t.height);
  const int i0 = mirror_index(i, w), i1 = mirror_index(i + 1, w);
  const int j0 = mirror_index(j, h), j1 = mirror_index(j + 1, h);
  return lerp(lerp(read(t, i0, j0), read(t, i1, j0), a), lerp(read(t, i0, j1), read(t, i1, j1), a), b);
}
#else
namespace detail {

using cuda_host::device::f32x4;

__forceinline__ f32x4 vector_of(float4 v) { return f32x4{v.x, v.y, v.z, v.w}; }

// The four texels of a bilinear footprint as float vectors.
template <Storage S>
__forceinline__ f32x4 texel_vector(const unsigned char* row, int i) {
  if constexpr (S == Storage::float4_texels) {
    return *reinterpret_cast<const f32x4*>(row + 16 * static_cast<size_t>(i));
  } else if constexpr (S == Storage::half4_texels) {
    return vector_of(from_half(reinterpret_cast<const ushort4*>(row)[i]));
  } else if constexpr (S == Storage::unorm16_texels) {
    return vector_of(from_unorm16(reinterpret_cast<const ushort4*>(row)[i]));
  } else {
    return vector_of(from_unorm8(reinterpret_cast<const uchar4*>(row)[i]));
  }
}

using cuda_host::device::i32x4;

// texel::position for both axes at once, with the same operations, so the same result.
__forceinline__ void positions(float u, float v, float width, float height, int& i, int& j, float& a, float& b) {
  f32x4 c = f32x4{u, v, 0.0f, 0.0f} * f32x4{width, height, 0.0f, 0.0f} - 0.5f;
  // maxps keeps its second operand where the first is NaN, as `c > low ? c : low` does.
  c = reinterpret_cast<f32x4>(_mm_max_ps(reinterpret_cast<__m128>(c), _mm_set1_ps(-1.0e9f)));
  c = reinterpret_cast<f32x4>(_mm_min_ps(reinterpret_cast<__m128>(c), _mm_set1_ps(1.0e9f)));
  i32x4 n = __builtin_convertvector(c, i32x4);
  n += reinterpret_cast<i32x4>(__builtin_convertvector(n, f32x4) > c);  // -1 where truncation rounded up
  f32x4 f = c - __builtin_convertvector(n, f32x4);
  f = ((f * 256.0f + 8388608.0f) - 8388608.0f) * (1.0f / 256.0f);
  i = n[0];
  j = n[1];
  a = f[0];
  b = f[1];
}

template <Storage S>
__forceinline__ float4 bilinear(const unsigned char* r0, const unsigned char* r1, int i0, int i1, float a, float b) {
  // (1 - w) p + w q per channel, as texel::lerp, on four channels at once.
  const f32x4 top = (1.0f - a) * texel_vector<S>(r0, i0) + a * texel_vector<S>(r0, i1);
  const f32x4 bottom = (1.0f - a) * texel_vector<S>(r1, i0) + a * texel_vector<S>(r1, i1);
  const f32x4 s = (1.0f - b) * top + b * bottom;
  return make_float4(s[0], s[1], s[2], s[3]);
}

}  // namespace detail

/// Bilinear sample at normalized coordinates, mirror addressing: the footprint's rows and the
/// storage are resolved once per sample, and the interior needs no addressing at all.
KORVANTA_TEXTURE_2D(V) __forceinline__ float4 sample(const V& t, float u, float v) {
  float a, b;
  int i, j;
  detail::positions(u, v, t.fextent[0], t.fextent[1], i, j, a, b);
  const int w = t.span[0];
  const int h = t.span[1];
  int i0 = i, i1 = i + 1, j0 = j, j1 = j + 1;
  // Taken as unsigned, i < last holds only for 0 <= i < w - 1: the footprint lies inside.
  if ((static_cast<unsigned>(i) >= t.last[0]) | (static_cast<unsigned>(j) >= t.last[1])) {
    if (w <= 0 || h <= 0) {
      cuda_host::device::trap();
    }
    i0 = mirror_index(i, w), i1 = mirror_index(i + 1, w);
    j0 = mirror_index(j, h), j1 = mirror_index(j + 1, h);
  }
  const unsigned char* r0 = t.data + static_cast<size_t>(j0) * t.row_pitch;
  const unsigned char* r1 = t.data + static_cast<size_t>(j1) * t.row_pitch;
  switch (storage_of(t)) {
    case Storage::float4_texels:
      return detail::bilinear<Storage::float4_texels>(r0, r1, i0, i1, a, b);
    case Storage::half4_texels:
      return detail::bilinear<Storage::half4_texels>(r0, r1, i0, i1, a, b);
    case Storage::unorm16_texels:
      return detail::bilinear<Storage::unorm16_texels>(r0, r1, i0, i1, a, b);
    case Storage::unorm8_texels:
      return detail::bilinear<Storage::unorm8_texels>(r0, r1, i0, i1, a, b);
    default:
      cuda_host::device::trap();
  }
}
#endif

/// The texel of `t` that lands on destination pixel (x, y): the pixel itself when both have one
/// size (so a launch may write `t` in place), else a bilinear sample at the pixel's centre.
template <class V, class W>
  requires(__is_base_of(Texture2DRecord, V) && __is_base_of(Texture2DRecord, W))
__device__ __forceinline__ float4 fetch(const V& t, const W& destination, int x, int y) {
  if (t.width == destination.width && t.height == destination.height) {
    return read(t, x, y);
  }
  return sample(t, centre(x, destination.width), centre(y, destination.height));
}

// ---- 3-D ----

#if defined(__CUDACC__)
__device__ __forceinline__ float4 read(const Texture3D& t, int x, int y, int z) {
  if (t.element_size == 16) {
    return surf3Dread<float4>(t.surface, x * 16, y, z);
  }
  if (t.element_size == 8) {
    const ushort4 v = surf3Dread<ushort4>(t.surface, x * 8, y, z);
    return t.half ? from_half(v) : from_unorm16(v);
  }
  return from_unorm8(surf3Dread<uchar4>(t.surface, x * 4, y, z));
}

__device__ __forceinline__ void write(const Texture3D& t, int x, int y, int z, float4 v) {
  if (t.element_size == 16) {
    surf3Dwrite(v, t.surface, x * 16, y, z);
  } else if (t.element_size == 8) {
    surf3Dwrite(t.half ? to_half(v) : to_unorm16(v), t.surface, x * 8, y, z);
  } else {
    surf3Dwrite(to_unorm8(v), t.surface, x * 4, y, z);
  }
}
#else
KORVANTA_TEXTURE_3D(V) __forceinline__ float4 read(const V& t, int x, int y, int z) { return load(t, x, y, z); }
KORVANTA_TEXTURE_3D(V) __forceinline__ void write(const V& t, int x, int y, int z, float4 v) { store(t, x, y, z, v); }
#endif

KORVANTA_TEXTURE_3D(V) __device__ __forceinline__ float4 texel(const V& t, int x, int y, int z) {
  return read(t, mirror_index(x, static_cast<int>(t.width)), mirror_index(y, static_cast<int>(t.height)),
              mirror_index(z, static_cast<int>(t.depth)));
}

/// Trilinear sample at normalized coordinates, mirror addressing.
KORVANTA_TEXTURE_3D(V) __device__ __forceinline__ float4 sample(const V& t, float u, float v, float w) {
#if defined(__CUDACC__)
  if (t.element_size == 16) {
    return tex3D<float4>(t.texture, u, v, w);
  }
#endif
  float a, b, c;
  const int i = texel::position(u, static_cast<float>(t.width), a);
  const int j = texel::position(v, static_cast<float>(t.height), b);
  const int k = texel::position(w, static_cast<float>(t.depth), c);
  const float4 front = lerp(lerp(texel(t, i, j, k), texel(t, i + 1, j, k), a),
                            lerp(texel(t, i, j + 1, k), texel(t, i + 1, j + 1, k), a), b);
  const float4 back = lerp(lerp(texel(t, i, j, k + 1), texel(t, i + 1, j, k + 1), a),
                           lerp(texel(t, i, j + 1, k + 1), texel(t, i + 1, j + 1, k + 1), a), b);
  return lerp(front, back, c);
}

#if !defined(__CUDACC__)

namespace abi = ::korvanta::cuda_host::abi;

// Kernel modules are compiled with -fopenmp-simd (cmake/Korvanta.cmake), which this marks.
#if defined(KORVANTA_MODULE_SIMD)
#define KORVANTA_ROW_SIMD _Pragma("omp simd")
#else
#define KORVANTA_ROW_SIMD
#endif

// ---- running kernels of the module's form on the stand-in ----
//
// A kernel written with KORVANTA_KERNEL (korvanta/module/kernel.h) is a class template over a
// Mode, whose member types name the kernel's texture parameters; its body takes the running
// thread as a value. A launch picks one Mode per range of work from its textures' storage and the
// strict mode, and runs each row of threads as a loop over x: the kernel's guard (the
// KORVANTA_PER_PIXEL line) is checked by the row's first pixel, which records the guard's bounds,
// and the rest of the row runs clipped to them, with the guard compiled out. The body is inlined
// into that loop, with every view in registers and every texel access of the one storage the
// Mode names. A kernel with a row form (KORVANTA_KERNEL_ROWS) is handed the rest of the row at
// once instead; the shuffled block order runs its body alone.

/// The guard's bounds, recorded by the first pixel of a row.
struct Bounds {
  unsigned long long width = ~0ull;
  unsigned long long height = ~0ull;
  unsigned long long depth = ~0ull;
  bool seen = false;
};

/// The running thread of a kernel of the module's form: its pixel, and whether it checks the
/// guard (and records its bounds) or runs inside bounds already checked.
struct Thread {
  int x;
  int y;
  int z;
  Bounds* checks;  // null: the row loop has clipped this pixel to the guard's bounds

  /// Whether the pixel lies outside a w x h x d guard; records the bounds when checking.
  __forceinline__ bool outside(unsigned long long w, unsigned long long h, unsigned long long d) const {
    if (checks == nullptr) {
      return false;
    }
    checks->width = checks->width < w ? checks->width : w;
    checks->height = checks->height < h ? checks->height : h;
    checks->depth = checks->depth < d ? checks->depth : d;
    checks->seen = true;
    return !((static_cast<unsigned long long>(x) < w) & (static_cast<unsigned long long>(y) < h) &
             (static_cast<unsigned long long>(z) < d));
  }
};

/// Threads x_begin .. x_end - 1 of one row (y, z) of a launch, inside the guard's bounds: what a
/// kernel's row form (kernel.h) runs at once.
struct RowRun {
  int x_begin;
  int x_end;
  int y;
  int z;
};

/// Bounds of a plane of ints; negative sizes hold no pixel.
__forceinline__ unsigned long long plane_extent(long long n) { return n > 0 ? static_cast<unsigned long long>(n) : 0ull; }

/// The texture types of a kernel's parameters: views of a fixed storage per dimension (`any`:
/// read at run time) and a fixed strictness.
template <Storage S2, Storage S3, bool Strict>
struct Mode {
  using texture1d = TypedView<Texture1DRecord, Storage::any, Strict>;
  using texture2d = TypedView<Texture2DRecord, S2, Strict>;
  using texture3d = TypedView<Texture3DRecord, S3, Strict>;
};

/// The Mode that names a kernel's parameters as the launch passes them: plain views.
struct PlainMode {
  using texture1d = View<Texture1DRecord>;
  using texture2d = View<Texture2DRecord>;
  using texture3d = View<Texture3DRecord>;
};

template <class T>
inline constexpr int view_dimension = 0;
template <>
inline constexpr int view_dimension<View<Texture1DRecord>> = 1;
template <>
inline constexpr int view_dimension<View<Texture2DRecord>> = 2;
template <>
inline constexpr int view_dimension<View<Texture3DRecord>> = 3;

template <template <class> class K, class Body>
struct FormTrampoline;

template <template <class> class K, class... A>
struct FormTrampoline<K, void (*)(Thread, A...)> {
  static_assert((std::is_trivially_copyable_v<A> && ...), "kernel parameters are copied bytewise");
  static constexpr size_t sizes[] = {cuda_host::device::record_size<A>()..., 0};
  static constexpr size_t alignments[] = {alignof(A)..., 1};
  static constexpr bool has_2d = ((view_dimension<A> == 2) || ...);
  static constexpr bool has_3d = ((view_dimension<A> == 3) || ...);

  using Plain = std::tuple<A...>;

  template <size_t... I>
  static void unpack(Plain& args, void* const* params, bool strict, std::index_sequence<I...>) {
    (cuda_host::device::unpack_one(std::get<I>(args), params[I]), ...);
    const void* const storage[] = {storage_of_param(std::get<I>(args))..., nullptr};
    (settle(std::get<I>(args), storage, I, strict), ...);
  }

  template <class T>
  static const void* storage_of_param(const T& value) {
    if constexpr (view_dimension<T> != 0) {
      return value.data;
    } else {
      return nullptr;
    }
  }

  // A texture that another parameter of the same launch also names is read as well as written:
  // its writes stay in the caches, since a line stored around them would make the next read of it
  // wait on memory.
  template <class T>
  static void settle(T& value, const void* const* storage, size_t self, bool strict) {
    if constexpr (view_dimension<T> != 0) {
      value.strict = strict || value.storage == Storage::none;
      for (size_t i = 0; i < sizeof...(A); ++i) {
        if (i != self && storage[i] != nullptr && storage[i] == storage[self]) {
          value.streaming = false;
        }
      }
    }
  }

  // The storage all textures of dimension D share, or `any`.
  template <int D>
  static Storage common_storage(const Plain& args) {
    Storage found = Storage::any;
    bool mixed = false;
    std::apply(
        [&](const auto&... a) {
          (([&] {
             if constexpr (view_dimension<std::decay_t<decltype(a)>> == D) {
               if (found == Storage::any) {
                 found = a.storage;
               } else if (found != a.storage) {
                 mixed = true;
               }
             }
           }()),
           ...);
        },
        args);
    return mixed || found == Storage::none ? Storage::any : found;
  }

  template <class M, class T>
  static auto retype(const T& value) {
    if constexpr (view_dimension<T> == 0) {
      return value;
    } else {
      using To = std::conditional_t<view_dimension<T> == 1, typename M::texture1d,
                                    std::conditional_t<view_dimension<T> == 2, typename M::texture2d, typename M::texture3d>>;
      To to;
      static_cast<T&>(to) = value;
      return to;
    }
  }

  template <class M, class Args, size_t... I>
  static __forceinline__ void call(const Args& args, Thread thread, std::index_sequence<I...>) {
    K<M>::body(thread, std::get<I>(args)...);
  }

  template <class M, class Args>
  static __forceinline__ void call(const Args& args, Thread thread) {
    call<M>(args, thread, std::index_sequence_for<A...>{});
  }

  template <class M, class Args, size_t... I>
  static __forceinline__ void call_row(const Args& args, RowRun run, std::index_sequence<I...>) {
    K<M>::row(run, std::get<I>(args)...);
  }

  // Items [first, end) in launch order (module_abi.h): each a piece of one thread row.
  template <class M, class Args>
  static void rows(const Args& shared, const abi::LaunchShape& shape, unsigned long long first, unsigned long long end) {
    // A copy of its own whose address nothing takes, so that the compiler keeps the views' fields
    // in registers across the loop rather than reloading them after every store of a texel.
    const Args args = shared;
    for (unsigned long long item = first; item < end; ++item) {
      const cuda_host::device::RowSegment r = cuda_host::device::row_segment(shape, item);
      const int y = static_cast<int>(r.y);
      const int z = static_cast<int>(r.z);
      const int x0 = static_cast<int>(r.block_begin * shape.block[0]);
      const int x1 = static_cast<int>(r.block_end * shape.block[0]);
      Bounds bounds;
      call<M>(args, Thread{x0, y, z, &bounds});
      if (!bounds.seen) {
        // A body without a guard (or whose first pixel left before it) checks every pixel.
        for (int x = x0 + 1; x < x1; ++x) {
          call<M>(args, Thread{x, y, z, &bounds});
        }
        continue;
      }
      if (static_cast<unsigned long long>(y) >= bounds.height || static_cast<unsigned long long>(z) >= bounds.depth) {
        continue;
      }
      const int end_x = static_cast<unsigned long long>(x1) < bounds.width ? x1 : static_cast<int>(bounds.width);
      if constexpr (requires { &K<M>::row; }) {
        if (x0 + 1 < end_x) {
          call_row<M>(args, RowRun{x0 + 1, end_x, y, z}, std::index_sequence_for<A...>{});
        }
      } else {
        // Threads are independent (a kernel reads only its own pixel of what the launch writes), so
        // the compiler may run several pixels in one vector.
        KORVANTA_ROW_SIMD
        for (int x = x0 + 1; x < end_x; ++x) {
          call<M>(args, Thread{x, y, z, nullptr});
        }
      }
    }
  }

  // Blocks order[first..end), every other block's threads in reverse; every pixel checks its guard.
  template <class M, class Args>
  static void blocks(const Args& args, const abi::LaunchShape& shape, const unsigned long long* order,
                     unsigned long long first, unsigned long long end) {
    const unsigned long long gx = shape.grid[0];
    const unsigned long long gxy = gx * shape.grid[1];
    const unsigned long long threads = 1ull * shape.block[0] * shape.block[1] * shape.block[2];
    Bounds bounds;
    for (unsigned long long k = first; k < end; ++k) {
      const unsigned long long block = order[k];
      const unsigned long long bx = block % gx, by = block % gxy / gx, bz = block / gxy;
      for (unsigned long long n = 0; n < threads; ++n) {
        const unsigned long long t = (k & 1) != 0 ? threads - 1 - n : n;
        const unsigned long long tx = t % shape.block[0];
        const unsigned long long ty = t / shape.block[0] % shape.block[1];
        const unsigned long long tz = t / (1ull * shape.block[0] * shape.block[1]);
        call<M>(args, Thread{static_cast<int>(bx * shape.block[0] + tx), static_cast<int>(by * shape.block[1] + ty),
                             static_cast<int>(bz * shape.block[2] + tz), &bounds});
      }
    }
  }

  template <class M>
  [[gnu::flatten]] static void go(const Plain& plain, const abi::LaunchShape& shape, const unsigned long long* order,
                                  unsigned long long first, unsigned long long end) {
    const auto args = std::apply([](const auto&... a) { return std::make_tuple(retype<M>(a)...); }, plain);
    if (order == nullptr) {
      rows<M>(args, shape, first, end);
    } else {
      blocks<M>(args, shape, order, first, end);
    }
  }

  // The Mode of a range: in the strict mode the plain storage read at run time; otherwise the
  // textures typed by the storage they share (2-D float or half with float 3-D tables), or read at
  // run time where they differ. Few Modes per kernel keep the module's build short.
  static void dispatch(const Plain& plain, bool strict, const abi::LaunchShape& shape, const unsigned long long* order,
                       unsigned long long first, unsigned long long end) {
    if (strict) {
      return go<Mode<Storage::any, Storage::any, true>>(plain, shape, order, first, end);
    }
    constexpr Storage f4 = Storage::float4_texels;
    constexpr Storage t3 = has_3d ? Storage::float4_texels : Storage::any;  // the 3-D storage the typed Modes take
    const Storage s2 = common_storage<2>(plain);
    const Storage s3 = common_storage<3>(plain);
    const bool tables = !has_3d || s3 == f4;
    if constexpr (has_2d) {
      if (tables && s2 == f4) {
        return go<Mode<f4, t3, false>>(plain, shape, order, first, end);
      }
      if (tables && s2 == Storage::half4_texels) {
        return go<Mode<Storage::half4_texels, t3, false>>(plain, shape, order, first, end);
      }
    } else if constexpr (has_3d) {
      if (tables) {
        return go<Mode<Storage::any, f4, false>>(plain, shape, order, first, end);
      }
    }
    go<Mode<Storage::any, Storage::any, false>>(plain, shape, order, first, end);
  }

  static void run(const abi::LaunchShape& shape, void* const* params, const unsigned long long* order,
                  unsigned long long first, unsigned long long end, unsigned flags, int* fault) {
    const bool strict = (flags & abi::strict_mode) != 0;
    Plain plain{};
    unpack(plain, params, strict, std::index_sequence_for<A...>{});
    try {
      dispatch(plain, strict, shape, order, first, end);
    } catch (const cuda_host::device::Trap&) {
      *fault = CUDA_ERROR_LAUNCH_FAILED;
    }
    _mm_sfence();
  }

  static abi::KernelEntry entry(const char* name) {
    return abi::KernelEntry{name, sizeof...(A), sizes, alignments, &run};
  }
};

template <template <class> class K>
using FormTrampolineOf = FormTrampoline<K, decltype(&K<PlainMode>::body)>;

#endif

}  // namespace korvanta::cuda::device
