// The single-channel buffers of the separable blurs: the split of a texture into one float plane
// per channel, the row and column convolutions of a plane, and the merge of a plane back into one
// channel of a texture.
//
// Split ("image_to_one_channel"): the plane pixel (x, y) of a w x h plane is the area-weighted mean
// of the source texels its footprint covers (one texel at full resolution), channel i, then
// transformed. Merge ("one_channel_to_image"): the plane is sampled bilinearly at the destination
// pixel's centre (edges repeated), transformed, and mixed into channel i of the destination; the
// other channels keep the destination's values.
//
// The transform of channel i, with a = factor_a, b = factor_b, k = the channel's integer:
// - with k = 0, or a mode other than 0, values pass unchanged;
// - mode 0 is the highlight weighting F(v) = expm1(a v) / a (F(v) = v for a = 0), whose blur
//   weights bright values the more the larger a is; F(v) is linear for small a v, and a v is
//   bounded at 80 so that F stays finite (values above 80 / a saturate);
// - direction 0 applies F, direction 1 its inverse log1p(a y) / a, any other direction nothing;
//   the blur splits with one direction and merges with the other, so that an unblurred plane comes
//   back unchanged;
// - b is the merge's opacity: destination = (1 - b) destination + b merged, and b = 1 replaces
//   the channel exactly; the split does not use b.
// The planes hold the values as the texture stores them: kernels that spread light hand the blur
// linear light.
//
// "kernel_channels_split" and "kernel_channels_merge" do the same for up to four channels in one
// launch, so that the texture is read once and written once: plane i (null: channel i has none)
// measures widths[i] x heights[i]; the split runs over the largest plane and writes each plane
// its thread covers, the merge over the destination. Each channel's arithmetic is that of the
// single-channel kernels. Each may also take a plane's convolution (below) on the way, so that a
// separable blur needs no launch between them for its full-size planes: the split, with counts[i]
// taps weights_i, stores the row convolution of the split values of plane i (mirrored at the
// plane's edges, as the row kernel would find them in the plane); the merge, with counts[i] taps,
// samples the column convolution of plane i (as the column kernel would have written it). A count
// of 0 convolves nothing. The merge reads the channels it does not replace from `destination`,
// which may be another texture than the one it writes.
//
// Convolutions: out(x) = sum over k of weights[k] in(x + k - count / 2) along the row or the
// column, texels beyond the edge mirrored with the edge repeated. Arguments 6 (the convolution
// parameter) and 7 (the channel) do not change the arithmetic.

#include <korvanta/module/light.h>

#if !defined(__CUDACC__)
extern "C" __m128 _ZGVbN4v_expm1f(__m128);
#if defined(__AVX2__)
extern "C" __m256 _ZGVdN8v_expm1f(__m256);
#endif
#endif

using namespace korvanta::module;

namespace {

__device__ __forceinline__ float component(const float4& v, int i) {
  return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}

__device__ __forceinline__ void set_component(float4& v, int i, float value) {
  if (i == 0) {
    v.x = value;
  } else if (i == 1) {
    v.y = value;
  } else if (i == 2) {
    v.z = value;
  } else {
    v.w = value;
  }
}

// expm1 and log1p of one value: on the stand-in those of the lanes below (glibc's vector maths),
// so that a pixel of the body and a lane of a row form agree.
__device__ __forceinline__ float expm1_of(float v) {
#if defined(__CUDACC__)
  return expm1f(v);
#elif defined(__AVX2__)
  return _ZGVdN8v_expm1f(_mm256_set1_ps(v))[0];
#else
  return _ZGVbN4v_expm1f(_mm_set1_ps(v))[0];
#endif
}

__device__ __forceinline__ float log1p_of(float v) {
#if defined(__CUDACC__)
  return log1pf(v);
#elif defined(__AVX2__)
  return _ZGVdN8v_log1pf(_mm256_set1_ps(v))[0];
#else
  return _ZGVbN4v_log1pf(_mm_set1_ps(v))[0];
#endif
}

__device__ __forceinline__ bool transformed(float a, int enabled, int direction, int mode) {
  return enabled != 0 && mode == 0 && a != 0.0f && (direction == 0 || direction == 1);
}

__device__ __forceinline__ float transform(float v, float a, int enabled, int direction, int mode) {
  if (!transformed(a, enabled, direction, mode)) {
    return v;
  }
  if (direction == 0) {
    return expm1_of(min(a * v, 80.0f)) / a;
  }
  // A convex mix of F values keeps 1 + a y above 0; the bound only guards rounding.
  return log1p_of(max(a * v, -0.99999994f)) / a;
}

// Length of the overlap of [lo, hi) with texel i.
__device__ __forceinline__ float covered(float lo, float hi, int i) {
  return max(0.0f, min(hi, static_cast<float>(i + 1)) - max(lo, static_cast<float>(i)));
}

// Mean of channel c over the source texels under plane pixel (x, y) of a w x h plane.
KORVANTA_TEXTURE_2D(V)
__device__ __forceinline__ float footprint_mean(const V& source, int x, int y, int w, int h, int c) {
  const int sw = static_cast<int>(source.width);
  const int sh = static_cast<int>(source.height);
  if (sw == w && sh == h) {
    return component(read(source, x, y), c);
  }
  const float sx = static_cast<float>(sw) / static_cast<float>(w);
  const float sy = static_cast<float>(sh) / static_cast<float>(h);
  const float x0 = x * sx, x1 = (x + 1) * sx;
  const float y0 = y * sy, y1 = (y + 1) * sy;
  const int i0 = max(0, static_cast<int>(floorf(x0)));
  const int i1 = min(sw, static_cast<int>(ceilf(x1)));
  const int j0 = max(0, static_cast<int>(floorf(y0)));
  const int j1 = min(sh, static_cast<int>(ceilf(y1)));
  float sum = 0.0f;
  float total = 0.0f;
  for (int j = j0; j < j1; ++j) {
    const float wy = covered(y0, y1, j);
    for (int i = i0; i < i1; ++i) {
      const float weight = wy * covered(x0, x1, i);
      sum += weight * component(read(source, i, j), c);
      total += weight;
    }
  }
  return total > 0.0f ? sum / total : 0.0f;
}

// Bilinear sample of a w x h plane at the centre of destination pixel (x, y) of dw x dh, the
// plane's value (i, j) being at(i, j).
template <class At>
__device__ __forceinline__ float plane_sample(const At& at, int w, int h, int x, int y, int dw, int dh) {
  if (w == dw && h == dh) {
    return at(x, y);
  }
  const float fx = min(max((x + 0.5f) * w / dw - 0.5f, 0.0f), static_cast<float>(w - 1));
  const float fy = min(max((y + 0.5f) * h / dh - 0.5f, 0.0f), static_cast<float>(h - 1));
  const int i = static_cast<int>(fx);
  const int j = static_cast<int>(fy);
  const int i1 = min(i + 1, w - 1);
  const int j1 = min(j + 1, h - 1);
  const float a = fx - i;
  const float b = fy - j;
  const float top = at(i, j) + a * (at(i1, j) - at(i, j));
  const float bottom = at(i, j1) + a * (at(i1, j1) - at(i, j1));
  return top + b * (bottom - top);
}

__device__ __forceinline__ float plane_sample(const float* plane, int w, int h, int x, int y, int dw, int dh) {
  return plane_sample([&](int i, int j) { return plane[static_cast<size_t>(j) * w + i]; }, w, h, x, y, dw, dh);
}

// Value (x, y) of a w x h plane convolved along its column with `count` taps.
__device__ __forceinline__ float column_value(const float* plane, int w, int h, int x, int y, const float* weights,
                                              int count) {
  const int half = count / 2;
  float sum = 0.0f;
  for (int k = 0; k < count; ++k) {
    sum += weights[k] * plane[static_cast<size_t>(mirror_index(y + k - half, h)) * w + x];
  }
  return sum;
}

// The merge's sample of plane c: of its column convolution when it has taps.
__device__ __forceinline__ float merge_sample(const float* plane, int w, int h, int x, int y, int dw, int dh,
                                              const float* weights, int count) {
  if (count <= 0) {
    return plane_sample(plane, w, h, x, y, dw, dh);
  }
  return plane_sample([&](int i, int j) { return column_value(plane, w, h, i, j, weights, count); }, w, h, x, y, dw,
                      dh);
}

// The split's value of plane pixel (i, y), channel c, transformed.
KORVANTA_TEXTURE_2D(V)
__device__ __forceinline__ float split_value(const V& source, int i, int y, int w, int h, int c, float a, int k,
                                             int direction, int mode) {
  return transform(footprint_mean(source, i, y, w, h, c), a, k, direction, mode);
}

// The split's value of plane pixel (x, y), channel c, convolved along the row with `count` taps.
KORVANTA_TEXTURE_2D(V)
__device__ __forceinline__ float split_row_value(const V& source, int x, int y, int w, int h, int c, float a, int k,
                                                 int direction, int mode, const float* weights, int count) {
  const int half = count / 2;
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    sum += weights[i] * split_value(source, mirror_index(x + i - half, w), y, w, h, c, a, k, direction, mode);
  }
  return sum;
}

// One output value of a convolution along a line of n values spaced `stride` apart.
__device__ __forceinline__ float convolve_line(const float* line, int n, int stride, int at, const float* weights,
                                               int count) {
  const int half = count / 2;
  float sum = 0.0f;
  if (at - half >= 0 && at - half + count <= n) {
    const float* p = line + static_cast<long long>(at - half) * stride;
    for (int k = 0; k < count; ++k) {
      sum += weights[k] * p[static_cast<long long>(k) * stride];
    }
    return sum;
  }
  for (int k = 0; k < count; ++k) {
    sum += weights[k] * line[static_cast<long long>(mirror_index(at + k - half, n)) * stride];
  }
  return sum;
}

// One pixel of a row (or column) convolution of a width x height plane.
__device__ __forceinline__ void convolve(int x, int y, const float* input, float* output, int width, int height,
                                         const float* weights, int count, bool rows) {
  const size_t at = static_cast<size_t>(y) * width + x;
  output[at] = rows ? convolve_line(input + (at - x), width, 1, x, weights, count)
                    : convolve_line(input + x, height, width, y, weights, count);
}

// Whether all four planes are present at the texture's full size with the identity transform:
// the split and the merge then move the components as they are.
template <class P>
__device__ __forceinline__ bool whole_planes(const P* const* planes, const int* w, const int* h, int width, int height,
                                             const float* a, const int* k, int mode) {
  bool whole = true;
  for (int c = 0; c < 4; ++c) {
    whole = whole && planes[c] != nullptr && w[c] == width && h[c] == height && (k[c] == 0 || mode != 0 || a[c] == 0.0f);
  }
  return whole;
}

// The split's and the merge's arguments by channel.
template <class P>
struct PerChannel {
  P* planes[4];
  int w[4];
  int h[4];
  float a[4];
  int k[4];
  const float* weights[4];
  int n[4];
};

template <class P>
__device__ __forceinline__ PerChannel<P> per_channel(P* plane0, P* plane1, P* plane2, P* plane3, int4 widths,
                                                     int4 heights, float4 factor_a, int4 int_params,
                                                     const float* weights0, const float* weights1,
                                                     const float* weights2, const float* weights3, int4 counts) {
  return {{plane0, plane1, plane2, plane3},
          {widths.x, widths.y, widths.z, widths.w},
          {heights.x, heights.y, heights.z, heights.w},
          {factor_a.x, factor_a.y, factor_a.z, factor_a.w},
          {int_params.x, int_params.y, int_params.z, int_params.w},
          {weights0, weights1, weights2, weights3},
          {counts.x, counts.y, counts.z, counts.w}};
}

}  // namespace

KORVANTA_KERNEL(image_to_one_channel, Texture2D source, float* plane, int width, int height, int channel,
                float factor_a, float factor_b, int int_param, int direction, int mode) {
  KORVANTA_PER_ELEMENT(width, height);
  (void)factor_b;
  const float v = footprint_mean(source, x, y, width, height, channel);
  plane[static_cast<size_t>(y) * width + x] = transform(v, factor_a, int_param, direction, mode);
}

KORVANTA_KERNEL(one_channel_to_image, Texture2D destination, Texture2D target, const float* plane, int width,
                int height, int channel, float factor_a, float factor_b, int int_param, int direction, int mode) {
  KORVANTA_PER_PIXEL(target);
  if (width <= 0 || height <= 0) {
    return;
  }
  const float s = plane_sample(plane, width, height, x, y, static_cast<int>(target.width),
                               static_cast<int>(target.height));
  const float merged = transform(s, factor_a, int_param, direction, mode);
  float4 v = read(destination, x, y);
  const float value = factor_b == 1.0f ? merged : (1.0f - factor_b) * component(v, channel) + factor_b * merged;
  set_component(v, channel, value);
  write(target, x, y, v);
}

KORVANTA_KERNEL_ROWS(kernel_channels_split, Texture2D source, float* plane0, float* plane1, float* plane2,
                     float* plane3, int4 widths, int4 heights, float4 factor_a, int4 int_params, int direction,
                     int mode, const float* weights0, const float* weights1, const float* weights2,
                     const float* weights3, int4 counts) {
  KORVANTA_PER_ELEMENT(max(max(widths.x, widths.y), max(widths.z, widths.w)),
                       max(max(heights.x, heights.y), max(heights.z, heights.w)));
  const PerChannel<float> p = per_channel(plane0, plane1, plane2, plane3, widths, heights, factor_a, int_params,
                                          weights0, weights1, weights2, weights3, counts);
  const bool full = x < static_cast<int>(source.width) && y < static_cast<int>(source.height);
  const float4 texel_value = full ? read(source, x, y) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  const int sw = static_cast<int>(source.width);
  const int sh = static_cast<int>(source.height);
  if (whole_planes(p.planes, p.w, p.h, sw, sh, p.a, p.k, mode) && p.n[0] <= 0 && p.n[1] <= 0 && p.n[2] <= 0 &&
      p.n[3] <= 0) {
    // Every channel at full resolution, untransformed and unconvolved: the texel's components.
    const size_t at = static_cast<size_t>(y) * p.w[0] + x;
    p.planes[0][at] = texel_value.x;
    p.planes[1][at] = texel_value.y;
    p.planes[2][at] = texel_value.z;
    p.planes[3][at] = texel_value.w;
  } else {
    for (int c = 0; c < 4; ++c) {
      if (p.planes[c] == nullptr || x >= p.w[c] || y >= p.h[c]) {
        continue;
      }
      const bool same = p.w[c] == sw && p.h[c] == sh;
      const float v = p.n[c] > 0 ? split_row_value(source, x, y, p.w[c], p.h[c], c, p.a[c], p.k[c], direction, mode,
                                                 p.weights[c], p.n[c])
                      : same   ? transform(component(texel_value, c), p.a[c], p.k[c], direction, mode)
                               : split_value(source, x, y, p.w[c], p.h[c], c, p.a[c], p.k[c], direction, mode);
      p.planes[c][static_cast<size_t>(y) * p.w[c] + x] = v;
    }
  }
}

KORVANTA_KERNEL_ROWS(kernel_channels_merge, Texture2D destination, Texture2D target, const float* plane0,
                     const float* plane1, const float* plane2, const float* plane3, int4 widths, int4 heights,
                     float4 factor_a, float4 factor_b, int4 int_params, int direction, int mode,
                     const float* weights0, const float* weights1, const float* weights2, const float* weights3,
                     int4 counts) {
  KORVANTA_PER_PIXEL(target);
  const PerChannel<const float> p = per_channel(plane0, plane1, plane2, plane3, widths, heights, factor_a,
                                                int_params, weights0, weights1, weights2, weights3, counts);
  const float b[4] = {factor_b.x, factor_b.y, factor_b.z, factor_b.w};
  const int dw = static_cast<int>(target.width);
  const int dh = static_cast<int>(target.height);
  const bool whole = whole_planes(p.planes, p.w, p.h, dw, dh, p.a, p.k, mode) && b[0] == 1.0f && b[1] == 1.0f &&
                     b[2] == 1.0f && b[3] == 1.0f && p.n[0] <= 0 && p.n[1] <= 0 && p.n[2] <= 0 && p.n[3] <= 0;
  // Every channel replaced by its untransformed plane: the destination's own value is not needed.
  const size_t at = static_cast<size_t>(y) * p.w[0] + x;
  float4 v = whole ? make_float4(p.planes[0][at], p.planes[1][at], p.planes[2][at], p.planes[3][at])
                   : read(destination, x, y);
  for (int c = 0; c < 4; ++c) {
    if (whole || p.planes[c] == nullptr || p.w[c] <= 0 || p.h[c] <= 0) {
      continue;
    }
    const float s = merge_sample(p.planes[c], p.w[c], p.h[c], x, y, dw, dh, p.weights[c], p.n[c]);
    const float merged = transform(s, p.a[c], p.k[c], direction, mode);
    set_component(v, c, b[c] == 1.0f ? merged : (1.0f - b[c]) * component(v, c) + b[c] * merged);
  }
  write(target, x, y, v);
}

KORVANTA_KERNEL_ROWS(kernel_convolve_horizontal, const float* input, float* output, int width, int height,
                     const float* weights, int count, int param, int channel) {
  (void)param;
  (void)channel;
  KORVANTA_PER_ELEMENT(width, height);
  convolve(x, y, input, output, width, height, weights, count, true);
}

KORVANTA_KERNEL_ROWS(kernel_convolve_vertical, const float* input, float* output, int width, int height,
                     const float* weights, int count, int param, int channel) {
  (void)param;
  (void)channel;
  KORVANTA_PER_ELEMENT(width, height);
  convolve(x, y, input, output, width, height, weights, count, false);
}

#if !defined(__CUDACC__)
namespace {

// Outputs x0 .. x0 + 8 N - 1 of row y at once where all their taps lie inside the line, by
// convolve_line's operations lane by lane, N sums side by side; false, writing nothing, elsewhere.
template <int N>
__forceinline__ bool convolve_vectors(int x0, int y, const float* input, float* output, int width, int height,
                                      const float* weights, int count, bool rows) {
  using f32x8 = float __attribute__((vector_size(32)));
  const int half = count / 2;
  const int at = rows ? x0 : y;
  const int n = rows ? width : height;
  if (at - half < 0 || at + (8 * N - 1) * rows - half + count > n) {
    return false;
  }
  const size_t stride = rows ? 1 : static_cast<size_t>(width);
  const float* p = input + static_cast<size_t>(y) * width + x0 - static_cast<size_t>(half) * stride;
  f32x8 sum[N] = {};
  for (int k = 0; k < count; ++k) {
    for (int q = 0; q < N; ++q) {
      f32x8 v;
      __builtin_memcpy(&v, p + static_cast<size_t>(k) * stride + 8 * q, sizeof(v));
      sum[q] += weights[k] * v;
    }
  }
  __builtin_memcpy(output + static_cast<size_t>(y) * width + x0, sum, sizeof(sum));
  return true;
}

}  // namespace

// Thirty-two or eight outputs at once away from the line's ends; the body elsewhere.
#define KVCH_CONVOLVE_ROWS(name, rows)                                                                           \
  KORVANTA_ROWS(name, const float* input, float* output, int width, int height, const float* weights, int count, \
                int param, int channel) {                                                                        \
    for (int x = run.x_begin; x < run.x_end;) {                                                                  \
      if (x + 32 <= run.x_end &&                                                                                 \
          convolve_vectors<4>(x, run.y, input, output, width, height, weights, count, rows)) {                  \
        x += 32;                                                                                                 \
      } else if (x + 8 <= run.x_end &&                                                                           \
                 convolve_vectors<1>(x, run.y, input, output, width, height, weights, count, rows)) {           \
        x += 8;                                                                                                  \
      } else {                                                                                                   \
        body(Thread{x, run.y, run.z, nullptr}, input, output, width, height, weights, count, param, channel);      \
        ++x;                                                                                                     \
      }                                                                                                          \
    }                                                                                                            \
  }

KVCH_CONVOLVE_ROWS(kernel_convolve_horizontal, true)
KVCH_CONVOLVE_ROWS(kernel_convolve_vertical, false)
#undef KVCH_CONVOLVE_ROWS

namespace {

using lanes::f32x8;
using lanes::i32x8;

__forceinline__ f32x8 load8(const float* p) {
  f32x8 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

__forceinline__ void store8(float* p, f32x8 v) { __builtin_memcpy(p, &v, sizeof v); }

// Float texels outside the strict mode are read and written eight at a time from their row.
template <class V>
__forceinline__ bool float_rows(const V& t) {
  return storage_of(t) == Storage::float4_texels && !strict_of(t);
}

// The channels of pixels x .. x + 7 of row y, each in its lanes.
template <class V>
__forceinline__ lanes::Channels read_lanes(const V& t, int x, int y) {
  if (float_rows(t)) {
    const auto* row = reinterpret_cast<const float4*>(t.data + static_cast<size_t>(y) * t.row_pitch) + x;
    return lanes::split(*reinterpret_cast<const float4(*)[8]>(row));
  }
  float4 p[8];
  for (int l = 0; l < 8; ++l) {
    p[l] = read(t, x + l, y);
  }
  return lanes::split(p);
}

// Writes pixels x .. x + 7 of row y from their channels' lanes.
template <class V>
__forceinline__ void write_lanes(const V& t, int x, int y, const lanes::Channels& c) {
  // x and y of pixels 0-3 and 4-7 (u0, u2), z and w (u1, u3), interleaved; then pixels in pairs.
  const f32x8 u0 = __builtin_shufflevector(c.c[0], c.c[1], 0, 8, 1, 9, 2, 10, 3, 11);
  const f32x8 u1 = __builtin_shufflevector(c.c[2], c.c[3], 0, 8, 1, 9, 2, 10, 3, 11);
  const f32x8 u2 = __builtin_shufflevector(c.c[0], c.c[1], 4, 12, 5, 13, 6, 14, 7, 15);
  const f32x8 u3 = __builtin_shufflevector(c.c[2], c.c[3], 4, 12, 5, 13, 6, 14, 7, 15);
  const f32x8 p[4] = {__builtin_shufflevector(u0, u1, 0, 1, 8, 9, 2, 3, 10, 11),
                      __builtin_shufflevector(u0, u1, 4, 5, 12, 13, 6, 7, 14, 15),
                      __builtin_shufflevector(u2, u3, 0, 1, 8, 9, 2, 3, 10, 11),
                      __builtin_shufflevector(u2, u3, 4, 5, 12, 13, 6, 7, 14, 15)};
  if (float_rows(t)) {
    auto* row = reinterpret_cast<float*>(t.data + static_cast<size_t>(y) * t.row_pitch) + 4 * static_cast<size_t>(x);
    for (int i = 0; i < 4; ++i) {
      if (t.streaming) {
        _mm_stream_ps(row + 8 * i, reinterpret_cast<__m128>(__builtin_shufflevector(p[i], p[i], 0, 1, 2, 3)));
        _mm_stream_ps(row + 8 * i + 4, reinterpret_cast<__m128>(__builtin_shufflevector(p[i], p[i], 4, 5, 6, 7)));
      } else {
        store8(row + 8 * i, p[i]);
      }
    }
    return;
  }
  for (int l = 0; l < 8; ++l) {
    const f32x8& q = p[l / 2];
    const int o = 4 * (l % 2);
    write(t, x + l, y, make_float4(q[o], q[o + 1], q[o + 2], q[o + 3]));
  }
}

__forceinline__ f32x8 expm1_lanes(f32x8 v) {
#if defined(__AVX2__)
  return reinterpret_cast<f32x8>(_ZGVdN8v_expm1f(reinterpret_cast<__m256>(v)));
#else
  return lanes::by_halves(_ZGVbN4v_expm1f, v);
#endif
}

// transform() of every lane.
__forceinline__ f32x8 transform_lanes(f32x8 v, float a, int enabled, int direction, int mode) {
  if (!transformed(a, enabled, direction, mode)) {
    return v;
  }
  if (direction == 0) {
    return expm1_lanes(lanes::min(a * v, f32x8{} + 80.0f)) / a;
  }
  return lanes::log1p(lanes::max(a * v, f32x8{} - 0.99999994f)) / a;
}

// transform() of values[0 .. count).
__forceinline__ void transform_values(float* values, int count, float a, int enabled, int direction, int mode) {
  if (!transformed(a, enabled, direction, mode)) {
    return;
  }
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    store8(values + i, transform_lanes(load8(values + i), a, enabled, direction, mode));
  }
  for (; i < count; ++i) {
    values[i] = transform(values[i], a, enabled, direction, mode);
  }
}

// split_value() of plane pixels from .. to - 1 of row y into out[0 .. to - from).
template <class V>
__forceinline__ void split_values(const V& source, int from, int to, int y, int w, int h, int c, float a, int k,
                                  int direction, int mode, float* out) {
  int i = from;
  const int sw = static_cast<int>(source.width);
  const int sh = static_cast<int>(source.height);
  if (w == sw && h == sh) {
    for (; i + 8 <= to; i += 8) {
      store8(out + (i - from), read_lanes(source, i, y).c[c]);
    }
  } else if (sw == 2 * w && sh == 2 * h) {
    // Half size: footprint_mean()'s sum of the 2 x 2 texels, each of weight 1, in its order.
    for (; i + 8 <= to; i += 8) {
      f32x8 sum = {};
      for (int j = 2 * y; j < 2 * y + 2; ++j) {
        const f32x8 left = read_lanes(source, 2 * i, j).c[c];
        const f32x8 right = read_lanes(source, 2 * i + 8, j).c[c];
        sum += __builtin_shufflevector(left, right, 0, 2, 4, 6, 8, 10, 12, 14);
        sum += __builtin_shufflevector(left, right, 1, 3, 5, 7, 9, 11, 13, 15);
      }
      store8(out + (i - from), sum / 4.0f);
    }
  }
  for (; i < to; ++i) {
    out[i - from] = footprint_mean(source, i, y, w, h, c);
  }
  transform_values(out, to - from, a, k, direction, mode);
}

// Outputs are convolved in tiles of at most this many, from a line of split values on the stack.
constexpr int split_tile = 1024;

// Row y of plane c from x_begin to x_end - 1: split_row_value() of each, from one split value per
// plane pixel the taps reach.
template <class V>
__forceinline__ void split_row(const V& source, int x_begin, int x_end, int y, int w, int h, int c, float a, int k,
                               int direction, int mode, const float* weights, int count, float* out) {
  const int half = count / 2;
  float line[split_tile + split_tile];
  for (int t = x_begin; t < x_end; t += split_tile) {
    const int t_end = min(t + split_tile, x_end);
    // The plane pixels the tile's taps reach without mirroring, when the line holds them.
    const int lo = max(0, t - half);
    const int hi = min(w, t_end - 1 - half + count);
    const bool lined = count <= split_tile && hi > lo;
    if (lined) {
      split_values(source, lo, hi, y, w, h, c, a, k, direction, mode, line);
    }
    for (int x = t; x < t_end;) {
      if (lined && x + 32 <= t_end && x - half >= lo && x + 31 - half + count <= hi) {
        // Four sums side by side, each in its order.
        const float* p = line + (x - half - lo);
        f32x8 s0 = {}, s1 = {}, s2 = {}, s3 = {};
        for (int i = 0; i < count; ++i) {
          s0 += weights[i] * load8(p + i);
          s1 += weights[i] * load8(p + i + 8);
          s2 += weights[i] * load8(p + i + 16);
          s3 += weights[i] * load8(p + i + 24);
        }
        store8(out + x, s0);
        store8(out + x + 8, s1);
        store8(out + x + 16, s2);
        store8(out + x + 24, s3);
        x += 32;
        continue;
      }
      if (lined && x + 8 <= t_end && x - half >= lo && x + 7 - half + count <= hi) {
        const float* p = line + (x - half - lo);
        f32x8 sum = {};
        for (int i = 0; i < count; ++i) {
          sum += weights[i] * load8(p + i);
        }
        store8(out + x, sum);
        x += 8;
        continue;
      }
      float sum = 0.0f;
      for (int i = 0; i < count; ++i) {
        const int m = mirror_index(x + i - half, w);
        const float v = lined && m >= lo && m < hi ? line[m - lo]
                                                   : split_value(source, m, y, w, h, c, a, k, direction, mode);
        sum += weights[i] * v;
      }
      out[x] = sum;
      ++x;
    }
  }
}

__forceinline__ i32x8 lanes_min(i32x8 a, int b) { return a < b ? a : b; }

// merge_sample() of destination pixels x .. x + 7 of row y.
__forceinline__ f32x8 merge_lanes(const float* plane, int w, int h, int x, int y, int dw, int dh, const float* weights,
                                  int count) {
  if (w == dw && h == dh) {
    if (count <= 0) {
      return load8(plane + static_cast<size_t>(y) * w + x);
    }
    const int half = count / 2;
    f32x8 sum = {};
    for (int i = 0; i < count; ++i) {
      sum += weights[i] * load8(plane + static_cast<size_t>(mirror_index(y + i - half, h)) * w + x);
    }
    return sum;
  }
  f32x8 out;
  if (count > 0) {
    for (int l = 0; l < 8; ++l) {
      out[l] = merge_sample(plane, w, h, x + l, y, dw, dh, weights, count);
    }
    return out;
  }
  // plane_sample() lane by lane: the row's vertical position is shared.
  const f32x8 xs = f32x8{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f} + static_cast<float>(x);
  const f32x8 fx = lanes::min(lanes::max((xs + 0.5f) * static_cast<float>(w) / static_cast<float>(dw) - 0.5f, f32x8{}),
                              f32x8{} + static_cast<float>(w - 1));
  const float fy = min(max((y + 0.5f) * h / dh - 0.5f, 0.0f), static_cast<float>(h - 1));
  const i32x8 i = __builtin_convertvector(fx, i32x8);
  const int j = static_cast<int>(fy);
  const int j1 = min(j + 1, h - 1);
  const f32x8 fa = fx - __builtin_convertvector(i, f32x8);
  const float fb = fy - j;
  const float* r0 = plane + static_cast<size_t>(j) * w;
  const float* r1 = plane + static_cast<size_t>(j1) * w;
  f32x8 p00, p01, p10, p11;
#if defined(__AVX2__)
  // A plane no larger than the destination: the lanes' texels lie within eight from the first.
  const int first = i[0];
  if (first + 8 <= w && i[7] + 1 - first < 8) {
    const i32x8 at = i - first;
    const i32x8 next = lanes_min(i + 1, w - 1) - first;
    const __m256 q0 = _mm256_loadu_ps(r0 + first), q1 = _mm256_loadu_ps(r1 + first);
    p00 = reinterpret_cast<f32x8>(_mm256_permutevar8x32_ps(q0, reinterpret_cast<__m256i>(at)));
    p01 = reinterpret_cast<f32x8>(_mm256_permutevar8x32_ps(q0, reinterpret_cast<__m256i>(next)));
    p10 = reinterpret_cast<f32x8>(_mm256_permutevar8x32_ps(q1, reinterpret_cast<__m256i>(at)));
    p11 = reinterpret_cast<f32x8>(_mm256_permutevar8x32_ps(q1, reinterpret_cast<__m256i>(next)));
    const f32x8 top = p00 + fa * (p01 - p00);
    const f32x8 bottom = p10 + fa * (p11 - p10);
    return top + fb * (bottom - top);
  }
#endif
  for (int l = 0; l < 8; ++l) {
    const int i1 = min(i[l] + 1, w - 1);
    p00[l] = r0[i[l]];
    p01[l] = r0[i1];
    p10[l] = r1[i[l]];
    p11[l] = r1[i1];
  }
  const f32x8 top = p00 + fa * (p01 - p00);
  const f32x8 bottom = p10 + fa * (p11 - p10);
  return top + fb * (bottom - top);
}

// merge_lanes() of pixels x .. x + 31 into out[0 .. 3]: four column sums side by side.
__forceinline__ void merge_lanes32(const float* plane, int w, int h, int x, int y, int dw, int dh, const float* weights,
                                   int count, f32x8 (&out)[4]) {
  if (w != dw || h != dh || count <= 0) {
    for (int q = 0; q < 4; ++q) {
      out[q] = merge_lanes(plane, w, h, x + 8 * q, y, dw, dh, weights, count);
    }
    return;
  }
  const int half = count / 2;
  f32x8 s0 = {}, s1 = {}, s2 = {}, s3 = {};
  for (int i = 0; i < count; ++i) {
    const float* r = plane + static_cast<size_t>(mirror_index(y + i - half, h)) * w + x;
    s0 += weights[i] * load8(r);
    s1 += weights[i] * load8(r + 8);
    s2 += weights[i] * load8(r + 16);
    s3 += weights[i] * load8(r + 24);
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

}  // namespace

// Each plane's part of the row at once: eight same-size texels per vector, the transform on eight
// values, the row convolution from a line of split values.
KORVANTA_ROWS(kernel_channels_split, Texture2D source, float* plane0, float* plane1, float* plane2, float* plane3,
              int4 widths, int4 heights, float4 factor_a, int4 int_params, int direction, int mode,
              const float* weights0, const float* weights1, const float* weights2, const float* weights3,
              int4 counts) {
  const PerChannel<float> p = per_channel(plane0, plane1, plane2, plane3, widths, heights, factor_a, int_params,
                                          weights0, weights1, weights2, weights3, counts);
  const int y = run.y;
  for (int c = 0; c < 4; ++c) {
    const int end = min(run.x_end, p.w[c]);
    if (p.planes[c] == nullptr || y >= p.h[c] || run.x_begin >= end) {
      continue;
    }
    float* out = p.planes[c] + static_cast<size_t>(y) * p.w[c];
    if (p.n[c] > 0) {
      split_row(source, run.x_begin, end, y, p.w[c], p.h[c], c, p.a[c], p.k[c], direction, mode, p.weights[c], p.n[c],
                out);
    } else {
      split_values(source, run.x_begin, end, y, p.w[c], p.h[c], c, p.a[c], p.k[c], direction, mode,
                   out + run.x_begin);
    }
  }
}

// Eight pixels at once: their channels in lanes, each plane's samples, transforms and mixes on
// eight values; the destination is not read where every channel is replaced.
KORVANTA_ROWS(kernel_channels_merge, Texture2D destination, Texture2D target, const float* plane0, const float* plane1,
              const float* plane2, const float* plane3, int4 widths, int4 heights, float4 factor_a, float4 factor_b,
              int4 int_params, int direction, int mode, const float* weights0, const float* weights1,
              const float* weights2, const float* weights3, int4 counts) {
  const PerChannel<const float> p = per_channel(plane0, plane1, plane2, plane3, widths, heights, factor_a,
                                                int_params, weights0, weights1, weights2, weights3, counts);
  const float b[4] = {factor_b.x, factor_b.y, factor_b.z, factor_b.w};
  const int dw = static_cast<int>(target.width);
  const int dh = static_cast<int>(target.height);
  const int y = run.y;
  bool merged_all = true;
  for (int c = 0; c < 4; ++c) {
    merged_all = merged_all && p.planes[c] != nullptr && p.w[c] > 0 && p.h[c] > 0 && b[c] == 1.0f;
  }
  bool active[4];
  for (int c = 0; c < 4; ++c) {
    active[c] = p.planes[c] != nullptr && p.w[c] > 0 && p.h[c] > 0;
  }
  // Pixels x0 .. x0 + 7 from their planes' samples.
  auto merge_eight = [&](int x0, const f32x8* samples) {
    // Zeroed lane by lane: a zeroed Channels{} is a 128-byte block store that the vector loads
    // after it wait for.
    lanes::Channels channels;
    if (merged_all) {
      for (int c = 0; c < 4; ++c) {
        channels.c[c] = f32x8{};
      }
    } else {
      channels = read_lanes(destination, x0, y);
    }
    for (int c = 0; c < 4; ++c) {
      if (active[c]) {
        const f32x8 merged = transform_lanes(samples[c], p.a[c], p.k[c], direction, mode);
        channels.c[c] = b[c] == 1.0f ? merged : (1.0f - b[c]) * channels.c[c] + b[c] * merged;
      }
    }
    write_lanes(target, x0, y, channels);
  };
  int x = run.x_begin;
  for (; x + 32 <= run.x_end; x += 32) {
    f32x8 samples[4][4];  // by vector, then channel
    for (int c = 0; c < 4; ++c) {
      if (active[c]) {
        f32x8 s[4];
        merge_lanes32(p.planes[c], p.w[c], p.h[c], x, y, dw, dh, p.weights[c], p.n[c], s);
        for (int q = 0; q < 4; ++q) {
          samples[q][c] = s[q];
        }
      }
    }
    for (int q = 0; q < 4; ++q) {
      merge_eight(x + 8 * q, samples[q]);
    }
  }
  for (; x + 8 <= run.x_end; x += 8) {
    f32x8 samples[4];
    for (int c = 0; c < 4; ++c) {
      if (active[c]) {
        samples[c] = merge_lanes(p.planes[c], p.w[c], p.h[c], x, y, dw, dh, p.weights[c], p.n[c]);
      }
    }
    merge_eight(x, samples);
  }
  for (; x < run.x_end; ++x) {
    body(Thread{x, y, run.z, nullptr}, destination, target, plane0, plane1, plane2, plane3, widths, heights, factor_a,
         factor_b, int_params, direction, mode, weights0, weights1, weights2, weights3, counts);
  }
}
#endif
