// Chromatic-aberration reduction: lateral colour fringes (the purple and green seams a lens leaves
// along high-contrast edges) are found at a reduced working size and their chroma pulled towards
// the neighbourhood's, luminance kept. All colour arithmetic is in linear light.
//
// "kernel_ca_reduction_overlay" writes the fringe mask (in every colour channel, alpha 1) from:
// - the edge map, read at the pixel itself (its brightest channel): the mask's gate, rising
//   smoothly from `edge_floor` to `edge_floor` + `edge_span` / (1 + spread);
// - the saturation the pixel has beyond its blurred surroundings, max(r, g, b) - min(r, g, b)
//   over max(r, g, b), rising smoothly from `fringe_floor` to `fringe_floor` + `fringe_span`: a
//   fringe is far more colourful than what lies on either side of it, while the small excess of
//   fine colour texture stays below the floor and keeps its colour;
// times `amount`. `spread` (the details setting / 4) makes weaker edges count. With details 0 the
// blurred surroundings are the picture itself, so nothing stands out and nothing changes. The edge map may
// also be the texture written: the kernel reads only its own pixel of it.
//
// "kernel_ca_reduction" takes chroma away from every full-size pixel, by the mask sampled there:
// a pixel more colourful than its neighbourhood (the chroma-averaged working image, whose chroma
// max - min of the stored values is the mean chroma around the pixel) keeps its luminance and hue
// and has its chroma scaled down towards the neighbourhood's, in linear light. A pixel no more
// colourful than its neighbourhood stays as it is, so the kernel never adds a colour: a grey pixel
// beside a warm lamp does not take the lamp's chroma onto its own faint tint. Where the mask is 0
// the source passes unchanged, so flat areas and amount 0 are exact identities.
//
// On the stand-in both kernels have row forms that run eight pixels in lanes: runs without an edge
// get the mask 0, and runs that the mask leaves at 0 are copied, without sampling or pows.

#include <korvanta/module/rows.h>

using namespace korvanta::module;

namespace ca_reduction {

constexpr float edge_floor = 0.02f;
constexpr float edge_span = 0.2f;
constexpr float fringe_floor = 0.05f;
constexpr float fringe_span = 0.2f;

__device__ __forceinline__ float chroma(float4 c) { return brightest(c) - min(c.x, min(c.y, c.z)); }

__device__ __forceinline__ float saturation(float4 c) {
  const float top = brightest(c);
  const float bottom = min(c.x, min(c.y, c.z));
  return top > 0.0f ? (top - max(bottom, 0.0f)) / top : 0.0f;
}

}  // namespace ca_reduction

KORVANTA_KERNEL_ROWS(kernel_ca_reduction_overlay, Texture2D source, Texture2D destination, Texture2D edges,
                Texture2D blurred, float amount, float spread) {
  using namespace ca_reduction;
  KORVANTA_PER_PIXEL(destination);
  const float u = centre(x, destination.width);
  const float v = centre(y, destination.height);
  const bool same = edges.width == destination.width && edges.height == destination.height;
  const float4 e = same ? read(edges, x, y) : sample(edges, u, v);
  const float gate = smooth_ramp(edge_floor, edge_floor + edge_span / (1.0f + max(spread, 0.0f)), brightest(e));
  float mask = 0.0f;
  if (gate > 0.0f && amount > 0.0f) {
    const float4 a = decode(sample(source, u, v));
    const float4 b = decode(sample(blurred, u, v));
    const float excess = saturation(a) - saturation(b);
    mask = clamp01(min(amount, 1.0f) * gate * smooth_ramp(fringe_floor, fringe_floor + fringe_span, excess));
  }
  write(destination, x, y, make_float4(mask, mask, mask, 1.0f));
}

KORVANTA_KERNEL_ROWS(kernel_ca_reduction, Texture2D source, Texture2D destination, Texture2D mask, Texture2D averaged) {
  using namespace ca_reduction;
  KORVANTA_PER_PIXEL(destination);
  const bool same_size = source.width == destination.width && source.height == destination.height;
  const float u = centre(x, destination.width);
  const float v = centre(y, destination.height);
  const float4 in = same_size ? read(source, x, y) : sample(source, u, v);
  const float m = clamp01(sample(mask, u, v).x);
  const float4 around = sample(averaged, u, v);
  const float own = ca_reduction::chroma(in);
  const float keep = own > 0.0f ? min(ca_reduction::chroma(around) / own, 1.0f) : 1.0f;
  // The share of the pixel's chroma that stays: 1 where the mask is 0 or nothing stands out.
  const float k = 1.0f - m * (1.0f - max(keep, 0.0f));
  const float4 s = decode(in);
  const float l = luminance(s);
  float4 out = encode(make_float4(l + (s.x - l) * k, l + (s.y - l) * k, l + (s.z - l) * k, in.w));
  out.w = in.w;
  write(destination, x, y, k < 1.0f ? out : in);
}

#if !defined(__CUDACC__)
namespace ca_reduction {

/// Whether the mask is 0 at every texel that the bilinear samples of the pixels whose centres lie
/// at u0 .. u1 on the row at v read: those pixels pass unchanged. False where a footprint reaches
/// the mask's edge.
template <class V>
__forceinline__ bool unmasked(const V& mask, float u0, float u1, float v) {
  int i0, i1, j, unused;
  float a, b;
  detail::positions(u0, v, mask.fextent[0], mask.fextent[1], i0, j, a, b);
  detail::positions(u1, v, mask.fextent[0], mask.fextent[1], i1, unused, a, b);
  if (i0 < 0 || static_cast<unsigned>(i1) >= mask.last[0] || static_cast<unsigned>(j) >= mask.last[1]) {
    return false;
  }
  // The bits of every value but their signs, together: 0 when all are 0.
  unsigned bits = 0;
  for (int i = i0; i <= i1 + 1; ++i) {
    bits |= (__builtin_bit_cast(unsigned, read(mask, i, j).x) | __builtin_bit_cast(unsigned, read(mask, i, j + 1).x)) << 1;
  }
  return bits == 0;
}

using lanes::f32x8;

__forceinline__ f32x8 brightest(const lanes::Channels& c) { return lanes::max(c.c[0], lanes::max(c.c[1], c.c[2])); }
__forceinline__ f32x8 darkest(const lanes::Channels& c) { return lanes::min(c.c[0], lanes::min(c.c[1], c.c[2])); }

/// chroma() of eight pixels.
__forceinline__ f32x8 chroma(const lanes::Channels& c) { return brightest(c) - darkest(c); }

/// saturation() of eight pixels.
__forceinline__ f32x8 saturation(const lanes::Channels& c) {
  const f32x8 top = brightest(c);
  return top > 0.0f ? (top - lanes::max(darkest(c), f32x8{})) / top : f32x8{};
}

/// smooth_ramp() of eight values.
__forceinline__ f32x8 smooth_ramp(float a, float b, f32x8 v) {
  if (!(b > a)) {
    return v >= b ? f32x8{} + 1.0f : f32x8{};
  }
  const f32x8 t = lanes::clamp01((v - a) / (b - a));
  return t * t * (3.0f - 2.0f * t);
}

/// The centres of pixels x .. x + 7 of a row `width` wide.
__forceinline__ f32x8 centres(const int (&x)[8], unsigned long long width) {
  f32x8 u;
  for (int k = 0; k < 8; ++k) u[k] = static_cast<float>(x[k]);
  return (u + 0.5f) / static_cast<float>(width);
}

/// Bilinear samples of `a` and `b` at positions `u` on the row at `v`, each what sample() gives
/// it; the footprints taken once where both have one width.
template <class A, class B>
__forceinline__ void sampled(const A& a, const B& b, f32x8 u, float v, lanes::Channels& at_a, lanes::Channels& at_b) {
  const rows::Footprints f = rows::footprints(a, u);
  const bool shared = a.fextent[0] == b.fextent[0] && a.last[0] == b.last[0];
  at_a = rows::samples(a, f, v);
  at_b = rows::samples(b, shared ? f : rows::footprints(b, u), v);
}

/// The three colour channels of eight pixels decoded.
__forceinline__ lanes::Channels decoded(lanes::Channels c) {
  for (int ch = 0; ch < 3; ++ch) c.c[ch] = lanes::decode(c.c[ch]);
  return c;
}

}  // namespace ca_reduction

// Pixels the mask leaves alone are copied, found by runs of 64 and then of 8; the others take the
// body's arithmetic eight at a time, the pows only where a pixel changes.
KORVANTA_ROWS(kernel_ca_reduction, Texture2D source, Texture2D destination, Texture2D mask, Texture2D averaged) {
  const int y = run.y;
  const bool same_size = source.width == destination.width && source.height == destination.height;
  const float v = centre(y, destination.height);
  const auto unmasked = [&](int x0, int n) {
    return same_size && ca_reduction::unmasked(mask, centre(x0, destination.width), centre(x0 + n - 1, destination.width), v);
  };
  const auto copy = [&](int x0, int n) {
    for (int x = x0; x < x0 + n; ++x) {
      write(destination, x, y, read(source, x, y));
    }
  };
  for (int x1 = run.x_begin; x1 < run.x_end; x1 += 64) {
    const int m = run.x_end - x1 < 64 ? run.x_end - x1 : 64;
    if (unmasked(x1, m)) {
      copy(x1, m);
      continue;
    }
    for (int x0 = x1; x0 < x1 + m; x0 += 8) {
      const int n = x1 + m - x0 < 8 ? x1 + m - x0 : 8;
      if (unmasked(x0, n)) {
        copy(x0, n);
        continue;
      }
      if (!same_size) {
        for (int x = x0; x < x0 + n; ++x) {
          body(Thread{x, y, run.z, nullptr}, source, destination, mask, averaged);
        }
        continue;
      }
      // Lanes past the run repeat its last pixel.
      int xs[8];
      float4 in[8];
      for (int i = 0; i < 8; ++i) {
        xs[i] = min(x0 + i, run.x_end - 1);
        in[i] = read(source, xs[i], y);
      }
      using lanes::f32x8;
      lanes::Channels at_mask, at_averaged;
      ca_reduction::sampled(mask, averaged, ca_reduction::centres(xs, destination.width), v, at_mask, at_averaged);
      const f32x8 m = lanes::clamp01(at_mask.c[0]);
      const f32x8 around = ca_reduction::chroma(at_averaged);
      const lanes::Channels c = lanes::split(in);
      const f32x8 own = ca_reduction::chroma(c);
      const f32x8 one = f32x8{} + 1.0f;
      const f32x8 keep = own > 0.0f ? lanes::min(around / own, one) : one;
      const f32x8 k = 1.0f - m * (1.0f - lanes::max(keep, f32x8{}));
      bool changes = false;
      for (int i = 0; i < n; ++i) changes = changes | (k[i] < 1.0f);
      if (!changes) {
        copy(x0, n);
        continue;
      }
      f32x8 s[3];
      for (int ch = 0; ch < 3; ++ch) s[ch] = lanes::decode(c.c[ch]);
      const f32x8 l = 0.2126f * s[0] + 0.7152f * s[1] + 0.0722f * s[2];
      f32x8 out[3];
      for (int ch = 0; ch < 3; ++ch) out[ch] = lanes::encode(l + (s[ch] - l) * k);
      for (int i = 0; i < n; ++i) {
        write(destination, x0 + i, y, k[i] < 1.0f ? make_float4(out[0][i], out[1][i], out[2][i], in[i].w) : in[i]);
      }
    }
  }
}
#endif

#if !defined(__CUDACC__)
// Eight pixels at a time: where none has an edge the mask is 0 without sampling, else the body's
// arithmetic on eight lanes. Each eight read their own pixels of the edge map before writing them.
KORVANTA_ROWS(kernel_ca_reduction_overlay, Texture2D source, Texture2D destination, Texture2D edges,
              Texture2D blurred, float amount, float spread) {
  using namespace ca_reduction;
  const int y = run.y;
  const bool same = edges.width == destination.width && edges.height == destination.height;
  const float v = centre(y, destination.height);
  const float edge_top = edge_floor + edge_span / (1.0f + max(spread, 0.0f));
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    if (!same) {
      for (int x = x0; x < x0 + n; ++x) {
        body(Thread{x, y, run.z, nullptr}, source, destination, edges, blurred, amount, spread);
      }
      continue;
    }
    // Lanes past the run repeat its last pixel.
    float4 e[8];
    for (int i = 0; i < 8; ++i) e[i] = read(edges, min(x0 + i, run.x_end - 1), y);
    const f32x8 gate = ca_reduction::smooth_ramp(edge_floor, edge_top, ca_reduction::brightest(lanes::split(e)));
    bool edged = false;
    for (int i = 0; i < n; ++i) edged = edged | (gate[i] > 0.0f);
    f32x8 mask{};
    if (edged && amount > 0.0f) {
      int xs[8];
      for (int i = 0; i < 8; ++i) xs[i] = min(x0 + i, run.x_end - 1);
      lanes::Channels at_source, at_blurred;
      sampled(source, blurred, centres(xs, destination.width), v, at_source, at_blurred);
      const f32x8 excess = saturation(decoded(at_source)) - saturation(decoded(at_blurred));
      const f32x8 m = lanes::clamp01(min(amount, 1.0f) * gate * ca_reduction::smooth_ramp(fringe_floor, fringe_floor + fringe_span, excess));
      mask = gate > 0.0f ? m : f32x8{};
    }
    for (int i = 0; i < n; ++i) {
      write(destination, x0 + i, y, make_float4(mask[i], mask[i], mask[i], 1.0f));
    }
  }
}
#endif
