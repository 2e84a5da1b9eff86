// Moves pixels between a plain RGBA float buffer (four floats per pixel)
// and a texture of any pixel format: rows without padding, or rows a pitch apart. Values beyond
// the half-float range are clamped to it on the way into a half texture, so that a very bright
// pixel stays the brightest value a half can hold instead of becoming infinite.

#include <korvanta/module/kernel.h>

using namespace korvanta::module;

namespace convert {

constexpr float half_max = 65504.0f;

// The pixel at p within +-limit.
__device__ __forceinline__ float4 within(const float* p, float limit) {
  return make_float4(min(max(p[0], -limit), limit), min(max(p[1], -limit), limit), min(max(p[2], -limit), limit),
                     min(max(p[3], -limit), limit));
}

// Buffers of at least this many bytes are written around the caches: a frame larger than they are
// would otherwise be read into them before each of its lines is overwritten.
constexpr size_t streaming_bytes = size_t{8} << 20;

// Whether the pixels of a buffer of `pixels` pixels from `buffer` are written around the caches:
// a large buffer whose pixels are whole aligned float4 values.
__device__ __forceinline__ bool streaming(const float* buffer, size_t pixels) {
  return pixels * 16 >= streaming_bytes && (reinterpret_cast<size_t>(buffer) & 15) == 0;
}

// Writes pixel v at p, around the caches when `stream`.
__device__ __forceinline__ void put(float* p, float4 v, bool stream) {
#if defined(__CUDACC__)
  if (stream) {
    __stcs(reinterpret_cast<float4*>(p), v);
    return;
  }
#else
  if (stream) {
    ::korvanta::cuda_host::device::stream_store(reinterpret_cast<float4*>(p), v);
    return;
  }
#endif
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
  p[3] = v.w;
}

}  // namespace convert

KORVANTA_KERNEL(kernel_buffer_to_texture, const float* buffer, Texture2D texture) {
  KORVANTA_PER_PIXEL(texture);
  const float* p = buffer + 4 * (static_cast<size_t>(y) * texture.width + x);
  write(texture, x, y, convert::within(p, texture.half ? convert::half_max : 3.402823466e38f));
}

KORVANTA_KERNEL(kernel_texture_to_buffer, Texture2D texture, float* buffer) {
  KORVANTA_PER_PIXEL(texture);
  const float4 v = read(texture, x, y);
  float* p = buffer + 4 * (static_cast<size_t>(y) * texture.width + x);
  convert::put(p, v, convert::streaming(buffer, static_cast<size_t>(texture.width) * texture.height));
}

// The same for images whose rows lie `row_floats` floats apart (padded rows); with `flip` the
// buffer holds the top row first, so texture row y is buffer row height - 1 - y.
KORVANTA_KERNEL(kernel_rows_to_texture, const float* buffer, Texture2D texture, int row_floats, int flip) {
  KORVANTA_PER_PIXEL(texture);
  const int row = flip ? static_cast<int>(texture.height) - 1 - y : y;
  const float* p = buffer + static_cast<size_t>(row) * row_floats + 4 * static_cast<size_t>(x);
  write(texture, x, y, convert::within(p, texture.half ? convert::half_max : 3.402823466e38f));
}

KORVANTA_KERNEL(kernel_texture_to_rows, Texture2D texture, float* buffer, int row_floats, int flip) {
  KORVANTA_PER_PIXEL(texture);
  const float4 v = read(texture, x, y);
  const int row = flip ? static_cast<int>(texture.height) - 1 - y : y;
  float* p = buffer + static_cast<size_t>(row) * row_floats + 4 * static_cast<size_t>(x);
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
  p[3] = v.w;
}
