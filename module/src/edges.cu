// The edge strength of a smoothed picture ("kernel_derivative_edges"): the luminance Y (Rec.709
// weights of the stored values, so that edges weigh as they are seen) is differenced across
// 2 w pixels in x and in y, w = max(width, 0.5), and the contrast m = |(dY/dx, dY/dy)| * w
// saturates as e = 1 - exp(-strength * m): 0 on flat areas, towards 1 on strong edges. The edge
// map holds e in R, G and B and 1 in alpha. The picture read is not the one written.
//
// On the stand-in exp is glibc's vector expf, for one pixel as for the eight of the row form, its
// four-lane variant in either build of the module, so that both give the same bits.

#include <korvanta/module/rows.h>

#if !defined(__CUDACC__)
extern "C" __m128 _ZGVbN4v_expf(__m128);
#endif

using namespace korvanta::module;

namespace {

template <class F>
__device__ __forceinline__ F luma(F r, F g, F b) {
  return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

__device__ __forceinline__ float luma(float4 c) { return luma(c.x, c.y, c.z); }

__device__ __forceinline__ float square_root(float v) { return sqrtf(v); }

__device__ __forceinline__ float exp_of(float v) {
#if defined(__CUDACC__)
  return expf(v);
#else
  return _ZGVbN4v_expf(_mm_set1_ps(v))[0];
#endif
}

#if !defined(__CUDACC__)
using lanes::f32x8;

__forceinline__ f32x8 square_root(f32x8 v) {
#if defined(__AVX__)
  return reinterpret_cast<f32x8>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v)));
#else
  const __m128 lo = _mm_sqrt_ps(_mm_setr_ps(v[0], v[1], v[2], v[3]));
  const __m128 hi = _mm_sqrt_ps(_mm_setr_ps(v[4], v[5], v[6], v[7]));
  return f32x8{lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3]};
#endif
}

__forceinline__ f32x8 exp_of(f32x8 v) { return lanes::by_halves(_ZGVbN4v_expf, v); }
#endif

// e of the luminance differences gx and gy; F is a float or the row form's eight lanes.
template <class F>
__device__ __forceinline__ F edge_strength(F gx, F gy, float strength) {
  const F m = 0.5f * square_root(gx * gx + gy * gy);
  return 1.0f - exp_of(-max(strength, 0.0f) * m);
}

}  // namespace

KORVANTA_KERNEL_ROWS(kernel_derivative_edges, Texture2D smoothed, Texture2D edges, float width, float strength) {
  KORVANTA_PER_PIXEL(edges);
  const float w = max(width, 0.5f);
  const float u = centre(x, edges.width);
  const float v = centre(y, edges.height);
  const float du = w / static_cast<float>(smoothed.width);
  const float dv = w / static_cast<float>(smoothed.height);
  const float gx = luma(sample(smoothed, u + du, v)) - luma(sample(smoothed, u - du, v));
  const float gy = luma(sample(smoothed, u, v + dv)) - luma(sample(smoothed, u, v - dv));
  const float e = edge_strength(gx, gy, strength);
  write(edges, x, y, make_float4(e, e, e, 1.0f));
}

#if !defined(__CUDACC__)
namespace {

__forceinline__ f32x8 luma(const lanes::Channels& c) { return luma(c.c[0], c.c[1], c.c[2]); }

// The body's arithmetic on eight pixels at once; lanes past the run repeat its last pixel.
template <class S, class E>
__forceinline__ void edges_row(RowRun run, const S& smoothed, const E& edges, float width, float strength) {
  const int y = run.y;
  unsigned char* out = rows::row_address(edges, y);
  const float w = max(width, 0.5f);
  const float v = centre(y, edges.height);
  const float du = w / static_cast<float>(smoothed.width);
  const float dv = w / static_cast<float>(smoothed.height);
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    f32x8 u;
    for (int i = 0; i < 8; ++i) {
      u[i] = centre(min(x0 + i, run.x_end - 1), edges.width);
    }
    const rows::Footprints column = rows::footprints(smoothed, u);
    const f32x8 gx = luma(rows::samples(smoothed, u + du, v)) - luma(rows::samples(smoothed, u - du, v));
    const f32x8 gy = luma(rows::samples(smoothed, column, v + dv)) - luma(rows::samples(smoothed, column, v - dv));
    const f32x8 e = edge_strength(gx, gy, strength);
    const f32x8 one = f32x8{} + 1.0f;
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    const lanes::Pixels pixels({e, e, e, one});
    rows::put_pixels(edges, out, x0, n, pixels);
  }
}

}  // namespace

// Each texture typed by its own storage; other storages run the body.
KORVANTA_ROWS(kernel_derivative_edges, Texture2D smoothed, Texture2D edges, float width, float strength) {
  if (!rows::typed(smoothed, edges, [&](const auto& s, const auto& e) { edges_row(run, s, e, width, strength); })) {
    for (int x = run.x_begin; x < run.x_end; ++x) {
      body(Thread{x, run.y, run.z, nullptr}, smoothed, edges, width, strength);
    }
  }
}
#endif
