// Halation: light that passes the emulsion, reflects off the film base and exposes the layers
// again from behind, a glow around strong highlights. Each channel spreads its own light: the glow
// of white light is warm, orange beside a lamp and red further out, while a coloured source glows
// in its own colour, weaker in green and blue than in red. All light arithmetic is linear.
//
// Working image. "kernel_halation_base" samples the source bilinearly at each working pixel's
// centre and decodes it: the working layers hold linear light. "kernel_halation_smooth" mixes each
// pixel towards the darkest of its 3 x 3 neighbourhood (edges mirrored) by the smoothness, in
// linear light: the erosion and blend of the smoothing in one launch.
//
// The render reads the source once for all of that: "kernel_halation_sums" gives each region
// texel of the spread texture (see Reach) the sum of the light its smoothed working pixels
// spread, with the values that base, smooth and contrast (below) give them, and
// "kernel_halation_spread" lays the sums into the spread texture. Base, smooth and contrast stay
// as the reference of that road.
//
// Onset. The highlight matte of a pixel is a smooth ramp of its brightest channel E_max (linear)
// from E(high) up to white: "Background Gain" moves the onset from white down to almost black. The
// light a pixel spreads keeps its colour: every channel c gives m E_c (1 - E(high) / E_max), so it
// starts from 0 with zero slope at the onset, and a channel without light spreads none. The
// source limiter then bends it: the spread light L becomes L / (1 + L / K), the knee K falling
// from 64 at low 0 to nearly 0 at low 0.95, so a lamp glows more than a dim highlight without a
// sun drowning the frame, and "Source Limiter" calms bright sources over its whole range while the
// faintest light above the onset spreads as it is. The mask pass reads `low` for nothing.
//
// Colour. The light (r, g, b) splits into its neutral part n = min(r, g, b) and what each channel
// has beyond it. Red spreads whole, by the host's wide radius. The neutral part also spreads by the
// narrow radius into green and blue (`neutral_green`, `neutral_blue`): the warm core beside a white
// lamp. Blue beyond the neutral spreads by the wide radius, green beyond it by the narrow one, each
// by its share (`own_blue`, `own_green`), so a cyan or magenta tube glows cyan or magenta.
//
// Reach. The host's blurs are a few working pixels wide; a film's halo reaches a few per cent of
// the frame. The contrast pass therefore writes the spread light reduced 8 times in both directions
// into the regions of halation_layout.h: region A holds red (in the channel the host blurs by the
// wide radius) and n (the narrow one), region B b - n (wide) and g - n (narrow). The blurs see black
// around each region, so light does not wrap around the frame's edges, and spread it over 8 times
// their width; the layer pass samples the regions back up to the source's size with a cubic
// B-spline, so that the glow bends without kinks. A working image too small for the regions keeps
// its light at its own size: red, n, and b - n in the unblurred blue channel.
//
// The stored spread light is scaled down (`spread_scale`): the host's blurs weight bright values by
// expm1(a x) / a, which is linear only for small a x, and at a x of at most 0.15 they spread the
// light as plain gaussians do.
//
// Up-sampling. "kernel_halation_rows" filters the spread texture along its rows: for each column
// of the destination and each row of the spread texture, the B-spline over the 4 texels of each
// region around the column's position (region A's red, neutral and blue; region B's blue and green
// in the last two channels where there are two regions). The layer pass takes the B-spline over
// the 4 rows of that around its pixel, so a destination pixel reads 4 texels rather than 32.
//
// The layer pass adds the glow in linear light, rolled off above `glow_knee` so that a lamp's own
// pixels keep their colour. Where no light spread the source is copied unchanged, so a picture with
// nothing above the onset and opacity 0 are exact identities. The threshold, the onset and the
// diffusion are already in the spread light and are not read again by the layer pass.

#include <korvanta/module/halation_layout.h>
#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace halation {

// Spread light is stored at this fraction of its value (see above).
constexpr float spread_scale = 1.0f / 1024.0f;
// The source limiter's knee in linear light at low 0.
constexpr float limit_knee = 64.0f;
// The glow of each part of the light next to red's, and the glow's strength at full opacity per
// unit of spread light and of `strength`.
constexpr float neutral_green = 0.24f;
constexpr float neutral_blue = 0.16f;
constexpr float own_green = 0.3f;
constexpr float own_blue = 0.6f;
constexpr float glow_strength = 0.5f;
// Linear light above which the added glow grows only logarithmically.
constexpr float glow_knee = 0.5f;

using halation_layout::Layout;

// The matte of linear light `top` for the onset `onset` (= E(high)).
__device__ __forceinline__ float highlight_matte(float top, float onset) {
  return smooth_ramp(onset, max(1.0f, onset + 1.0e-3f), top);
}

// The source limiter's knee for `low`.
__device__ __forceinline__ float limiter_knee(float low) {
  const float l = clamp01(low);
  const float t = (1.0f - l) / (1.0f + 4.0f * l);
  return max(limit_knee * t * t, 1.0e-6f);
}

// The light a working pixel (linear light) spreads, in its own colour, limited.
__device__ __forceinline__ float4 spread_light(float4 c, float onset, float knee) {
  const float top = brightest(c);
  const float m = highlight_matte(top, onset);
  const float excess = top > 0.0f ? m * max(1.0f - onset / top, 0.0f) : 0.0f;
  const float k = excess / (1.0f + excess * top / knee);
  return make_float4(k * max(c.x, 0.0f), k * max(c.y, 0.0f), k * max(c.z, 0.0f), 0.0f);
}

// How strongly the spread light is added, for `strength` = power - min(power) + 1 (1 to 3.5) and
// the second blur's widening p = power + 1. That blur spreads the light over an area growing with
// 1 + p^2 (the sum of both blurs' variances), which (1 + p^2) / 3.25 gives back, 1 at the default
// power; `strength` on top makes the glow grow with power at every distance.
__device__ __forceinline__ float glow_gain(float strength, float p) {
  return glow_strength / spread_scale * strength * (1.0f + p * p) / 3.25f;
}

// The cubic B-spline's weights of the four texels around a position `t` past the second one.
__device__ __forceinline__ void bspline_weights(float t, float w[4]) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float s = 1.0f - t;
  w[0] = s * s * s / 6.0f;
  w[1] = (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f;
  w[2] = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f;
  w[3] = t3 / 6.0f;
}

// The spread light's rows under the destination's row at v: the first of the 4 (not mirrored)
// and their cubic B-spline weights.
struct SpreadRows {
  int first;
  float weight[4];
};

KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ SpreadRows spread_rows(const V& base, float v) {
  const Layout l = halation_layout::of(static_cast<int>(base.width), static_cast<int>(base.height));
  const float py = v * static_cast<float>(base.height) / static_cast<float>(l.step) - 0.5f;
  const float fy = floorf(py);
  SpreadRows r;
  bspline_weights(py - fy, r.weight);
  r.first = l.ay + static_cast<int>(fy) - 1;
  return r;
}

// The glow's gain for the weight k (opacity times the gate's), `strength` and `power` of the layer.
__device__ __forceinline__ float layer_gain(float k, float strength, float power) {
  return k > 0.0f ? k * glow_gain(strength > 0.0f ? 1.0f / strength : 1.0f, power + 1.0f) : 0.0f;
}

__device__ __forceinline__ float warm_blue_of(float blue_compensation) {
  return neutral_blue + 0.5f * clamp01(blue_compensation) * (1.0f - neutral_blue);
}

// glow_knee * log1p(max(light, 0) / glow_knee) of three lights.
__device__ __forceinline__ float3 glow_rolloff(float r, float g, float b) {
  const float kr = max(r, 0.0f) / glow_knee, kg = max(g, 0.0f) / glow_knee, kb = max(b, 0.0f) / glow_knee;
#if defined(__CUDACC__)
  const float3 l = make_float3(log1pf(kr), log1pf(kg), log1pf(kb));
#else
  const float3 l = lanes::log1p3(kr, kg, kb);
#endif
  return make_float3(glow_knee * l.x, glow_knee * l.y, glow_knee * l.z);
}

// Where texel (x, y) of the spread texture lies: in region A, in region B or in neither; the
// region texel (i, j) and the count of working pixels under it.
struct RegionTexel {
  bool in_a, in_b;
  int i, j;
  int x0, y0, x1, y1;  // the working pixels under it; none outside the regions
};

__device__ __forceinline__ RegionTexel region_texel(const Layout& l, int x, int y, int bw, int bh) {
  RegionTexel r;
  r.in_a = x >= l.ax && x < l.ax + l.width && y >= l.ay && y < l.ay + l.height;
  r.in_b = l.step > 1 && x >= l.bx && x < l.bx + l.width && y >= l.by && y < l.by + l.height;
  r.i = r.in_a ? x - l.ax : x - l.bx;
  r.j = r.in_a ? y - l.ay : y - l.by;
  r.x0 = r.i * l.step;
  r.y0 = r.j * l.step;
  r.x1 = r.in_a || r.in_b ? min(r.x0 + l.step, bw) : r.x0;
  r.y1 = r.in_a || r.in_b ? min(r.y0 + l.step, bh) : r.y0;
  return r;
}

// Adds what working pixel `c` (linear light) spreads to `sum`: red, neutral, blue and green
// beyond the neutral. A pixel at or below the onset spreads exactly nothing.
__device__ __forceinline__ float4 add_spread(float4 sum, float4 c, float onset, float knee) {
  if (brightest(c) > onset) {
    const float4 e = spread_light(c, onset, knee);
    const float n = min(e.x, min(e.y, e.z));
    sum = make_float4(sum.x + e.x, sum.y + n, sum.z + e.z - n, sum.w + e.y - n);
  }
  return sum;
}

// The spread texel of region texel `r` whose working pixels' light sums to `sum`. Region A: red,
// neutral (and blue beyond it when unblurred); region B: blue and green beyond it.
__device__ __forceinline__ float4 spread_texel(const RegionTexel& r, float4 sum, bool packed) {
  const int count = max(r.x1 - r.x0, 0) * max(r.y1 - r.y0, 0);
  const float s = count > 0 ? spread_scale / static_cast<float>(count) : 0.0f;
  const float4 a = make_float4(s * sum.x, s * sum.y, packed ? 0.0f : s * sum.z, 1.0f);
  const float4 b = make_float4(s * sum.z, s * sum.w, 0.0f, 1.0f);
  return r.in_a ? a : r.in_b ? b : make_float4(0.0f, 0.0f, 0.0f, 1.0f);
}

// The source's texel at working pixel (x, y) of a w x h working image, as fetch() gives it to a
// working texture of that size.
KORVANTA_TEXTURE_2D(V) __device__ __forceinline__ float4 working_texel(const V& source, int x, int y, int w, int h) {
  const unsigned long long ww = static_cast<unsigned long long>(w);
  const unsigned long long wh = static_cast<unsigned long long>(h);
  if (source.width == ww && source.height == wh) {
    return read(source, x, y);
  }
  return sample(source, centre(x, ww), centre(y, wh));
}

// Row y of the spread texture filtered at a column whose B-spline starts at texel i0 of each
// region with the weights wx; `at(k)` gives the row's texel k, mirrored. The layer pass reads
// region A's rows and two more on either side (every row where there is one region); the other
// rows hold 0.
template <class At>
__device__ __forceinline__ float4 filtered_row(const At& at, const Layout& l, int y, int i0, const float (&wx)[4]) {
  float4 a = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  float4 b = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  if (y >= l.ay - 2 && y <= l.ay + l.height + 1) {
    for (int i = 0; i < 4; ++i) {
      const float4 ta = at(l.ax + i0 + i);
      const float4 tb = at(l.bx + i0 + i);
      a = make_float4(a.x + wx[i] * ta.x, a.y + wx[i] * ta.y, a.z + wx[i] * ta.z, 0.0f);
      b = make_float4(b.x + wx[i] * tb.x, b.y + wx[i] * tb.y, 0.0f, 0.0f);
    }
  }
  const bool packed = l.step > 1;
  return make_float4(a.x, a.y, packed ? b.x : a.z, packed ? b.y : 0.0f);
}

// Texels of row y of a texture, mirrored.
template <class V>
struct TextureRow {
  const V& t;
  int y;
  __device__ __forceinline__ float4 operator()(int k) const { return texel(t, k, y); }
};

// Encoded values at or below this decode, rounded, to at most 0.99 (1 + 2^-11) of the onset; NaN,
// so that every block is computed, where that bound or the smoothing's darkening does not hold.
__device__ __forceinline__ float dark_below(float onset, float amount) {
  return amount >= 0.0f && onset >= 0.0f ? encode(0.99f * onset) : __int_as_float(0x7fc00000);
}

#if !defined(__CUDACC__) && defined(__F16C__) && defined(__AVX__)
// Whether the colour channels of `pairs` pairs of pixels from x0 of a row of half or float texels
// all lie within [-FLT_MAX, limit] (a NaN does not), two pixels per vector.
__forceinline__ bool dark_texels(const unsigned char* row, Storage storage, int x0, int pairs, float limit) {
  const __m256 high = _mm256_set1_ps(limit);
  const __m256 low = _mm256_set1_ps(-3.402823466e38f);
  const __m256 alpha = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1));
  int below = 0xff;
  for (int p = 0; p < pairs; ++p) {
    const int x = x0 + 2 * p;
    const __m256 v = storage == Storage::half4_texels
                         ? _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8 * static_cast<size_t>(x))))
                         : _mm256_loadu_ps(reinterpret_cast<const float*>(row + 16 * static_cast<size_t>(x)));
    const __m256 within = _mm256_and_ps(_mm256_cmp_ps(v, high, _CMP_LE_OQ), _mm256_cmp_ps(v, low, _CMP_GE_OQ));
    below &= _mm256_movemask_ps(_mm256_or_ps(within, alpha));
  }
  return below == 0xff;
}

// The source texels [first, last] that the bilinear samples at the centres of working pixels
// i0 .. i1 - 1 (of n, from a source of size m) read, with a texel's margin for the rounding.
__forceinline__ void footprint(int i0, int i1, int n, int m, int& first, int& last) {
  const float scale = static_cast<float>(m) / static_cast<float>(n);
  first = static_cast<int>(floorf((static_cast<float>(i0) + 0.5f) * scale - 0.5f)) - 1;
  last = static_cast<int>(floorf((static_cast<float>(i1) - 0.5f) * scale - 0.5f)) + 2;
}
#endif

// A value as the half-float working textures store it.
__device__ __forceinline__ float4 as_stored(float4 v) { return from_half(to_half(v)); }

}  // namespace halation

// The source at the working size, in linear light.
KORVANTA_KERNEL_ROWS(kernel_halation_base, Texture2D source, Texture2D base) {
  KORVANTA_PER_PIXEL(base);
  write(base, x, y, decode(fetch(source, base, x, y)));
}

#if !defined(__CUDACC__)
// Eight pixels' decodes in one vector pow per channel; their bilinear samples in vectors too
// where the footprints lie inside the source.
KORVANTA_ROWS(kernel_halation_base, Texture2D source, Texture2D base) {
  const bool sampled = source.width != base.width || source.height != base.height;
  const int w = static_cast<int>(base.width);
  const int h = static_cast<int>(base.height);
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    lanes::Channels linear;
    if (!sampled || !lanes::centre_samples(source, x0, run.y, w, h, linear)) {
      float4 c[8];
      for (int i = 0; i < 8; ++i) {
        c[i] = fetch(source, base, min(x0 + i, run.x_end - 1), run.y);
      }
      linear = lanes::split(c);
    }
    for (int k = 0; k < 3; ++k) {
      linear.c[k] = lanes::decode(linear.c[k]);
    }
    const lanes::Pixels pixels(linear);
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    for (int i = 0; i < n; ++i) {
      write(base, x0 + i, run.y, pixels[i]);
    }
  }
}
#endif

// The working image mixed towards the darkest of each pixel's 3 x 3 neighbourhood by `amount`:
// the darkest of each column's three texels first, then of the pixel and its three columns. A
// minimum picks one of its operands (a NaN one is passed over), so the order only decides which
// of two zeros of either sign is taken.
KORVANTA_KERNEL_ROWS(kernel_halation_smooth, Texture2D base, Texture2D smoothed, float amount) {
  KORVANTA_PER_PIXEL(smoothed);
  const float4 c = read(base, x, y);
  // The neighbourhood's columns and rows, mirrored at the edges once rather than per texel.
  const int w = static_cast<int>(base.width);
  const int h = static_cast<int>(base.height);
  const int columns[3] = {mirror_index(x - 1, w), x, mirror_index(x + 1, w)};
  const int rows[3] = {mirror_index(y - 1, h), y, mirror_index(y + 1, h)};
  float4 dark = c;
  for (int i = 0; i < 3; ++i) {
    const int column = columns[i];
    dark = min4(dark, min4(min4(read(base, column, rows[0]), read(base, column, rows[1])), read(base, column, rows[2])));
  }
  write(smoothed, x, y, amount == 0.0f ? c : lerp(c, dark, amount));
}

#if !defined(__CUDACC__)
// The body's minima in its order, each column's once per chunk of the row.
KORVANTA_ROWS(kernel_halation_smooth, Texture2D base, Texture2D smoothed, float amount) {
  constexpr int chunk = 64;
  const int w = static_cast<int>(base.width);
  const int h = static_cast<int>(base.height);
  const int rows[3] = {mirror_index(run.y - 1, h), run.y, mirror_index(run.y + 1, h)};
  float4 centres[chunk + 2];
  float4 columns[chunk + 2];
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += chunk) {
    const int n = run.x_end - x0 < chunk ? run.x_end - x0 : chunk;
    for (int k = 0; k < n + 2; ++k) {
      const int column = mirror_index(x0 - 1 + k, w);
      centres[k] = read(base, column, rows[1]);
      columns[k] = min4(min4(read(base, column, rows[0]), centres[k]), read(base, column, rows[2]));
    }
    for (int k = 0; k < n; ++k) {
      const float4 c = centres[k + 1];
      const float4 dark = min4(min4(min4(c, columns[k]), columns[k + 1]), columns[k + 2]);
      write(smoothed, x0 + k, run.y, amount == 0.0f ? c : lerp(c, dark, amount));
    }
  }
}
#endif

// The highlight matte of the full-resolution source at the mask's size: the largest matte of the
// source texels under each mask pixel, so that small highlights survive the reduction. Grey,
// alpha 1.
KORVANTA_KERNEL(kernel_halation_mask, Texture2D source, Texture2D mask, float low, float high) {
  using namespace halation;
  (void)low;
  KORVANTA_PER_PIXEL(mask);
  const float onset = decode(high);
  const float sx = static_cast<float>(source.width) / static_cast<float>(mask.width);
  const float sy = static_cast<float>(source.height) / static_cast<float>(mask.height);
  const bool reduced = sx > 1.0f || sy > 1.0f;
  const int i0 = reduced ? static_cast<int>(floorf(x * sx)) : 0;
  const int j0 = reduced ? static_cast<int>(floorf(y * sy)) : 0;
  const int i1 = reduced ? max(i0 + 1, static_cast<int>(ceilf((x + 1) * sx))) : 0;
  const int j1 = reduced ? max(j0 + 1, static_cast<int>(ceilf((y + 1) * sy))) : 0;
  float top = reduced ? 0.0f : brightest(fetch(source, mask, x, y));
  for (int j = j0; j < j1; ++j) {
    for (int i = i0; i < i1; ++i) {
      top = max(top, brightest(texel(source, i, j)));
    }
  }
  const float m = highlight_matte(decode(top), onset);
  write(mask, x, y, make_float4(m, m, m, 1.0f));
}

// The light to spread, from the smoothed working image (linear light), laid out in the regions of the spread
// texture; black elsewhere, alpha 1.
KORVANTA_KERNEL(kernel_halation_contrast, Texture2D base, Texture2D spread, float low, float high) {
  using namespace halation;
  KORVANTA_PER_PIXEL(spread);
  const int bw = static_cast<int>(base.width);
  const int bh = static_cast<int>(base.height);
  const Layout l = halation_layout::of(bw, bh);
  const RegionTexel r = region_texel(l, x, y, bw, bh);
  const float onset = decode(high);
  const float knee = limiter_knee(low);
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  for (int yy = r.y0; yy < r.y1; ++yy) {
    for (int xx = r.x0; xx < r.x1; ++xx) {
      sum = add_spread(sum, read(base, xx, yy), onset, knee);
    }
  }
  write(spread, x, y, spread_texel(r, sum, l.step > 1));
}

// What kernel_halation_base, kernel_halation_smooth (at `amount`, when not 0) and the sums of
// kernel_halation_contrast give, read from the source once: each region texel's sum of the light
// its working pixels spread (the contrast pass's `sum`), into `sums`, a plane of width x height
// float4 values (the regions' size, of a working_width x working_height working image). The
// working pixels take the values the half-float working textures would hold. Smoothing only
// darkens (for amount >= 0), so a block whose source channels all lie below the onset, with a
// margin for the rounding, spreads nothing and costs one read per pixel; the others are computed
// in full from their decoded 3 x 3 neighbourhoods.
KORVANTA_KERNEL_ROWS(kernel_halation_sums, Texture2D source, float4* sums, int width, int height, int working_width,
                int working_height, float amount, float low, float high) {
  using namespace halation;
  KORVANTA_PER_ELEMENT(width, height);
  const int w = working_width;
  const int h = working_height;
  const Layout l = halation_layout::of(w, h);
  const int x0 = x * l.step;
  const int y0 = y * l.step;
  const int x1 = min(x0 + l.step, w);
  const int y1 = min(y0 + l.step, h);
  const float onset = decode(high);
  const float knee = limiter_knee(low);
  const float dark = dark_below(onset, amount);
  bool lit = false;
  for (int yy = y0; yy < y1; ++yy) {
    for (int xx = x0; xx < x1; ++xx) {
      const float4 s = working_texel(source, xx, yy, w, h);
      lit = lit || !(s.x <= dark && s.y <= dark && s.z <= dark);
    }
  }
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  if (lit) {
    // The block's working pixels and their neighbours, mirrored at the edges.
    constexpr int span = halation_layout::pack + 2;
    float4 b[span][span];
    for (int r = 0; r < y1 - y0 + 2; ++r) {
      const int row = mirror_index(y0 - 1 + r, h);
      for (int k = 0; k < x1 - x0 + 2; ++k) {
        b[r][k] = as_stored(decode(working_texel(source, mirror_index(x0 - 1 + k, w), row, w, h)));
      }
    }
    for (int yy = y0; yy < y1; ++yy) {
      const int r = yy - y0 + 1;
      for (int xx = x0; xx < x1; ++xx) {
        const int k = xx - x0 + 1;
        const float4 c = b[r][k];
        float4 low_light = c;
        for (int i = k - 1; i <= k + 1; ++i) {
          low_light = min4(low_light, min4(min4(b[r - 1][i], b[r][i]), b[r + 1][i]));
        }
        sum = add_spread(sum, amount == 0.0f ? c : as_stored(lerp(c, low_light, amount)), onset, knee);
      }
    }
  }
  sums[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = sum;
}

#if !defined(__CUDACC__)
// The test of the blocks' source texels (those under their samples where the source is larger)
// two pixels per vector where the source holds half or float texels; the body for blocks with
// light near the onset, at the edges and otherwise.
KORVANTA_ROWS(kernel_halation_sums, Texture2D source, float4* sums, int width, int height, int working_width,
              int working_height, float amount, float low, float high) {
  using namespace halation;
#if defined(__F16C__) && defined(__AVX__)
  const int w = working_width;
  const int h = working_height;
  const int sw = static_cast<int>(source.width);
  const int sh = static_cast<int>(source.height);
  const Layout l = halation_layout::of(w, h);
  const Storage storage = storage_of(source);
  const bool direct = l.step == 8 && !strict_of(source) &&
                      (storage == Storage::half4_texels || storage == Storage::float4_texels) &&
                      source.width <= source.extent[0] && source.height <= source.extent[1];
  const bool same = sw == w && sh == h;
  // A bilinear sample of texels at or below dark (1 - 2^-20) lies at or below dark: its two
  // lerps' roundings add a few ulps at most.
  const float dark = dark_below(decode(high), amount);
  const float limit = same ? dark : dark * (1.0f - 1.0f / 1048576.0f);
  const int y0 = run.y * l.step;
  const int y1 = min(y0 + l.step, h);
  int r0 = y0, r1 = y1 - 1;
  if (!same) {
    footprint(y0, y1, h, sh, r0, r1);
  }
#endif
  for (int x = run.x_begin; x < run.x_end; ++x) {
    bool lit = true;
#if defined(__F16C__) && defined(__AVX__)
    const int x0 = x * l.step;
    int c0 = x0, c1 = x0 + 7;
    if (!same) {
      footprint(x0, x0 + 8, w, sw, c0, c1);
    }
    const int pairs = (c1 - c0 + 2) / 2;
    lit = !direct || x0 + 8 > w || c0 < 0 || c0 + 2 * pairs > sw || r0 < 0 || r1 >= sh;
    for (int yy = r0; yy <= r1 && !lit; ++yy) {
      lit = !dark_texels(source.data + static_cast<size_t>(yy) * source.row_pitch, storage, c0, pairs, limit);
    }
#endif
    if (lit) {
      body(Thread{x, run.y, run.z, nullptr}, source, sums, width, height, working_width, working_height, amount, low,
           high);
    } else {
      sums[static_cast<size_t>(run.y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    }
  }
}
#endif

// The light to spread laid out in the regions of the spread texture from the region sums of
// kernel_halation_sums, as kernel_halation_contrast lays it out; black elsewhere, alpha 1.
KORVANTA_KERNEL(kernel_halation_spread, const float4* sums, Texture2D spread, int working_width, int working_height) {
  using namespace halation;
  KORVANTA_PER_PIXEL(spread);
  const Layout l = halation_layout::of(working_width, working_height);
  const RegionTexel r = region_texel(l, x, y, working_width, working_height);
  const float4 sum = r.in_a || r.in_b ? sums[static_cast<size_t>(r.j) * static_cast<size_t>(l.width) + static_cast<size_t>(r.i)]
                                      : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  write(spread, x, y, spread_texel(r, sum, l.step > 1));
}

// The spread light filtered along rows into `rows`, a plane of width x height float4 values (as
// wide as the destination, as high as `spread`), each row of `spread` by the cubic B-spline at the
// centres of the plane's columns, mirrored at the texture's edges. A plane rather than a float
// texture, so that the launches that read the half-float working textures keep one storage for
// all their textures. `base` is the working image whose layout the spread texture follows. Alpha 0.
KORVANTA_KERNEL_ROWS(kernel_halation_rows, Texture2D spread, float4* rows, Texture2D base, int width, int height) {
  using namespace halation;
  KORVANTA_PER_ELEMENT(width, height);
  const Layout l = halation_layout::of(static_cast<int>(base.width), static_cast<int>(base.height));
  const unsigned long long columns = static_cast<unsigned long long>(width);
  const float px = centre(x, columns) * static_cast<float>(base.width) / static_cast<float>(l.step) - 0.5f;
  const float fx = floorf(px);
  float wx[4];
  bspline_weights(px - fx, wx);
  rows[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
      filtered_row(TextureRow<Texture2D>{spread, y}, l, y, static_cast<int>(fx) - 1, wx);
}

#if !defined(__CUDACC__)
namespace halation {

// Texels of a row copied into `line`, mirrored as texel() mirrors them.
struct LineRow {
  const float4* line;
  int n;
  float4 operator()(int k) const { return line[mirror_index(k, n)]; }
};

}  // namespace halation

// The positions and weights of eight columns at once; the spread row's texels converted once
// (where it is not too wide), then each column's sums as the body takes them.
KORVANTA_ROWS(kernel_halation_rows, Texture2D spread, float4* rows, Texture2D base, int width, int height) {
  using namespace halation;
  using lanes::f32x8;
  using lanes::i32x8;
  (void)height;
  constexpr int line_texels = 2048;
  const Layout l = halation_layout::of(static_cast<int>(base.width), static_cast<int>(base.height));
  const int sw = static_cast<int>(spread.width);
  const bool lined = sw > 0 && sw <= line_texels && run.y >= l.ay - 2 && run.y <= l.ay + l.height + 1;
  float4 line[line_texels];
  for (int k = 0; lined && k < sw; ++k) {
    line[k] = texel(spread, k, run.y);
  }
  const float columns = static_cast<float>(static_cast<unsigned long long>(width));
  const float scale = static_cast<float>(base.width);
  const float step = static_cast<float>(l.step);
  float4* row = rows + static_cast<size_t>(run.y) * static_cast<size_t>(width);
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    f32x8 c;
    for (int k = 0; k < 8; ++k) {
      c[k] = static_cast<float>(x0 + k) + 0.5f;
    }
    const f32x8 px = c / columns * scale / step - 0.5f;
    // floorf by truncation, one less where it rounded up: the positions are far within int range.
    i32x8 n = __builtin_convertvector(px, i32x8);
    n += __builtin_convertvector(n, f32x8) > px;
    const f32x8 t = px - __builtin_convertvector(n, f32x8);
    const f32x8 t2 = t * t;
    const f32x8 t3 = t2 * t;
    const f32x8 s = 1.0f - t;
    const f32x8 w[4] = {s * s * s / 6.0f, (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f,
                        (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f, t3 / 6.0f};
    const int count = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    for (int k = 0; k < count; ++k) {
      const float wx[4] = {w[0][k], w[1][k], w[2][k], w[3][k]};
      row[x0 + k] = lined ? filtered_row(LineRow{line, sw}, l, run.y, n[k] - 1, wx)
                          : filtered_row(TextureRow<Texture2D>{spread, run.y}, l, run.y, n[k] - 1, wx);
    }
  }
}
#endif

// Adds the spread light (`spread`: the row-filtered light of kernel_halation_rows, a plane of
// spread_width x spread_height float4 values, as wide as the destination) to the source, limited
// by the film-gate mask; with `mask_view` writes the blurred highlight matte in grey instead. `strength` is 1 / (power - min(power) + 1) and `power` sets the
// second blur's widening.
KORVANTA_KERNEL_ROWS(kernel_halation_layer, Texture2D source, Texture2D destination, Texture2D base,
                     const float4* spread, Texture2D mask, bool mask_view, float opacity, float threshold, float low,
                     float high, float global_diffusion, float strength, float blue_compensation, float power,
                     Texture2D gate, int spread_width, int spread_height) {
  using namespace halation;
  (void)threshold;
  (void)low;
  (void)high;
  (void)global_diffusion;
  KORVANTA_PER_PIXEL(destination);
  const float u = centre(x, destination.width);
  const float v = centre(y, destination.height);
  const float4 src = fetch(source, destination, x, y);
  const float m = mask_view ? clamp01(sample(mask, u, v).x) : 0.0f;
  const float k = opacity * gate_weight(gate, u, v);

  // The spread light at this position, smoothly: the cubic B-spline over the 4 rows of the
  // row-filtered light around it, so that the glow bends without the kinks a bilinear sample
  // leaves at every texel.
  const SpreadRows rows = spread_rows(base, v);
  // The plane's rows and column as a texture's mirrored addressing gives them.
  const float4* column = spread + mirror_index(x, spread_width);
  float4 a = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  for (int j = 0; j < 4; ++j) {
    const size_t row = static_cast<size_t>(mirror_index(rows.first + j, spread_height));
    const float4 t = column[row * static_cast<size_t>(spread_width)];
    const float w = rows.weight[j];
    a = make_float4(a.x + w * t.x, a.y + w * t.y, a.z + w * t.z, a.w + w * t.w);
  }
  const float red = max(a.x, 0.0f);
  const float neutral = max(a.y, 0.0f);
  const float blue = max(a.z, 0.0f);
  const float green = max(a.w, 0.0f);

  const float gain = layer_gain(k, strength, power);
  const float warm_blue = warm_blue_of(blue_compensation);
  const float3 glow = glow_rolloff(gain * red, gain * (neutral_green * neutral + own_green * green),
                                   gain * (warm_blue * neutral + own_blue * blue));
  write(destination, x, y, mask_view ? make_float4(m, m, m, src.w) : add_light(src, glow.x, glow.y, glow.z));
}

#if !defined(__CUDACC__)
namespace halation {

// Pixels x_begin .. x_end - 1 of row y of the layer pass's plain case, eight at once: the body's
// arithmetic lane by lane, with what is uniform along the row taken once.
template <class S, class D, class B>
__forceinline__ void layer_row(const S& source, const D& destination, const B& base, const float4* spread,
                               int spread_width, int spread_height, float gain, float warm_blue, int y, int x_begin,
                               int x_end) {
  using lanes::f32x8;
  const SpreadRows spread_at = spread_rows(base, centre(y, destination.height));
  const float4* rows[4];
  for (int j = 0; j < 4; ++j) {
    rows[j] = spread + static_cast<size_t>(mirror_index(spread_at.first + j, spread_height)) *
                           static_cast<size_t>(spread_width);
  }
  const f32x8 zero = {};
  for (int x0 = x_begin; x0 < x_end; x0 += 8) {
    const int last = x_end - 1;
    float4 src[8];
    float4 t[8];
    f32x8 a[4] = {zero, zero, zero, zero};
    for (int i = 0; i < 8; ++i) {
      src[i] = read(source, min(x0 + i, last), y);
    }
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 8; ++i) {
        t[i] = rows[j][min(x0 + i, last)];
      }
      const lanes::Channels row = lanes::split(t);
      for (int c = 0; c < 4; ++c) {
        a[c] = a[c] + spread_at.weight[j] * row.c[c];
      }
    }
    const f32x8 red = lanes::max(a[0], zero);
    const f32x8 neutral = lanes::max(a[1], zero);
    const f32x8 blue = lanes::max(a[2], zero);
    const f32x8 green = lanes::max(a[3], zero);
    f32x8 glow[3] = {gain * red, gain * (neutral_green * neutral + own_green * green),
                     gain * (warm_blue * neutral + own_blue * blue)};
    // No log1p where all the lanes' light is 0 (or NaN): their glow is 0.
    auto light = (glow[0] > 0.0f) | (glow[1] > 0.0f) | (glow[2] > 0.0f);
    bool some = false;
    for (int i = 0; i < 8; ++i) {
      some = some || light[i] != 0;
    }
    for (f32x8& g : glow) {
      if (some) {
        g = glow_knee * lanes::log1p(lanes::max(g, zero) / glow_knee);
      } else {
        g = zero;
      }
    }
    const auto lit = (glow[0] != 0.0f) | (glow[1] != 0.0f) | (glow[2] != 0.0f);
    lanes::Channels out = lanes::split(src);
    bool any = false;
    for (int i = 0; i < 8; ++i) {
      any = any || lit[i] != 0;
    }
    if (any) {  // else every pixel keeps the source, as add_light keeps an unlit one
      for (int c = 0; c < 3; ++c) {
        const f32x8 added = lanes::encode(lanes::decode(out.c[c]) + glow[c]);
        out.c[c] = lit ? added : out.c[c];
      }
    }
    const lanes::Pixels pixels(out);
    const int n = x_end - x0 < 8 ? x_end - x0 : 8;
    for (int i = 0; i < n; ++i) {
      write(destination, x0 + i, y, pixels[i]);
    }
  }
}

}  // namespace halation
#endif

#if !defined(__CUDACC__)
// layer_row where the frame is the destination's size, no gate and no matte view.
KORVANTA_ROWS(kernel_halation_layer, Texture2D source, Texture2D destination, Texture2D base, const float4* spread,
              Texture2D mask, bool mask_view, float opacity, float threshold, float low, float high,
              float global_diffusion, float strength, float blue_compensation, float power, Texture2D gate,
              int spread_width, int spread_height) {
  using namespace halation;
  const int y = run.y;
  const bool plain = !mask_view && is_placeholder(gate) && source.width == destination.width &&
                     source.height == destination.height && static_cast<unsigned>(spread_width) >= destination.width;
  if (!plain) {
    for (int x = run.x_begin; x < run.x_end; ++x) {
      body(Thread{x, y, run.z, nullptr}, source, destination, base, spread, mask, mask_view, opacity, threshold, low,
           high, global_diffusion, strength, blue_compensation, power, gate, spread_width, spread_height);
    }
    return;
  }
  const float gain = layer_gain(opacity * 1.0f, strength, power);  // the gate's weight without a gate: 1
  const float warm_blue = warm_blue_of(blue_compensation);
  // The source and destination typed once where they share a storage (a launch that mixes
  // storages hands them over untyped).
  const Storage storage = storage_of(source);
  const bool shared = storage == storage_of(destination);
  if (shared && storage == Storage::float4_texels) {
    layer_row(typed_as<Storage::float4_texels>(source), typed_as<Storage::float4_texels>(destination), base, spread,
              spread_width, spread_height, gain, warm_blue, y, run.x_begin, run.x_end);
  } else if (shared && storage == Storage::half4_texels) {
    layer_row(typed_as<Storage::half4_texels>(source), typed_as<Storage::half4_texels>(destination), base, spread,
              spread_width, spread_height, gain, warm_blue, y, run.x_begin, run.x_end);
  } else {
    layer_row(source, destination, base, spread, spread_width, spread_height, gain, warm_blue, y, run.x_begin,
              run.x_end);
  }
}
#endif
