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
// single-channel kernels.
//
// Convolutions: out(x) = sum over k of weights[k] in(x + k - count / 2) along the row or the
// column, texels beyond the edge mirrored with the edge repeated. Arguments 6 (the convolution
// parameter) and 7 (the channel) do not change the arithmetic.

#include <korvanta/module/kernel.h>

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

__device__ __forceinline__ float transform(float v, float a, int enabled, int direction, int mode) {
  if (enabled == 0 || mode != 0 || a == 0.0f) {
    return v;
  }
  if (direction == 0) {
    return expm1f(min(a * v, 80.0f)) / a;
  }
  if (direction == 1) {
    // A convex mix of F values keeps 1 + a y above 0; the bound only guards rounding.
    return log1pf(max(a * v, -0.99999994f)) / a;
  }
  return v;
}

// Length of the overlap of [lo, hi) with texel i.
__device__ __forceinline__ float covered(float lo, float hi, int i) {
  return max(0.0f, min(hi, static_cast<float>(i + 1)) - max(lo, static_cast<float>(i)));
}

// Mean of channel c over the source texels under plane pixel (x, y) of a w x h plane.
__device__ __forceinline__ float footprint_mean(const Texture2D& source, int x, int y, int w, int h, int c) {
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

// Bilinear sample of a w x h plane at the centre of destination pixel (x, y) of dw x dh.
__device__ __forceinline__ float plane_sample(const float* plane, int w, int h, int x, int y, int dw, int dh) {
  if (w == dw && h == dh) {
    return plane[static_cast<size_t>(y) * w + x];
  }
  const float fx = min(max((x + 0.5f) * w / dw - 0.5f, 0.0f), static_cast<float>(w - 1));
  const float fy = min(max((y + 0.5f) * h / dh - 0.5f, 0.0f), static_cast<float>(h - 1));
  const int i = static_cast<int>(fx);
  const int j = static_cast<int>(fy);
  const int i1 = min(i + 1, w - 1);
  const int j1 = min(j + 1, h - 1);
  const float a = fx - i;
  const float b = fy - j;
  const float* r0 = plane + static_cast<size_t>(j) * w;
  const float* r1 = plane + static_cast<size_t>(j1) * w;
  const float top = r0[i] + a * (r0[i1] - r0[i]);
  const float bottom = r1[i] + a * (r1[i1] - r1[i]);
  return top + b * (bottom - top);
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

KORVANTA_KERNEL(kernel_channels_split, Texture2D source, float* plane0, float* plane1, float* plane2, float* plane3,
                int4 widths, int4 heights, float4 factor_a, int4 int_params, int direction, int mode) {
  KORVANTA_PER_ELEMENT(max(max(widths.x, widths.y), max(widths.z, widths.w)),
                       max(max(heights.x, heights.y), max(heights.z, heights.w)));
  float* const planes[4] = {plane0, plane1, plane2, plane3};
  const int w[4] = {widths.x, widths.y, widths.z, widths.w};
  const int h[4] = {heights.x, heights.y, heights.z, heights.w};
  const float a[4] = {factor_a.x, factor_a.y, factor_a.z, factor_a.w};
  const int k[4] = {int_params.x, int_params.y, int_params.z, int_params.w};
  const bool full = x < static_cast<int>(source.width) && y < static_cast<int>(source.height);
  const float4 texel_value = full ? read(source, x, y) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  if (whole_planes(planes, w, h, static_cast<int>(source.width), static_cast<int>(source.height), a, k, mode)) {
    // Every channel at full resolution and untransformed: the texel's components as they are.
    const size_t at = static_cast<size_t>(y) * w[0] + x;
    planes[0][at] = texel_value.x;
    planes[1][at] = texel_value.y;
    planes[2][at] = texel_value.z;
    planes[3][at] = texel_value.w;
  } else {
    for (int c = 0; c < 4; ++c) {
      if (planes[c] == nullptr || x >= w[c] || y >= h[c]) {
        continue;
      }
      const bool same = w[c] == static_cast<int>(source.width) && h[c] == static_cast<int>(source.height);
      const float v = same ? component(texel_value, c) : footprint_mean(source, x, y, w[c], h[c], c);
      planes[c][static_cast<size_t>(y) * w[c] + x] = transform(v, a[c], k[c], direction, mode);
    }
  }
}

KORVANTA_KERNEL(kernel_channels_merge, Texture2D destination, Texture2D target, const float* plane0,
                const float* plane1, const float* plane2, const float* plane3, int4 widths, int4 heights,
                float4 factor_a, float4 factor_b, int4 int_params, int direction, int mode) {
  KORVANTA_PER_PIXEL(target);
  const float* const planes[4] = {plane0, plane1, plane2, plane3};
  const int w[4] = {widths.x, widths.y, widths.z, widths.w};
  const int h[4] = {heights.x, heights.y, heights.z, heights.w};
  const float a[4] = {factor_a.x, factor_a.y, factor_a.z, factor_a.w};
  const float b[4] = {factor_b.x, factor_b.y, factor_b.z, factor_b.w};
  const int k[4] = {int_params.x, int_params.y, int_params.z, int_params.w};
  const bool whole = whole_planes(planes, w, h, static_cast<int>(target.width), static_cast<int>(target.height), a, k,
                                  mode) &&
                     b[0] == 1.0f && b[1] == 1.0f && b[2] == 1.0f && b[3] == 1.0f;
  // Every channel replaced by its untransformed plane: the destination's own value is not needed.
  const size_t at = static_cast<size_t>(y) * w[0] + x;
  float4 v = whole ? make_float4(planes[0][at], planes[1][at], planes[2][at], planes[3][at]) : read(destination, x, y);
  for (int c = 0; c < 4; ++c) {
    if (whole || planes[c] == nullptr || w[c] <= 0 || h[c] <= 0) {
      continue;
    }
    const float s = plane_sample(planes[c], w[c], h[c], x, y, static_cast<int>(target.width),
                                 static_cast<int>(target.height));
    const float merged = transform(s, a[c], k[c], direction, mode);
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

// Outputs x0 .. x0 + 7 of row y at once where all their taps lie inside the line, by
// convolve_line's operations lane by lane; false, writing nothing, elsewhere.
__forceinline__ bool convolve_eight(int x0, int y, const float* input, float* output, int width, int height,
                                    const float* weights, int count, bool rows) {
  using f32x8 = float __attribute__((vector_size(32)));
  const int half = count / 2;
  const int at = rows ? x0 : y;
  const int n = rows ? width : height;
  if (at - half < 0 || at + 7 * rows - half + count > n) {
    return false;
  }
  const size_t stride = rows ? 1 : static_cast<size_t>(width);
  const float* p = input + static_cast<size_t>(y) * width + x0 - static_cast<size_t>(half) * stride;
  f32x8 sum = {};
  for (int k = 0; k < count; ++k) {
    f32x8 v;
    __builtin_memcpy(&v, p + static_cast<size_t>(k) * stride, sizeof(v));
    sum += weights[k] * v;
  }
  __builtin_memcpy(output + static_cast<size_t>(y) * width + x0, &sum, sizeof(sum));
  return true;
}

}  // namespace

// Eight outputs per vector away from the line's ends; the body elsewhere.
#define KVCH_CONVOLVE_ROWS(name, rows)                                                                        \
  KORVANTA_ROWS(name, const float* input, float* output, int width, int height, const float* weights, int count, \
                int param, int channel) {                                                                     \
    for (int x = run.x_begin; x < run.x_end;) {                                                               \
      if (x + 8 <= run.x_end && convolve_eight(x, run.y, input, output, width, height, weights, count, rows)) { \
        x += 8;                                                                                               \
      } else {                                                                                                \
        body(Thread{x, run.y, run.z, nullptr}, input, output, width, height, weights, count, param, channel);   \
        ++x;                                                                                                  \
      }                                                                                                       \
    }                                                                                                         \
  }

KVCH_CONVOLVE_ROWS(kernel_convolve_horizontal, true)
KVCH_CONVOLVE_ROWS(kernel_convolve_vertical, false)
#undef KVCH_CONVOLVE_ROWS
#endif
