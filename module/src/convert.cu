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

KORVANTA_KERNEL_ROWS(kernel_buffer_to_texture, const float* buffer, Texture2D texture) {
  KORVANTA_PER_PIXEL(texture);
  const float* p = buffer + 4 * (static_cast<size_t>(y) * texture.width + x);
  write(texture, x, y, convert::within(p, texture.half ? convert::half_max : 3.402823466e38f));
}

KORVANTA_KERNEL_ROWS(kernel_texture_to_buffer, Texture2D texture, float* buffer) {
  KORVANTA_PER_PIXEL(texture);
  const float4 v = read(texture, x, y);
  float* p = buffer + 4 * (static_cast<size_t>(y) * texture.width + x);
  convert::put(p, v, convert::streaming(buffer, static_cast<size_t>(texture.width) * texture.height));
}

#if !defined(__CUDACC__)
// The row forms convert two pixels per instruction where the module is built for F16C and the
// texture holds half floats, outside the strict mode (which checks every access): the body's
// clamp and rounding on eight lanes, so the same bits. Pixels before the first 16-byte boundary
// of the texture's row, and a last odd one, take the body.
namespace convert {

template <class V>
__forceinline__ bool paired_halves(const V& texture) {
#if defined(__F16C__) && defined(__AVX__)
  return !strict_of(texture) && storage_of(texture) == Storage::half4_texels;
#else
  (void)texture;
  return false;
#endif
}

// Runs `pixel` on the pixels from x before the texture row's first 16-byte boundary (at most up to
// x_end), and returns the first pixel past them.
template <class V, class F>
__forceinline__ int up_to_aligned(const V& texture, int y, int x, int x_end, F pixel) {
  const unsigned char* row = texture.data + static_cast<size_t>(y) * texture.row_pitch;
  for (; x < x_end && (reinterpret_cast<size_t>(row + 8 * static_cast<size_t>(x)) & 15) != 0; ++x) {
    pixel(x);
  }
  return x;
}

}  // namespace convert

KORVANTA_ROWS(kernel_buffer_to_texture, const float* buffer, Texture2D texture) {
  int x = run.x_begin;
#if defined(__F16C__) && defined(__AVX__)
  if (convert::paired_halves(texture)) {
    x = convert::up_to_aligned(texture, run.y, x, run.x_end,
                               [&](int i) { body(Thread{i, run.y, run.z, nullptr}, buffer, texture); });
    unsigned char* row = texture.data + static_cast<size_t>(run.y) * texture.row_pitch;
    const float* p = buffer + 4 * (static_cast<size_t>(run.y) * texture.width);
    const __m256 limit = _mm256_set1_ps(convert::half_max);
    const __m256 low = _mm256_set1_ps(-convert::half_max);
    for (; x + 2 <= run.x_end; x += 2) {
      // min(max(v, -limit), limit) as the body's min and max take it, a NaN giving -limit.
      const __m256 v = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(p + 4 * static_cast<size_t>(x)), low), limit);
      const __m128i h = _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT);
      auto* out = reinterpret_cast<__m128i*>(row + 8 * static_cast<size_t>(x));
      if (texture.streaming) {
        _mm_stream_si128(out, h);
      } else {
        _mm_store_si128(out, h);
      }
    }
  }
#endif
  for (; x < run.x_end; ++x) {
    body(Thread{x, run.y, run.z, nullptr}, buffer, texture);
  }
}

KORVANTA_ROWS(kernel_texture_to_buffer, Texture2D texture, float* buffer) {
  int x = run.x_begin;
#if defined(__F16C__) && defined(__AVX__)
  if (convert::paired_halves(texture)) {
    x = convert::up_to_aligned(texture, run.y, x, run.x_end,
                               [&](int i) { body(Thread{i, run.y, run.z, nullptr}, texture, buffer); });
    const unsigned char* row = texture.data + static_cast<size_t>(run.y) * texture.row_pitch;
    float* p = buffer + 4 * (static_cast<size_t>(run.y) * texture.width);
    const bool stream = convert::streaming(buffer, static_cast<size_t>(texture.width) * texture.height);
    for (; x + 2 <= run.x_end; x += 2) {
      const __m256 v = _mm256_cvtph_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(row + 8 * static_cast<size_t>(x))));
      float* out = p + 4 * static_cast<size_t>(x);
      if (stream) {
        _mm_stream_ps(out, _mm256_castps256_ps128(v));
        _mm_stream_ps(out + 4, _mm256_extractf128_ps(v, 1));
      } else {
        _mm256_storeu_ps(out, v);
      }
    }
  }
#endif
  for (; x < run.x_end; ++x) {
    body(Thread{x, run.y, run.z, nullptr}, texture, buffer);
  }
}
#endif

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
