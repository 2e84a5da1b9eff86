// Separable neighbourhood filters, one line of the neighbourhood per launch: the 2r + 1 texels of
// the input along `direction` (1, 0) or (0, 1) around the output pixel, texels beyond the edge
// mirrored. The host runs a row launch and a column launch, which together cover the square.
// The output pixel's centre maps onto the input at normalized coordinates, so the input may have
// another size than the output.
//
// - "kernel_dilate": every channel takes the largest value of the line;
// - "kernel_erode": every channel takes the smallest;
// - "kernel_saturation_average": the pixel keeps its luminance Y (Rec.709 weights of the stored
//   values) and hue and takes the mean chroma of the line, chroma being max(r, g, b) -
//   min(r, g, b): rgb = Y + (rgb - Y) * mean / own. The chroma of the result is exactly the mean,
//   so a row launch followed by a column launch averages chroma over the square. Grey pixels stay
//   grey; alpha passes.
// Radius 0 leaves every pixel as it is.

#include <korvanta/module/rows.h>

using namespace korvanta::module;

namespace {

// The input texel under the centre of output pixel (x, y).
template <class I, class O>
__device__ __forceinline__ int2 input_texel(const I& input, const O& output, int x, int y) {
  if (input.width == output.width && input.height == output.height) {
    return make_int2(x, y);
  }
  const int i = static_cast<int>(floorf((x + 0.5f) * input.width / output.width));
  const int j = static_cast<int>(floorf((y + 0.5f) * input.height / output.height));
  return make_int2(min(i, static_cast<int>(input.width) - 1), min(j, static_cast<int>(input.height) - 1));
}

// The arithmetic below is written once for one pixel (float4, float) and, on the stand-in, for
// the vectors of the row forms, which give every pixel the same bits.

// The largest (smallest) of tap(0) and tap(k), tap(-k) for k = 1 .. radius, taken in that order.
template <bool Largest, class T, class Tap>
__device__ __forceinline__ T extreme_of(Tap tap, int radius) {
  T v = tap(0);
  for (int k = 1; k <= radius; ++k) {
    const T a = tap(k);
    const T b = tap(-k);
    v = Largest ? larger(v, larger(a, b)) : smaller(v, smaller(a, b));
  }
  return v;
}

template <class F>
__device__ __forceinline__ F chroma(F r, F g, F b) {
  return larger(r, larger(g, b)) - smaller(r, smaller(g, b));
}

__device__ __forceinline__ float chroma(float4 c) { return chroma(c.x, c.y, c.z); }

// The mean of `own` and chroma_at(k), chroma_at(-k) for k = 1 .. radius, summed in that order.
template <class F, class Tap>
__device__ __forceinline__ F mean_chroma(F own, Tap chroma_at, int radius) {
  F sum = own;
  for (int k = 1; k <= radius; ++k) {
    sum += chroma_at(k);
    sum += chroma_at(-k);
  }
  return sum / static_cast<float>(2 * max(radius, 0) + 1);
}

// r, g, b with their chroma `own` scaled to `mean`, luminance kept; as they are where they have no
// chroma or have the mean already.
template <class F>
__device__ __forceinline__ void to_mean(F& r, F& g, F& b, F own, F mean) {
  const F luma = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  const F s = mean / own;
  const auto change = (own > 0.0f) & (mean != own);
  r = change ? luma + (r - luma) * s : r;
  g = change ? luma + (g - luma) * s : g;
  b = change ? luma + (b - luma) * s : b;
}

template <bool Largest, class I, class O>
__device__ __forceinline__ float4 extreme(const I& input, const O& output, int x, int y, int radius, int2 d) {
  const int2 p = input_texel(input, output, x, y);
  return extreme_of<Largest, float4>([&](int k) { return texel(input, p.x + k * d.x, p.y + k * d.y); }, radius);
}

template <class I, class O>
__device__ __forceinline__ float4 averaged(const I& input, const O& output, int x, int y, int radius, int2 d) {
  const int2 p = input_texel(input, output, x, y);
  float4 c = texel(input, p.x, p.y);
  const float own = chroma(c);
  const float mean =
      mean_chroma(own, [&](int k) { return chroma(texel(input, p.x + k * d.x, p.y + k * d.y)); }, radius);
  to_mean(c.x, c.y, c.z, own, mean);
  return c;
}

}  // namespace

KORVANTA_KERNEL_ROWS(kernel_dilate, Texture2D input, Texture2D output, int radius, int2 direction) {
  KORVANTA_PER_PIXEL(output);
  write(output, x, y, extreme<true>(input, output, x, y, radius, direction));
}

KORVANTA_KERNEL_ROWS(kernel_erode, Texture2D input, Texture2D output, int radius, int2 direction) {
  KORVANTA_PER_PIXEL(output);
  write(output, x, y, extreme<false>(input, output, x, y, radius, direction));
}

KORVANTA_KERNEL_ROWS(kernel_saturation_average, Texture2D input, Texture2D output, int radius, int2 direction) {
  KORVANTA_PER_PIXEL(output);
  write(output, x, y, averaged(input, output, x, y, radius, direction));
}

#if !defined(__CUDACC__)
namespace {

using lanes::f32x8;

// The radii the row forms take; larger ones run the body.
constexpr int row_radius_limit = 32;

// The input rows of the taps -r .. r of a column pass, mirrored as texel() mirrors them.
struct TapRows {
  const unsigned char* at[2 * row_radius_limit + 1];
  int radius;
  template <class V>
  TapRows(const V& t, int y, int r) : radius(r) {
    for (int k = -r; k <= r; ++k) {
      at[k + r] = rows::row_address(t, mirror_index(y + k, static_cast<int>(t.height)));
    }
  }
  const unsigned char* operator()(int k) const { return at[k + radius]; }
};

// Whether a row form handles the launch: one size, a pass along x or y, a radius it takes.
template <class I, class O>
__forceinline__ bool line_pass(const I& input, const O& output, int radius, int2 d) {
  return input.width == output.width && input.height == output.height && radius >= 0 &&
         radius <= row_radius_limit && ((d.x == 1 && d.y == 0) || (d.x == 0 && d.y == 1));
}

// extreme() of the run's pixels: two at a time, pixel by pixel where a tap of a row pass is
// mirrored.
template <bool Largest, class I, class O>
__forceinline__ void extreme_row(RowRun run, const I& in, const O& out, int r, int2 d) {
  const int y = run.y;
  unsigned char* o = rows::row_address(out, y);
  int x = run.x_begin;
  if (d.x == 0) {
    const TapRows taps(in, y, r);
    for (; x + 1 < run.x_end; x += 2) {
      rows::put_pair(out, o, x, extreme_of<Largest, f32x8>([&](int k) __attribute__((always_inline)) { return rows::pair_at(in, taps(k), x); }, r));
    }
    if (x < run.x_end) {
      rows::put(out, o, x, extreme_of<Largest, float4>([&](int k) __attribute__((always_inline)) { return rows::texel_at(in, taps(k), x); }, r));
    }
    return;
  }
  const int w = static_cast<int>(in.width);
  const unsigned char* row = rows::row_address(in, y);
  const auto mirrored = [&](int at) __attribute__((always_inline)) {
    rows::put(out, o, at, extreme_of<Largest, float4>([&](int k) __attribute__((always_inline)) { return rows::texel_at(in, row, mirror_index(at + k, w)); }, r));
  };
  for (; x < run.x_end && x < r; ++x) {
    mirrored(x);
  }
  for (; x + 1 < run.x_end && x + 1 + r < w; x += 2) {
    rows::put_pair(out, o, x, extreme_of<Largest, f32x8>([&](int k) __attribute__((always_inline)) { return rows::pair_at(in, row, x + k); }, r));
  }
  for (; x < run.x_end; ++x) {
    mirrored(x);
  }
}

__forceinline__ f32x8 chroma(const lanes::Channels& c) { return chroma(c.c[0], c.c[1], c.c[2]); }

// averaged() of the run's pixels, eight at a time; a row pass takes the chroma of each texel once.
template <class I, class O>
__forceinline__ void average_row(RowRun run, const I& in, const O& out, int r, int2 d) {
  const int y = run.y;
  const int w = static_cast<int>(in.width);
  unsigned char* o = rows::row_address(out, y);
  // Texels x .. x + 7 of a row, mirrored (lanes past the run read texels that exist, and are not written).
  const auto split = [&](const unsigned char* row, int x) __attribute__((always_inline)) {
    return rows::texels8(in, row, x, w);
  };
  const TapRows taps(in, y, d.x == 0 ? r : 0);
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    lanes::Channels c = split(taps(0), x0);
    const f32x8 own = chroma(c);
    f32x8 mean;
    if (d.x == 0) {
      mean = mean_chroma(own, [&](int k) __attribute__((always_inline)) { return chroma(split(taps(k), x0)); }, r);
    } else {
      // The chroma of texels x0 - r .. x0 + 7 + r.
      float around[8 + 2 * row_radius_limit];
      for (int g = 0; g < 8 + 2 * r; g += 8) {
        const f32x8 v = chroma(split(taps(0), x0 - r + g));
        __builtin_memcpy(around + g, &v, sizeof v);
      }
      mean = mean_chroma(own, [&](int k) __attribute__((always_inline)) {
        f32x8 v;
        __builtin_memcpy(&v, around + r + k, sizeof v);
        return v;
      }, r);
    }
    to_mean(c.c[0], c.c[1], c.c[2], own, mean);
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    rows::put_pixels(out, o, x0, n, lanes::Pixels(c));
  }
}

}  // namespace

// Each texture typed by its own storage; other storages, sizes and directions run the body.
#define KVCH_MORPHOLOGY_ROWS(name, row_function)                                                     \
  KORVANTA_ROWS(name, Texture2D input, Texture2D output, int radius, int2 direction) {             \
    if (!line_pass(input, output, radius, direction) ||                                              \
        !rows::typed(input, output, [&](const auto& in, const auto& out) { row_function(run, in, out, radius, direction); })) { \
      for (int x = run.x_begin; x < run.x_end; ++x) {                                                \
        body(Thread{x, run.y, run.z, nullptr}, input, output, radius, direction);                    \
      }                                                                                              \
    }                                                                                                \
  }
KVCH_MORPHOLOGY_ROWS(kernel_dilate, extreme_row<true>)
KVCH_MORPHOLOGY_ROWS(kernel_erode, extreme_row<false>)
KVCH_MORPHOLOGY_ROWS(kernel_saturation_average, average_row)
#undef KVCH_MORPHOLOGY_ROWS
#endif
