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
__device__ __forceinline__ float4 at(const Texture2D& t, float fx, float fy) {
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

// One pair of a pass between textures of one size along an axis (step (sx, sy)): the sample
// positions are the pixel's own plus or minus the offset, so the texels and the fraction follow
// from the offset alone, and a pair whose texels all lie inside is read without mirroring.
__device__ __forceinline__ float4 aligned_pair(const Texture2D& t, int x, int y, int sx, int sy, int n, int at,
                                               float o) {
  const float fo = floorf(o);
  const float a = o - fo;
  const int k = static_cast<int>(fo);
  const int reach = (k < 0 ? -k : k) + 1;
  const bool inside = at - reach >= 0 && at + reach < n;
  const auto fetch = [&](int i) { return inside ? read(t, x + i * sx, y + i * sy) : texel(t, x + i * sx, y + i * sy); };
  if (a == 0.0f) {
    return plus(fetch(k), fetch(-k));
  }
  return plus(lerp(fetch(k), fetch(k + 1), a), lerp(fetch(-k - 1), fetch(-k), 1.0f - a));
}

}  // namespace

KORVANTA_KERNEL(kernel_convolve2_line, Texture2D input, Texture2D output, const float* weights, const float* offsets,
                int count, float2 direction) {
  KORVANTA_PER_PIXEL(output);
  const bool same = input.width == output.width && input.height == output.height;
  if (same && ((direction.x == 1.0f && direction.y == 0.0f) || (direction.x == 0.0f && direction.y == 1.0f))) {
    const bool rows = direction.x == 1.0f;
    const int sx = rows ? 1 : 0;
    const int n = static_cast<int>(rows ? input.width : input.height);
    const int at = rows ? x : y;
    float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (int j = 0; j < count; ++j) {
      const float4 pair = aligned_pair(input, x, y, sx, 1 - sx, n, at, offsets[j]);
      sum = add_weighted(sum, weights[j], pair);
    }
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
