// Resampling of the source into the destination's size: bilinear, bicubic (Catmull-Rom, sharp),
// smooth bicubic (cubic B-spline, no overshoot) and box average (area-weighted, for reductions).
// Outside the source, texels repeat mirrored.

#include <korvanta/module/kernel.h>
#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace {

// Weights of the four taps at offsets -1, 0, 1, 2 for a fraction t in [0, 1).
struct Taps {
  float w[4];
};

__device__ __forceinline__ Taps catmull_rom(float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return Taps{{0.5f * (-t3 + 2.0f * t2 - t), 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f),
               0.5f * (-3.0f * t3 + 4.0f * t2 + t), 0.5f * (t3 - t2)}};
}

__device__ __forceinline__ Taps b_spline(float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float u = 1.0f - t;
  return Taps{{u * u * u / 6.0f, (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f, (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f,
               t3 / 6.0f}};
}

__device__ __forceinline__ float4 madd(float4 acc, float4 v, float w) {
  return make_float4(acc.x + w * v.x, acc.y + w * v.y, acc.z + w * v.z, acc.w + w * v.w);
}

template <Taps (*Weights)(float)>
__device__ __forceinline__ float4 cubic(const Texture2D& source, const Texture2D& destination, int x, int y) {
  float a, b;
  const int i = texel_position(centre(x, destination.width), source.width, a);
  const int j = texel_position(centre(y, destination.height), source.height, b);
  const Taps wx = Weights(a);
  const Taps wy = Weights(b);
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  for (int n = 0; n < 4; ++n) {
    float4 row = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (int m = 0; m < 4; ++m) {
      row = madd(row, texel(source, i - 1 + m, j - 1 + n), wx.w[m]);
    }
    sum = madd(sum, row, wy.w[n]);
  }
  return sum;
}

// Length of the overlap of [lo, hi) with texel i.
__device__ __forceinline__ float overlap(float lo, float hi, int i) {
  return max(0.0f, min(hi, static_cast<float>(i + 1)) - max(lo, static_cast<float>(i)));
}

}  // namespace

KORVANTA_KERNEL_ROWS(kernel_bilinear, Texture2D source, Texture2D destination) {
  KORVANTA_PER_PIXEL(destination);
  write(destination, x, y, sample(source, centre(x, destination.width), centre(y, destination.height)));
}

#if !defined(__CUDACC__)
// Eight pixels' samples in lanes where their footprints lie inside the source.
KORVANTA_ROWS(kernel_bilinear, Texture2D source, Texture2D destination) {
  const int w = static_cast<int>(destination.width);
  const int h = static_cast<int>(destination.height);
  const float v = centre(run.y, destination.height);
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    lanes::Channels c;
    if (lanes::centre_samples(source, x0, run.y, w, h, c)) {
      const lanes::Pixels p(c);
      for (int i = 0; i < n; ++i) {
        write(destination, x0 + i, run.y, p[i]);
      }
    } else {
      for (int i = 0; i < n; ++i) {
        write(destination, x0 + i, run.y, sample(source, centre(x0 + i, destination.width), v));
      }
    }
  }
}
#endif

KORVANTA_KERNEL(kernel_bicubic, Texture2D source, Texture2D destination) {
  KORVANTA_PER_PIXEL(destination);
  write(destination, x, y, cubic<catmull_rom>(source, destination, x, y));
}

KORVANTA_KERNEL(kernel_smooth_bicubic, Texture2D source, Texture2D destination) {
  KORVANTA_PER_PIXEL(destination);
  write(destination, x, y, cubic<b_spline>(source, destination, x, y));
}

KORVANTA_KERNEL(kernel_box_average, Texture2D source, Texture2D destination) {
  KORVANTA_PER_PIXEL(destination);
  // The destination pixel's footprint in source texels; every texel counts by its covered area.
  const float sx = static_cast<float>(source.width) / static_cast<float>(destination.width);
  const float sy = static_cast<float>(source.height) / static_cast<float>(destination.height);
  const float x0 = x * sx, x1 = (x + 1) * sx;
  const float y0 = y * sy, y1 = (y + 1) * sy;
  const int w = static_cast<int>(source.width);
  const int h = static_cast<int>(source.height);
  const int i0 = max(0, static_cast<int>(floorf(x0)));
  const int i1 = min(w, static_cast<int>(ceilf(x1)));
  const int j0 = max(0, static_cast<int>(floorf(y0)));
  const int j1 = min(h, static_cast<int>(ceilf(y1)));
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  float total = 0.0f;
  for (int j = j0; j < j1; ++j) {
    const float wy = overlap(y0, y1, j);
    for (int i = i0; i < i1; ++i) {
      const float weight = wy * overlap(x0, x1, i);
      sum = madd(sum, read(source, i, j), weight);
      total += weight;
    }
  }
  const float s = total > 0.0f ? 1.0f / total : 0.0f;
  write(destination, x, y, make_float4(sum.x * s, sum.y * s, sum.z * s, sum.w * s));
}
