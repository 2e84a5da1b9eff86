// One pass of the fast blur: out(p) = sum over pairs j of weights[j] (in(p + o_j d) + in(p - o_j d)),
// d the pass direction (1, 0) or (0, 1) and o_j = offsets[j] in input texels. A pair holds two
// neighbouring taps, so each side of it is one sample interpolated between two texels; the
// interpolation is done here rather than by the texture unit, so that half-float textures (which
// are point-filtered) blur the same as float ones and the fractions keep their full precision.
// Texels beyond the edge are mirrored. The output pixel's centre maps onto the input at normalized
// coordinates, so the input may have another size than the output. Values are filtered as stored:
// kernels that spread light hand the blur linear light.

#include <korvanta/module/rows.h>

using namespace korvanta::module;

namespace {

// The input at texel coordinates (fx, fy), bilinear, reading only the texels a fraction needs.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ float4 at(const V& t, float fx, float fy) {
  const float i = floorf(fx);
  const float j = floorf(fy);
  const float a = fx - i;
  const float b = fy - j;
  const int x = static_cast<int>(i);
  const int y = static_cast<int>(j);
  float4 top = texel(t, x, y);
  if (a != 0.0f) {
    top = lerp(top, texel(t, x + 1, y), a);
  }
  if (b == 0.0f) {
    return top;
  }
  float4 bottom = texel(t, x, y + 1);
  if (a != 0.0f) {
    bottom = lerp(bottom, texel(t, x + 1, y + 1), a);
  }
  return lerp(top, bottom, b);
}

__device__ __forceinline__ float position(int i, unsigned long long from, unsigned long long to) {
  return from == to ? static_cast<float>(i) : (i + 0.5f) * static_cast<float>(from) / static_cast<float>(to) - 0.5f;
}

// One pair of a pass between textures of one size along an axis, from fetch(i), the input i
// steps from the pixel along it: the sample positions are the pixel's own plus or minus the
// offset, so the texels and the fraction follow from the offset alone. Written once for a pixel
// (float4) and for the row form's pairs of pixels.
template <class T, class Fetch>
__device__ __forceinline__ T aligned_pair(Fetch fetch, float o) {
  const float fo = floorf(o);
  const float a = o - fo;
  const int k = static_cast<int>(fo);
  if (a == 0.0f) {
    return plus(fetch(k), fetch(-k));
  }
  return plus(between(fetch(k), fetch(k + 1), a), between(fetch(-k - 1), fetch(-k), 1.0f - a));
}

// The steps from the pixel of the furthest texel a pair reads.
__device__ __forceinline__ int reach(float o) {
  const int k = static_cast<int>(floorf(o));
  return (k < 0 ? -k : k) + 1;
}

// The weighted sum of the pairs, each read through fetch_of(offset)(i).
template <class T, class FetchOf>
__device__ __forceinline__ T aligned_sum(const float* weights, const float* offsets, int count, FetchOf fetch_of) {
  T sum{};
  for (int j = 0; j < count; ++j) {
    sum = add_weighted(sum, weights[j], aligned_pair<T>(fetch_of(offsets[j]), offsets[j]));
  }
  return sum;
}

}  // namespace

KORVANTA_KERNEL_ROWS(kernel_convolve2_line, Texture2D input, Texture2D output, const float* weights,
                     const float* offsets, int count, float2 direction) {
  KORVANTA_PER_PIXEL(output);
  const bool same = input.width == output.width && input.height == output.height;
  if (same && ((direction.x == 1.0f && direction.y == 0.0f) || (direction.x == 0.0f && direction.y == 1.0f))) {
    const bool rows = direction.x == 1.0f;
    const int sx = rows ? 1 : 0;
    const int sy = 1 - sx;
    const int n = static_cast<int>(rows ? input.width : input.height);
    const int at = rows ? x : y;
    // A pair whose texels all lie inside is read without mirroring.
    const float4 sum = aligned_sum<float4>(weights, offsets, count, [&](float o) {
      const bool inside = at - reach(o) >= 0 && at + reach(o) < n;
      return [&, inside](int i) {
        return inside ? read(input, x + i * sx, y + i * sy) : texel(input, x + i * sx, y + i * sy);
      };
    });
    write(output, x, y, sum);
    return;
  }
  const float px = position(x, input.width, output.width);
  const float py = position(y, input.height, output.height);
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  for (int j = 0; j < count; ++j) {
    const float ox = offsets[j] * direction.x;
    const float oy = offsets[j] * direction.y;
    const float4 pair = plus(at(input, px + ox, py + oy), at(input, px - ox, py - oy));
    sum = add_weighted(sum, weights[j], pair);
  }
  write(output, x, y, sum);
}

#if !defined(__CUDACC__)
namespace {

using lanes::f32x8;

// The pairs and reach the row form takes; more run the body.
constexpr int row_pair_limit = 32;
constexpr int row_reach_limit = 64;

// An aligned pass over the run, two pixels at a time, pixel by pixel where a row pass mirrors.
template <class I, class O>
__forceinline__ void aligned_row(RowRun run, const I& in, const O& out, const float* w, const float* o, int count,
                                 int reach_all, bool along_x) {
  const int y = run.y;
  unsigned char* to = rows::row_address(out, y);
  const auto texel_pairs = [&](const unsigned char* row, int x) __attribute__((always_inline)) {
    return aligned_sum<f32x8>(w, o, count, [&](float) __attribute__((always_inline)) {
      return [&](int i) __attribute__((always_inline)) { return rows::pair_at(in, row, x + i); };
    });
  };
  int x = run.x_begin;
  if (!along_x) {
    const unsigned char* at[2 * row_reach_limit + 1];
    for (int i = -reach_all; i <= reach_all; ++i) {
      at[i + reach_all] = rows::row_address(in, mirror_index(y + i, static_cast<int>(in.height)));
    }
    for (; x + 1 < run.x_end; x += 2) {
      const f32x8 sum = aligned_sum<f32x8>(w, o, count, [&](float) __attribute__((always_inline)) {
        return [&](int i) __attribute__((always_inline)) { return rows::pair_at(in, at[i + reach_all], x); };
      });
      rows::put_pair(out, to, x, sum);
    }
    if (x < run.x_end) {
      rows::put(out, to, x, aligned_sum<float4>(w, o, count, [&](float) {
        return [&](int i) { return rows::texel_at(in, at[i + reach_all], x); };
      }));
    }
    return;
  }
  const int n = static_cast<int>(in.width);
  const unsigned char* row = rows::row_address(in, y);
  const auto mirrored = [&](int p) {
    rows::put(out, to, p, aligned_sum<float4>(w, o, count, [&](float) {
      return [&](int i) { return rows::texel_at(in, row, mirror_index(p + i, n)); };
    }));
  };
  for (; x < run.x_end && x < reach_all; ++x) {
    mirrored(x);
  }
  for (; x + 1 < run.x_end && x + 1 + reach_all < n; x += 2) {
    rows::put_pair(out, to, x, texel_pairs(row, x));
  }
  for (; x < run.x_end; ++x) {
    mirrored(x);
  }
}

}  // namespace

// Passes between textures of one size along x or y, each texture typed by its own storage; the
// others run the body.
KORVANTA_ROWS(kernel_convolve2_line, Texture2D input, Texture2D output, const float* weights, const float* offsets,
              int count, float2 direction) {
  const bool same = input.width == output.width && input.height == output.height;
  const bool along_x = direction.x == 1.0f && direction.y == 0.0f;
  const bool along_y = direction.x == 0.0f && direction.y == 1.0f;
  bool done = false;
  if (same && (along_x || along_y) && count >= 0 && count <= row_pair_limit) {
    // The taps as locals, which the row's stores cannot change.
    float w[row_pair_limit], o[row_pair_limit];
    int reach_all = 0;
    for (int j = 0; j < count; ++j) {
      w[j] = weights[j];
      o[j] = offsets[j];
      reach_all = max(reach_all, reach(o[j]));
    }
    done = reach_all <= row_reach_limit && rows::typed(input, output, [&](const auto& in, const auto& out) {
             aligned_row(run, in, out, w, o, count, reach_all, along_x);
           });
  }
  if (!done) {
    for (int x = run.x_begin; x < run.x_end; ++x) {
      body(Thread{x, run.y, run.z, nullptr}, input, output, weights, offsets, count, direction);
    }
  }
}
#endif

// The recursive gaussian of the larger radii (Young and van Vliet's third-order filter): along a
// line of n values, the causal pass w[i] = B x[i] + a1 w[i-1] + a2 w[i-2] + a3 w[i-3] runs
// forwards, the anticausal pass y[i] = B w[i] + a1 y[i+1] + a2 y[i+2] + a3 y[i+3] backwards over
// its result, with `coefficients` = (B, a1, a2, a3) and B = 1 - a1 - a2 - a3, so a constant line
// stays exactly constant. Both passes start in the steady state of the line's end value, that is
// as if the edge texel repeated. Its cost per texel does not depend on the radius. One thread
// filters one whole line: "rows" runs one thread per row (x = 0) from the texture into a float4
// plane of width x height, "columns" one thread per column (y = 0) from the plane into the
// texture; each thread reads and writes only its own line, so lines run in any order.

namespace recursive_gaussian {

__device__ __forceinline__ float4 step(float4 c, float4 x, float4 w1, float4 w2, float4 w3) {
  return make_float4(c.x * x.x + c.y * w1.x + c.z * w2.x + c.w * w3.x, c.x * x.y + c.y * w1.y + c.z * w2.y + c.w * w3.y,
                     c.x * x.z + c.y * w1.z + c.z * w2.z + c.w * w3.z, c.x * x.w + c.y * w1.w + c.z * w2.w + c.w * w3.w);
}

// The causal pass over the n values line[0], line[stride], ..., in place; returns the last.
__device__ __forceinline__ float4 causal(float4* line, long long stride, int n, float4 c) {
  float4 w1 = n > 0 ? line[0] : make_float4(0.0f, 0.0f, 0.0f, 0.0f), w2 = w1, w3 = w1;
  for (int i = 0; i < n; ++i) {
    const float4 w = step(c, line[i * stride], w1, w2, w3);
    line[i * stride] = w;
    w3 = w2;
    w2 = w1;
    w1 = w;
  }
  return w1;
}

// The anticausal pass over the causal pass's result, handing each value to `out(i, value)`.
template <class Out>
__device__ __forceinline__ void anticausal(const float4* line, long long stride, int n, float4 c, float4 last,
                                           Out out) {
  float4 y1 = last, y2 = last, y3 = last;
  for (int i = n - 1; i >= 0; --i) {
    const float4 y = step(c, line[i * stride], y1, y2, y3);
    out(i, y);
    y3 = y2;
    y2 = y1;
    y1 = y;
  }
}

}  // namespace recursive_gaussian

KORVANTA_KERNEL(kernel_recursive_gaussian_rows, Texture2D source, float4* plane, int width, int height,
                float4 coefficients) {
  KORVANTA_PER_ELEMENT(1, height);
  (void)x;
  float4* line = plane + static_cast<long long>(y) * width;
  for (int i = 0; i < width; ++i) {
    line[i] = read(source, i, y);
  }
  const float4 last = recursive_gaussian::causal(line, 1, width, coefficients);
  recursive_gaussian::anticausal(line, 1, width, coefficients, last, [&](int i, float4 v) { line[i] = v; });
}

KORVANTA_KERNEL(kernel_recursive_gaussian_columns, float4* plane, Texture2D destination, int width, int height,
                float4 coefficients) {
  KORVANTA_PER_ELEMENT(width, 1);
  (void)y;
  float4* line = plane + x;
  const float4 last = recursive_gaussian::causal(line, width, height, coefficients);
  recursive_gaussian::anticausal(line, width, height, coefficients, last,
                                 [&](int j, float4 v) { write(destination, x, j, v); });
}
