#pragma once
// Device-side access to the texture records of the kernel interface: exact texel reads and writes
// of any pixel format, and bilinear sampling at normalized coordinates that gives the same result
// for float and half-float textures (half-float textures are point-filtered, so they are
// interpolated here). Compiles with nvcc and with the CPU stand-in.
//
// Texel values reach kernels as float4: half floats converted, 8-bit and 16-bit unsigned texels
// scaled to [0, 1]. Written values are converted back; unsigned formats clamp to [0, 1] and round.
// 16-byte texels are taken as float RGBA. 1-D records hold float RGBA.

#if defined(__CUDACC__)
#include <cuda_fp16.h>
#include <cuda_runtime.h>
#else
#include <korvanta/cuda_host/device.h>
#endif

#include <korvanta/gpu/kernels/cuda/texture_record.h>

namespace korvanta::cuda::device {

// ---- texel conversions ----

__device__ __forceinline__ float4 from_half(ushort4 h) {
  return make_float4(__half2float(__ushort_as_half(h.x)), __half2float(__ushort_as_half(h.y)),
                     __half2float(__ushort_as_half(h.z)), __half2float(__ushort_as_half(h.w)));
}

__device__ __forceinline__ ushort4 to_half(float4 v) {
  return make_ushort4(__half_as_ushort(__float2half_rn(v.x)), __half_as_ushort(__float2half_rn(v.y)),
                      __half_as_ushort(__float2half_rn(v.z)), __half_as_ushort(__float2half_rn(v.w)));
}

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

__device__ __forceinline__ float4 lerp4(float4 a, float4 b, float w) {
  const float v = 1.0f - w;
  return make_float4(v * a.x + w * b.x, v * a.y + w * b.y, v * a.z + w * b.z, v * a.w + w * b.w);
}

// Texel index under mirror addressing (the edge texel repeats: -1 -> 0, n -> n - 1).
__device__ __forceinline__ int mirror(int i, int n) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) {
    return i;
  }
  if (n <= 0) {
    return 0;
  }
  const int period = 2 * n;
  int m = i % period;
  if (m < 0) {
    m += period;
  }
  return m < n ? m : period - 1 - m;
}

// Texel position and fraction of a normalized coordinate, bounded so that NaN or huge values
// cannot overflow the index.
__device__ __forceinline__ int texel_position(float u, unsigned long long n, float& fraction) {
  float x = u * static_cast<float>(n) - 0.5f;
  x = fminf(fmaxf(x, -1.0e9f), 1.0e9f);
  const float f = floorf(x);
  fraction = x - f;
  return static_cast<int>(f);
}

// ---- 1-D ----

__device__ __forceinline__ float4 read(const Texture1D& t, int x) { return surf1Dread<float4>(t.surface, x * 16); }

__device__ __forceinline__ void write(const Texture1D& t, int x, float4 v) { surf1Dwrite(v, t.surface, x * 16); }

__device__ __forceinline__ float4 texel(const Texture1D& t, int x) { return read(t, mirror(x, static_cast<int>(t.width))); }

__device__ __forceinline__ float4 sample(const Texture1D& t, float u) {
  float a;
  const int i = texel_position(u, t.width, a);
  return lerp4(texel(t, i), texel(t, i + 1), a);
}

// ---- 2-D ----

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

/// The texel at (x, y) with mirror addressing outside the texture.
__device__ __forceinline__ float4 texel(const Texture2D& t, int x, int y) {
  return read(t, mirror(x, static_cast<int>(t.width)), mirror(y, static_cast<int>(t.height)));
}

/// Bilinear sample at normalized coordinates, mirror addressing.
__device__ __forceinline__ float4 sample(const Texture2D& t, float u, float v) {
  if (t.element_size == 16) {
    return tex2D<float4>(t.texture, u, v);
  }
  float a, b;
  const int i = texel_position(u, t.width, a);
  const int j = texel_position(v, t.height, b);
  return lerp4(lerp4(texel(t, i, j), texel(t, i + 1, j), a), lerp4(texel(t, i, j + 1), texel(t, i + 1, j + 1), a), b);
}

// ---- 3-D ----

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

__device__ __forceinline__ float4 texel(const Texture3D& t, int x, int y, int z) {
  return read(t, mirror(x, static_cast<int>(t.width)), mirror(y, static_cast<int>(t.height)),
              mirror(z, static_cast<int>(t.depth)));
}

/// Trilinear sample at normalized coordinates, mirror addressing.
__device__ __forceinline__ float4 sample(const Texture3D& t, float u, float v, float w) {
  if (t.element_size == 16) {
    return tex3D<float4>(t.texture, u, v, w);
  }
  float a, b, c;
  const int i = texel_position(u, t.width, a);
  const int j = texel_position(v, t.height, b);
  const int k = texel_position(w, t.depth, c);
  const float4 front = lerp4(lerp4(texel(t, i, j, k), texel(t, i + 1, j, k), a),
                             lerp4(texel(t, i, j + 1, k), texel(t, i + 1, j + 1, k), a), b);
  const float4 back = lerp4(lerp4(texel(t, i, j, k + 1), texel(t, i + 1, j, k + 1), a),
                            lerp4(texel(t, i, j + 1, k + 1), texel(t, i + 1, j + 1, k + 1), a), b);
  return lerp4(front, back, c);
}

}  // namespace korvanta::cuda::device
