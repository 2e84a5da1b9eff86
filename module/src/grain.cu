// Film grain: the silver and dye clouds of an emulsion, which make the transmitted light of a
// flat patch fluctuate from point to point around its mean.
//
// The grain field is value noise: a random value at every point of a square lattice, blended
// between the four lattice points around a position with smoothstep weights, and scaled to unit
// standard deviation. One hash per lattice point gives four values (one per byte): a shared one,
// which is the grain of all three layers alike, and one for each colour layer. The colour amount
// mixes the layers' own values into the shared one (0: one grain for all channels, 1: each
// channel its own), keeping the variance. With clusters on, a second lattice, coarser by a factor
// of about two and turned against the first, adds clumps of grains; the uniformity divides its
// weight, so a uniform emulsion has few clumps. The lattice is turned by the rotation, so that no
// row or column of the frame lines up with it. The random phase picks the lattice values, so a new
// phase draws a new field; the same phase always draws the same field.
//
// Film grain draws the field once per frame into the grain texture, which covers the film canvas
// at its resolution (one lattice cell is a few canvas texels), and the resampler lays it on the
// image: each pixel takes the mean of the grain texels under its footprint (the grain texture's
// size divided by the image's, divided by the size factor, which enlarges the grain about the
// centre). A pixel therefore averages the grain that the film holds under it at every render
// scale, and the grain keeps its size relative to the frame and its strength after reduction to
// one size. Below one texel per pixel the footprint is one texel wide: bilinear interpolation.
// Scan grain computes the field at the pixel itself, with cells sized from the frame's height.
//
// The grain modulates the transmitted light: linear light is multiplied by 1 + e, with e the
// grain times its strength, so a flat patch keeps its mean in linear light and shadows get the
// small absolute fluctuations a negative gives them. In the working encoding (a 2.2 power) this
// is the encoded value times (1 + e)^(1 / 2.2), computed here by its series, so no channel is
// decoded. The strength is the amount times the tone response at the pixel: shadows, midtones and
// highlights weighted by (1 - t)^2, 2 t (1 - t) and t^2 of the pixel's encoded luma t, times the
// film-gate mask; it grows more slowly towards full amount, which keeps the encoded mean of a flat
// patch within 1 % of its value there too. The host's response curves give 0.2 at a level of 0 and 1 at full level; the
// kernels take what lies above 0.2, scaled to 0..1, so an amount or a tone at 0 adds no grain.
// Zero strength multiplies by exactly 1: the pixel is written as it was read.
//
// The 8-bit variants store the grain texture as 8-bit texels, the grain offset by one half and
// scaled into [0, 1], and read it back the same way.

#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace {

// Film grain: lattice cell in canvas texels at size factor 1.
constexpr float film_cell = 4.5f;
// Scan grain: lattice cell per unit of the host's grain size (2.4 at 1080 rows).
constexpr float scan_cell = 0.45f;
// Coarse lattice of the clusters, relative to the fine one, and its turn against it.
constexpr float cluster_cell = 2.13f;
constexpr float cluster_turn = 0.7f;
// Linear-light modulation per unit of grain and of amount, and how much more slowly it grows at
// high amounts, where the encoded mean of a flat patch would otherwise drift by more than 1 %.
constexpr float film_gain = 0.95f;
constexpr float scan_gain = 0.55f;
constexpr float amount_rolloff = 1.3f;
// The modulation never darkens a pixel by more than half nor brightens it by more than half.
constexpr float max_modulation = 0.5f;
// Unit standard deviation of value noise with smoothstep weights (its standard deviation is 26/35).
constexpr float noise_norm = 35.0f / 26.0f;
// A hash byte's step as a lattice value: bytes uniform on 0..255 give unit variance.
constexpr float byte_unit = 1.7320508f / 127.5f;
// Grain range stored in an 8-bit texel: -range .. range.
constexpr float range_8bit = 3.0f;
// The host's response curves at level 0 and at full level; scan grain's amount is half the curve.
constexpr float response_floor = 0.2f;
constexpr float scan_amount_floor = 0.1f;
constexpr float scan_amount_top = 0.5f;

__device__ __forceinline__ unsigned int lattice_hash(int i, int j, unsigned int seed) {
  unsigned int h = (static_cast<unsigned int>(i) * 0x8da6b343u) ^ (static_cast<unsigned int>(j) * 0xd8163841u) ^ seed;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

// The four bytes of one hash as floats, 0 to 255: shared, red, green, blue.
__device__ __forceinline__ float4 lattice_bytes(unsigned int h) {
  return make_float4(static_cast<float>(h & 255u), static_cast<float>((h >> 8) & 255u),
                     static_cast<float>((h >> 16) & 255u), static_cast<float>(h >> 24));
}

__device__ __forceinline__ float4 mix4(float4 a, float4 b, float t) {
  return make_float4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

// The lattice bytes around (u, v) blended with smoothstep weights, still 0 to 255: the bytes are
// centred and scaled once, after the blend, which is the same affine map.
__device__ __forceinline__ float smooth_fraction(float t) { return t * t * (3.0f - 2.0f * t); }

#if defined(__CUDACC__)
__device__ __forceinline__ float4 value_noise(float u, float v, unsigned int seed) {
  const float fu = floorf(u);
  const float fv = floorf(v);
  const int i = static_cast<int>(fu);
  const int j = static_cast<int>(fv);
  const float a = smooth_fraction(u - fu);
  const float b = smooth_fraction(v - fv);
  const float4 top = mix4(lattice_bytes(lattice_hash(i, j, seed)), lattice_bytes(lattice_hash(i + 1, j, seed)), a);
  const float4 bottom =
      mix4(lattice_bytes(lattice_hash(i, j + 1, seed)), lattice_bytes(lattice_hash(i + 1, j + 1, seed)), a);
  return mix4(top, bottom, b);
}
#else
using f32x8 = float __attribute__((vector_size(32)));
using u32x8 = unsigned int __attribute__((vector_size(32)));
using i32x8 = int __attribute__((vector_size(32)));

// value_noise at (u, v) with `seed` into `first` and at (u2, v2) with `seed2` into `second`: the
// eight corners hashed at once, the four channels of both blended at once, with the same operations
// per lane as lattice_hash, lattice_bytes and mix4.
__device__ __forceinline__ void value_noise_pair(float u, float v, unsigned int seed, float u2, float v2,
                                                 unsigned int seed2, ::korvanta::cuda_host::device::f32x4& first,
                                                 ::korvanta::cuda_host::device::f32x4& second) {
  const float fu = floorf(u), fv = floorf(v), fu2 = floorf(u2), fv2 = floorf(v2);
  const unsigned int i = static_cast<unsigned int>(static_cast<int>(fu));
  const unsigned int j = static_cast<unsigned int>(static_cast<int>(fv));
  const unsigned int i2 = static_cast<unsigned int>(static_cast<int>(fu2));
  const unsigned int j2 = static_cast<unsigned int>(static_cast<int>(fv2));
  const float a = smooth_fraction(u - fu), b = smooth_fraction(v - fv);
  const float a2 = smooth_fraction(u2 - fu2), b2 = smooth_fraction(v2 - fv2);
  const u32x8 ci = u32x8{i, i + 1u, i, i + 1u, i2, i2 + 1u, i2, i2 + 1u};
  const u32x8 cj = u32x8{j, j, j + 1u, j + 1u, j2, j2, j2 + 1u, j2 + 1u};
  u32x8 h = (ci * 0x8da6b343u) ^ (cj * 0xd8163841u) ^ u32x8{seed, seed, seed, seed, seed2, seed2, seed2, seed2};
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  // Channel c of the corners, then transposed (within each half) to the channels of each corner.
  const u32x8 byte = u32x8{} + 255u;
  const f32x8 s0 = __builtin_convertvector(reinterpret_cast<i32x8>(h & byte), f32x8);
  const f32x8 s1 = __builtin_convertvector(reinterpret_cast<i32x8>((h >> 8) & byte), f32x8);
  const f32x8 s2 = __builtin_convertvector(reinterpret_cast<i32x8>((h >> 16) & byte), f32x8);
  const f32x8 s3 = __builtin_convertvector(reinterpret_cast<i32x8>(h >> 24), f32x8);
  const f32x8 t0 = __builtin_shufflevector(s0, s1, 0, 8, 1, 9, 4, 12, 5, 13);
  const f32x8 t1 = __builtin_shufflevector(s2, s3, 0, 8, 1, 9, 4, 12, 5, 13);
  const f32x8 t2 = __builtin_shufflevector(s0, s1, 2, 10, 3, 11, 6, 14, 7, 15);
  const f32x8 t3 = __builtin_shufflevector(s2, s3, 2, 10, 3, 11, 6, 14, 7, 15);
  const f32x8 c00 = __builtin_shufflevector(t0, t1, 0, 1, 8, 9, 4, 5, 12, 13);
  const f32x8 c10 = __builtin_shufflevector(t0, t1, 2, 3, 10, 11, 6, 7, 14, 15);
  const f32x8 c01 = __builtin_shufflevector(t2, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  const f32x8 c11 = __builtin_shufflevector(t2, t3, 2, 3, 10, 11, 6, 7, 14, 15);
  const f32x8 wa = f32x8{a, a, a, a, a2, a2, a2, a2};
  const f32x8 wb = f32x8{b, b, b, b, b2, b2, b2, b2};
  const f32x8 top = c00 + (c10 - c00) * wa;
  const f32x8 bottom = c01 + (c11 - c01) * wa;
  const f32x8 n = top + (bottom - top) * wb;
  first = __builtin_shufflevector(n, n, 0, 1, 2, 3);
  second = __builtin_shufflevector(n, n, 4, 5, 6, 7);
}
#endif

__device__ __forceinline__ unsigned int phase_seed(float phase) {
  return static_cast<unsigned int>(phase * 16777216.0f) * 0x9e3779b9u + 0x632be5abu;
}

// What the grain field takes once for all points: the seed, the two lattices' turns and scales,
// the factors of the fine and the cluster lattice's bytes, and the colour mix.
struct FieldFrame {
  unsigned int seed;
  float c, s, cc, cs;
  float f, fc, offset;
  float m, l;
};

__device__ __forceinline__ FieldFrame field_frame(float cell, int cluster_flag, float cluster_size, int color_flag,
                                                  float color, float rotation, float phase) {
  FieldFrame q;
  q.seed = phase_seed(phase);
  const float inv = 1.0f / max(cell, 0.25f);
  q.c = cosf(rotation) * inv;
  q.s = sinf(rotation) * inv;
  q.cc = cosf(rotation + cluster_turn) * inv / cluster_cell;
  q.cs = sinf(rotation + cluster_turn) * inv / cluster_cell;
  const float w = cluster_flag != 0 ? 1.0f / max(cluster_size, 0.05f) : 0.0f;
  // A byte b stands for the lattice value (b - 127.5) * byte_unit, of unit variance.
  q.f = byte_unit * noise_norm * rsqrtf(1.0f + w * w);
  q.fc = w * q.f;
  q.offset = -127.5f * (q.f + q.fc);
  const float k = color_flag != 0 ? clamp01(color) : 0.0f;
  q.m = (1.0f - k) * rsqrtf((1.0f - k) * (1.0f - k) + k * k);
  q.l = k * rsqrtf((1.0f - k) * (1.0f - k) + k * k);
  return q;
}

// The grain at (px, py) of frame `q`: red, green, blue, and the shared grain in alpha.
__device__ __forceinline__ float4 grain_at(float px, float py, const FieldFrame& q) {
#if defined(__CUDACC__)
  float4 n = value_noise(q.c * px - q.s * py, q.s * px + q.c * py, q.seed);
  const float4 coarse = value_noise(q.cc * px - q.cs * py, q.cs * px + q.cc * py, q.seed ^ 0x5bd1e995u);
  n = make_float4(n.x * q.f + coarse.x * q.fc + q.offset, n.y * q.f + coarse.y * q.fc + q.offset,
                  n.z * q.f + coarse.z * q.fc + q.offset, n.w * q.f + coarse.w * q.fc + q.offset);
#else
  using ::korvanta::cuda_host::device::f32x4;
  f32x4 fine, clusters;
  value_noise_pair(q.c * px - q.s * py, q.s * px + q.c * py, q.seed, q.cc * px - q.cs * py, q.cs * px + q.cc * py,
                   q.seed ^ 0x5bd1e995u, fine, clusters);
  const f32x4 mixed = fine * q.f + clusters * q.fc + q.offset;
  const float4 n = make_float4(mixed[0], mixed[1], mixed[2], mixed[3]);
#endif
  return make_float4(q.m * n.x + q.l * n.y, q.m * n.x + q.l * n.z, q.m * n.x + q.l * n.w, n.x);
}

// The grain at (px, py), in units of `cell`.
__device__ __forceinline__ float4 grain_field(float px, float py, float cell, int cluster_flag, float cluster_size,
                                              int color_flag, float color, float rotation, float phase) {
  return grain_at(px, py, field_frame(cell, cluster_flag, cluster_size, color_flag, color, rotation, phase));
}

#if !defined(__CUDACC__)
// value_noise_pair's lattice bytes and blend for eight points at once, one point per lane: the
// channels of the blend at (u, v) with `seed`, 0 to 255, by the same operations per lane.
__forceinline__ void value_noise_lanes(lanes::f32x8 u, lanes::f32x8 v, unsigned int seed, lanes::f32x8 (&n)[4]) {
  using lanes::f32x8;
  using lanes::i32x8;
  // floorf of lanes inside the int range: truncation, one less where that rounded up.
  i32x8 i = __builtin_convertvector(u, i32x8);
  i32x8 j = __builtin_convertvector(v, i32x8);
  i += __builtin_convertvector(i, f32x8) > u;
  j += __builtin_convertvector(j, f32x8) > v;
  const f32x8 tu = u - __builtin_convertvector(i, f32x8);
  const f32x8 tv = v - __builtin_convertvector(j, f32x8);
  const f32x8 a = tu * tu * (3.0f - 2.0f * tu);
  const f32x8 b = tv * tv * (3.0f - 2.0f * tv);
  const u32x8 ui = reinterpret_cast<u32x8>(i);
  const u32x8 uj = reinterpret_cast<u32x8>(j);
  f32x8 corner[4][4];
  for (int k = 0; k < 4; ++k) {
    u32x8 h = ((ui + static_cast<unsigned int>(k & 1)) * 0x8da6b343u) ^
              ((uj + static_cast<unsigned int>(k >> 1)) * 0xd8163841u) ^ seed;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    for (int c = 0; c < 4; ++c) {
      corner[k][c] = __builtin_convertvector(reinterpret_cast<i32x8>((h >> (8 * c)) & 255u), f32x8);
    }
  }
  for (int c = 0; c < 4; ++c) {
    const f32x8 top = corner[0][c] + (corner[1][c] - corner[0][c]) * a;
    const f32x8 bottom = corner[2][c] + (corner[3][c] - corner[2][c]) * a;
    n[c] = top + (bottom - top) * b;
  }
}

// grain_at for the eight points (px, py) .. (px + 7, py): channel c of the result in g[c].
__forceinline__ void grain_lanes(lanes::f32x8 px, float py, const FieldFrame& q, lanes::f32x8 (&g)[4]) {
  using lanes::f32x8;
  f32x8 fine[4], clusters[4], n[4];
  value_noise_lanes(q.c * px - q.s * py, q.s * px + q.c * py, q.seed, fine);
  value_noise_lanes(q.cc * px - q.cs * py, q.cs * px + q.cc * py, q.seed ^ 0x5bd1e995u, clusters);
  for (int c = 0; c < 4; ++c) {
    n[c] = fine[c] * q.f + clusters[c] * q.fc + q.offset;
  }
  g[0] = q.m * n[0] + q.l * n[1];
  g[1] = q.m * n[0] + q.l * n[2];
  g[2] = q.m * n[0] + q.l * n[3];
  g[3] = n[0];
}

// The four channels of eight pixels, each channel's eight values in one vector.
__forceinline__ void channels_of(const float4 (&p)[8], lanes::f32x8 (&out)[4]) {
  const lanes::Channels c = lanes::split(p);
  for (int k = 0; k < 4; ++k) {
    out[k] = c.c[k];
  }
}

using PixelsOf = lanes::Pixels;
#endif

// A response curve's value above its floor, on 0..1 up to `top`.
__device__ __forceinline__ float level_above(float response, float floor_value = response_floor, float top = 1.0f) {
  return max(response - floor_value, 0.0f) / (top - floor_value);
}

// The modulation of an amount's level.
__device__ __forceinline__ float amount_strength(float level, float gain) {
  return gain * level / (1.0f + amount_rolloff * level);
}

// (1 + e)^(1 / 2.2) by its series, for |e| <= max_modulation; E is a float or (on the stand-in) a
// vector of floats, computed lane by lane with the same operations.
constexpr float series_c1 = 0.45454545f;
constexpr float series_c2 = series_c1 * (series_c1 - 1.0f) / 2.0f;
constexpr float series_c3 = series_c2 * (series_c1 - 2.0f) / 3.0f;
constexpr float series_c4 = series_c3 * (series_c1 - 3.0f) / 4.0f;
constexpr float series_c5 = series_c4 * (series_c1 - 4.0f) / 5.0f;
constexpr float series_c6 = series_c5 * (series_c1 - 5.0f) / 6.0f;
constexpr float series_c7 = series_c6 * (series_c1 - 6.0f) / 7.0f;

template <class E>
__device__ __forceinline__ E encoded_gain(E e) {
  return 1.0f +
         e * (series_c1 + e * (series_c2 + e * (series_c3 + e * (series_c4 + e * (series_c5 + e * (series_c6 + e * series_c7))))));
}

// The pixel with grain `g` laid on it at `strength` (amount, gate and gain), weighted by the tone
// responses at the pixel.
__device__ __forceinline__ float4 lay_grain(float4 c, float4 g, float strength, float shadows, float midtones,
                                            float highlights) {
  const float t = clamp01(0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z);
  const float s = 1.0f - t;
  const float tone = level_above(shadows) * s * s + level_above(midtones) * 2.0f * t * s +
                     level_above(highlights) * t * t;
  const float k = strength * tone;
#if defined(__CUDACC__)
  const float er = min(max(k * g.x, -max_modulation), max_modulation);
  const float eg = min(max(k * g.y, -max_modulation), max_modulation);
  const float eb = min(max(k * g.z, -max_modulation), max_modulation);
  return make_float4(c.x * encoded_gain(er), c.y * encoded_gain(eg), c.z * encoded_gain(eb), c.w);
#else
  // The three channels' series on the lanes of one vector (max and min as above: a NaN lane gives
  // the bound).
  using ::korvanta::cuda_host::device::f32x4;
  const f32x4 kg = k * f32x4{g.x, g.y, g.z, 0.0f};
  const f32x4 above = kg > -max_modulation ? kg : f32x4{} - max_modulation;
  const f32x4 e = above < max_modulation ? above : f32x4{} + max_modulation;
  const f32x4 gain = encoded_gain(e);
  return make_float4(c.x * gain[0], c.y * gain[1], c.z * gain[2], c.w);
#endif
}

// The mean of the grain texels under pixel (x, y) of `destination`, the grain enlarged by `size`
// about the centre; `decode_8bit` reads 8-bit grain texels.
template <class G, class D>
__device__ __forceinline__ float4 footprint_mean(const G& grain, const D& destination, int x, int y, float size,
                                                 bool decode_8bit) {
  const float gw = static_cast<float>(grain.width);
  const float gh = static_cast<float>(grain.height);
  const float z = max(size, 1.0e-3f);
  const float fx = gw / (static_cast<float>(destination.width) * z);
  const float fy = gh / (static_cast<float>(destination.height) * z);
  const float cx = (static_cast<float>(x) + 0.5f) * fx + 0.5f * gw * (1.0f - 1.0f / z);
  const float cy = (static_cast<float>(y) + 0.5f) * fy + 0.5f * gh * (1.0f - 1.0f / z);
  const float wx = max(fx, 1.0f);
  const float wy = max(fy, 1.0f);
  const float x0 = cx - 0.5f * wx;
  const float x1 = cx + 0.5f * wx;
  const float y0 = cy - 0.5f * wy;
  const float y1 = cy + 0.5f * wy;
  const int i0 = static_cast<int>(floorf(x0));
  const int i1 = static_cast<int>(ceilf(x1));
  const int j0 = static_cast<int>(floorf(y0));
  const int j1 = static_cast<int>(ceilf(y1));
#if defined(__CUDACC__)
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
#else
  // The stand-in sums the four channels on the lanes of one vector, with the same operations.
  using ::korvanta::cuda_host::device::f32x4;
  f32x4 sum{};
#endif
  for (int j = j0; j < j1; ++j) {
    const float wj = min(y1, static_cast<float>(j + 1)) - max(y0, static_cast<float>(j));
#if defined(__CUDACC__)
    float4 row = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
#else
    f32x4 row{};
#endif
    for (int i = i0; i < i1; ++i) {
      const float wi = min(x1, static_cast<float>(i + 1)) - max(x0, static_cast<float>(i));
      const float4 g = texel(grain, i, j);
#if defined(__CUDACC__)
      row.x += wi * g.x;
      row.y += wi * g.y;
      row.z += wi * g.z;
      row.w += wi * g.w;
#else
      row += wi * f32x4{g.x, g.y, g.z, g.w};
#endif
    }
#if defined(__CUDACC__)
    sum.x += wj * row.x;
    sum.y += wj * row.y;
    sum.z += wj * row.z;
    sum.w += wj * row.w;
#else
    sum += wj * row;
#endif
  }
#if !defined(__CUDACC__)
  const float4 total = make_float4(sum[0], sum[1], sum[2], sum[3]);
#else
  const float4 total = sum;
#endif
  const float norm = 1.0f / (wx * wy);
  const float offset = decode_8bit ? 0.5f : 0.0f;
  const float scale = decode_8bit ? 2.0f * range_8bit : 1.0f;
  return make_float4((total.x * norm - offset) * scale, (total.y * norm - offset) * scale,
                     (total.z * norm - offset) * scale, (total.w * norm - offset) * scale);
}

__device__ __forceinline__ float4 film_grain_texel(int x, int y, int cluster_flag, float cluster_size, float scale,
                                                   int color_flag, float color, float rotation, float phase) {
  return grain_field(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, film_cell * scale, cluster_flag,
                     cluster_size, color_flag, color, rotation, phase);
}

template <class S, class D, class G, class M>
__device__ __forceinline__ float4 resample_grain(const S& source, const D& destination, const G& grain, int x, int y,
                                                 float size, float amount, float shadows, float midtones,
                                                 float highlights, const M& gate, bool decode_8bit) {
  const float4 c = fetch(source, destination, x, y);
  const float4 g = footprint_mean(grain, destination, x, y, size, decode_8bit);
  const float mask = gate_weight(gate, centre(x, destination.width), centre(y, destination.height));
  return lay_grain(c, g, amount_strength(level_above(amount), film_gain) * mask, shadows, midtones, highlights);
}

// The 8-bit texel of grain g.
__device__ __forceinline__ float4 grain_8bit(float4 g) {
  const float s = 0.5f / range_8bit;
  return make_float4(0.5f + g.x * s, 0.5f + g.y * s, 0.5f + g.z * s, 0.5f + g.w * s);
}

}  // namespace

// The grain field, one texel of the film canvas per thread. The image is not read: the field
// depends only on the options and the phase.
KORVANTA_KERNEL_ROWS(kernel_film_grain_generator, Texture2D /*source*/, Texture2D destination, int cluster_flag,
                     float cluster_size, float scale, int color_flag, float color, float rotation, float phase) {
  KORVANTA_PER_PIXEL(destination);
  const float4 g = film_grain_texel(x, y, cluster_flag, cluster_size, scale, color_flag, color, rotation, phase);
  write(destination, x, y, g);
}

KORVANTA_KERNEL_ROWS(kernel_film_grain_generator_8bit, Texture2D /*source*/, Texture2D destination, int cluster_flag,
                     float cluster_size, float scale, int color_flag, float color, float rotation, float phase) {
  KORVANTA_PER_PIXEL(destination);
  const float4 g = film_grain_texel(x, y, cluster_flag, cluster_size, scale, color_flag, color, rotation, phase);
  write(destination, x, y, grain_8bit(g));
}

#if !defined(__CUDACC__)
namespace {

// The generator's row: eight texels' field at once, each written through `texel_of`; with
// `half_pairs`, eight texels of a half-float destination are converted two at a time.
template <bool half_pairs = false, class D, class F>
__forceinline__ void generator_row(RowRun run, D& destination, int cluster_flag, float cluster_size, float scale,
                                   int color_flag, float color, float rotation, float phase, F texel_of) {
  const FieldFrame q = field_frame(film_cell * scale, cluster_flag, cluster_size, color_flag, color, rotation, phase);
  const float py = static_cast<float>(run.y) + 0.5f;
  const lanes::f32x8 step = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    lanes::f32x8 g[4];
    grain_lanes(static_cast<float>(x0) + step + 0.5f, py, q, g);
    const PixelsOf texels(g);
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
#if defined(__AVX2__) && defined(__F16C__)
    if constexpr (half_pairs) {
      if (n == 8) {
        // texels.v[r] holds texels r and r + 4: one conversion, rounded as write() rounds.
        unsigned char* at = destination.data + static_cast<size_t>(run.y) * destination.row_pitch +
                            static_cast<size_t>(x0) * 8;
        for (int r = 0; r < 4; ++r) {
          const __m128i h = _mm256_cvtps_ph(reinterpret_cast<__m256>(texels.v[r]), _MM_FROUND_TO_NEAREST_INT);
          const long long first = _mm_cvtsi128_si64(h), second = _mm_extract_epi64(h, 1);
          if (destination.streaming) {
            _mm_stream_si64(reinterpret_cast<long long*>(at + 8 * r), first);
            _mm_stream_si64(reinterpret_cast<long long*>(at + 8 * (r + 4)), second);
          } else {
            __builtin_memcpy(at + 8 * r, &first, 8);
            __builtin_memcpy(at + 8 * (r + 4), &second, 8);
          }
        }
        continue;
      }
    }
#endif
    for (int i = 0; i < n; ++i) {
      write(destination, x0 + i, run.y, texel_of(texels[i]));
    }
  }
}

}  // namespace

KORVANTA_ROWS(kernel_film_grain_generator, Texture2D, Texture2D destination, int cluster_flag, float cluster_size,
              float scale, int color_flag, float color, float rotation, float phase) {
  const auto same = [](float4 g) { return g; };
  // The grain texture is half floats where the device allows it, beside a float source.
  if (storage_of(destination) == Storage::half4_texels) {
    auto half = typed_as<Storage::half4_texels>(destination);
    generator_row<true>(run, half, cluster_flag, cluster_size, scale, color_flag, color, rotation, phase, same);
  } else {
    generator_row(run, destination, cluster_flag, cluster_size, scale, color_flag, color, rotation, phase, same);
  }
}

KORVANTA_ROWS(kernel_film_grain_generator_8bit, Texture2D, Texture2D destination, int cluster_flag,
              float cluster_size, float scale, int color_flag, float color, float rotation, float phase) {
  generator_row(run, destination, cluster_flag, cluster_size, scale, color_flag, color, rotation, phase, grain_8bit);
}
#endif

// Lays the grain texture on the softened image in place (`source` and `destination` are the same
// texture), limited by the film-gate mask.
KORVANTA_KERNEL_ROWS(kernel_film_grain_resampler, Texture2D source, Texture2D destination, Texture2D grain,
                     float size, float amount, float shadows, float midtones, float highlights, Texture2D gate) {
  KORVANTA_PER_PIXEL(destination);
  const float4 result =
      resample_grain(source, destination, grain, x, y, size, amount, shadows, midtones, highlights, gate, false);
  write(destination, x, y, result);
}

KORVANTA_KERNEL_ROWS(kernel_film_grain_resampler_8bit, Texture2D source, Texture2D destination, Texture2D grain,
                     float size, float amount, float shadows, float midtones, float highlights, Texture2D gate) {
  KORVANTA_PER_PIXEL(destination);
  const float4 result =
      resample_grain(source, destination, grain, x, y, size, amount, shadows, midtones, highlights, gate, true);
  write(destination, x, y, result);
}

#if !defined(__CUDACC__)
namespace {

// lay_grain on eight pixels `c` with the grain channels `g`, lane by lane: red, green, blue and
// alpha into `out`.
__forceinline__ void lay_grain_lanes(const float4 (&c)[8], const lanes::f32x8 (&g)[4], float strength,
                                     float shadows, float midtones, float highlights, lanes::f32x8 (&out)[4]) {
  using lanes::f32x8;
  f32x8 pixel[4];
  channels_of(c, pixel);
  const f32x8 red = pixel[0], green = pixel[1], blue = pixel[2];
  const f32x8 t = lanes::clamp01(0.2126f * red + 0.7152f * green + 0.0722f * blue);
  const f32x8 s = 1.0f - t;
  const f32x8 tone = level_above(shadows) * s * s + level_above(midtones) * 2.0f * t * s +
                     level_above(highlights) * t * t;
  const f32x8 k = strength * tone;
  const f32x8 channels[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    const f32x8 kg = k * g[i];
    const f32x8 above = kg > -max_modulation ? kg : f32x8{} - max_modulation;
    const f32x8 e = above < max_modulation ? above : f32x8{} + max_modulation;
    out[i] = channels[i] * encoded_gain(e);
  }
  out[3] = pixel[3];
}

#if defined(__AVX2__) && defined(__F16C__)
// Sixteen half-float texels of one grain row, from texel `base` on, by channel: channel c of texel
// n (0 to 15) lies in lane (n & 1) * 4 + (n >> 1 & 3) of part[n >> 3][c].
struct HalfSpan {
  static constexpr int texels = 16;
  lanes::f32x8 part[2][4];
  explicit HalfSpan(const unsigned char* row, int base) {
    const unsigned char* at = row + static_cast<size_t>(base) * 8;
    for (int h = 0; h < 2; ++h) {
      lanes::f32x8 pairs[4];
      for (int q = 0; q < 4; ++q) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 64 * h + 16 * q));
        pairs[q] = reinterpret_cast<lanes::f32x8>(_mm256_cvtph_ps(bits));
      }
      lanes::transpose_halves(pairs, part[h]);
    }
  }
  // Channel c of the texels n of the lanes.
  lanes::f32x8 at(int c, lanes::i32x8 n) const {
    const __m256i lane = reinterpret_cast<__m256i>(((n & 1) << 2) | ((n >> 1) & 3));
    const lanes::f32x8 low = reinterpret_cast<lanes::f32x8>(_mm256_permutevar8x32_ps(reinterpret_cast<__m256>(part[0][c]), lane));
    const lanes::f32x8 high = reinterpret_cast<lanes::f32x8>(_mm256_permutevar8x32_ps(reinterpret_cast<__m256>(part[1][c]), lane));
    return n > 7 ? high : low;
  }
};
#endif

// The resampler's row where the source is the destination's size and no gate limits it: eight
// pixels' footprint means, tones and series at once, footprint_mean and lay_grain lane by lane (a
// lane whose footprint holds fewer texels than the others' keeps its sums for the rest). False,
// doing nothing, elsewhere.
template <class S, class D, class G, class M>
__forceinline__ bool resampler_row(RowRun run, const S& source, const D& destination, const G& grain, float size,
                                   float amount, float shadows, float midtones, float highlights, const M& gate,
                                   bool decode_8bit) {
  using lanes::f32x8;
  using lanes::i32x8;
  if (!is_placeholder(gate) || source.width != destination.width || source.height != destination.height) {
    return false;
  }
  const int y = run.y;
  const int grain_columns = static_cast<int>(grain.width);
  const int grain_rows = static_cast<int>(grain.height);
  const float gw = static_cast<float>(grain.width);
  const float gh = static_cast<float>(grain.height);
  const float z = max(size, 1.0e-3f);
  const float fx = gw / (static_cast<float>(destination.width) * z);
  const float fy = gh / (static_cast<float>(destination.height) * z);
  const float shift_x = 0.5f * gw * (1.0f - 1.0f / z);
  const float cy = (static_cast<float>(y) + 0.5f) * fy + 0.5f * gh * (1.0f - 1.0f / z);
  const float wx = max(fx, 1.0f);
  const float wy = max(fy, 1.0f);
  const float y0 = cy - 0.5f * wy;
  const float y1 = cy + 0.5f * wy;
  const int j0 = static_cast<int>(floorf(y0));
  const int j1 = static_cast<int>(ceilf(y1));
  const float norm = 1.0f / (wx * wy);
  const float offset = decode_8bit ? 0.5f : 0.0f;
  const float scale = decode_8bit ? 2.0f * range_8bit : 1.0f;
  const float strength = amount_strength(level_above(amount), film_gain) * 1.0f;  // no gate: a weight of 1
  const f32x8 step = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  const int last = run.x_end - 1;
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    const f32x8 cx = (static_cast<float>(x0) + step + 0.5f) * fx + shift_x;
    const f32x8 left = cx - 0.5f * wx;
    const f32x8 right = cx + 0.5f * wx;
    // floorf and ceilf of the lanes: truncation, moved down or up where it rounded the other way.
    i32x8 i0 = __builtin_convertvector(left, i32x8);
    i32x8 i1 = __builtin_convertvector(right, i32x8);
    i0 += __builtin_convertvector(i0, f32x8) > left;
    i1 -= __builtin_convertvector(i1, f32x8) < right;
    const i32x8 count = i1 - i0;
    int taps = 0;
    for (int l = 0; l < 8; ++l) {
      taps = count[l] > taps ? count[l] : taps;
    }
    // The texels texel() reads: mirrored only where a footprint leaves the texture.
    const bool within = i0[0] >= 0 && i0[7] + taps <= grain_columns;
#if defined(__AVX2__) && defined(__F16C__)
    // Half-float texels all within sixteen of the first: loaded and converted once per grain row.
    const int base = i0[0];
    const bool spanned = storage_of(grain) == Storage::half4_texels && base >= 0 &&
                         base + HalfSpan::texels <= grain_columns &&
                         base + HalfSpan::texels <= static_cast<int>(grain.extent[0]) && i0[7] + taps - base <= HalfSpan::texels;
#else
    constexpr bool spanned = false;
#endif
    f32x8 sum[4] = {};
    for (int j = j0; j < j1; ++j) {
      const float wj = min(y1, static_cast<float>(j + 1)) - max(y0, static_cast<float>(j));
      const int grain_row = mirror_index(j, grain_rows);
      f32x8 row[4] = {};
#if defined(__AVX2__) && defined(__F16C__)
      if (spanned) {
        const HalfSpan span(grain.data + static_cast<size_t>(grain_row) * grain.row_pitch, base);
        for (int k = 0; k < taps; ++k) {
          const i32x8 i = i0 + k;
          const f32x8 wi = lanes::min(right, __builtin_convertvector(i + 1, f32x8)) -
                           lanes::max(left, __builtin_convertvector(i, f32x8));
          const i32x8 inside = k < count;
          for (int c = 0; c < 4; ++c) {
            row[c] = inside ? row[c] + wi * span.at(c, i - base) : row[c];
          }
        }
      }
#endif
      for (int k = 0; k < (spanned ? 0 : taps); ++k) {
        const i32x8 i = i0 + k;
        const f32x8 wi = lanes::min(right, __builtin_convertvector(i + 1, f32x8)) -
                         lanes::max(left, __builtin_convertvector(i, f32x8));
        const i32x8 inside = k < count;
        float4 texels[8];
        for (int l = 0; l < 8; ++l) {
          texels[l] = read(grain, within ? i[l] : mirror_index(i[l], grain_columns), grain_row);
        }
        f32x8 g[4];
        channels_of(texels, g);
        for (int c = 0; c < 4; ++c) {
          row[c] = inside ? row[c] + wi * g[c] : row[c];
        }
      }
      for (int c = 0; c < 4; ++c) {
        sum[c] += wj * row[c];
      }
    }
    f32x8 g[4];
    for (int c = 0; c < 4; ++c) {
      g[c] = (sum[c] * norm - offset) * scale;
    }
    float4 c[8];
    for (int l = 0; l < 8; ++l) {
      c[l] = read(source, min(x0 + l, last), y);
    }
    f32x8 out[4];
    lay_grain_lanes(c, g, strength, shadows, midtones, highlights, out);
    const PixelsOf pixels(out);
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    for (int l = 0; l < n; ++l) {
      write(destination, x0 + l, y, pixels[l]);
    }
  }
  return true;
}

}  // namespace

KORVANTA_ROWS(kernel_film_grain_resampler, Texture2D source, Texture2D destination, Texture2D grain, float size,
              float amount, float shadows, float midtones, float highlights, Texture2D gate) {
  // Half-float grain on a float image, the defaults: each typed by its own storage.
  constexpr Storage f4 = Storage::float4_texels;
  const bool typed = storage_of(source) == f4 && storage_of(destination) == f4 &&
                     storage_of(grain) == Storage::half4_texels;
  if (typed ? !resampler_row(run, typed_as<f4>(source), typed_as<f4>(destination),
                             typed_as<Storage::half4_texels>(grain), size, amount, shadows, midtones, highlights, gate,
                             false)
            : !resampler_row(run, source, destination, grain, size, amount, shadows, midtones, highlights, gate,
                             false)) {
    for (int x = run.x_begin; x < run.x_end; ++x) {
      body(Thread{x, run.y, run.z, nullptr}, source, destination, grain, size, amount, shadows, midtones, highlights,
           gate);
    }
  }
}

KORVANTA_ROWS(kernel_film_grain_resampler_8bit, Texture2D source, Texture2D destination, Texture2D grain,
              float size, float amount, float shadows, float midtones, float highlights, Texture2D gate) {
  if (!resampler_row(run, source, destination, grain, size, amount, shadows, midtones, highlights, gate, true)) {
    for (int x = run.x_begin; x < run.x_end; ++x) {
      body(Thread{x, run.y, run.z, nullptr}, source, destination, grain, size, amount, shadows, midtones, highlights,
           gate);
    }
  }
}
#endif

// Scan grain, in place: the field computed at the pixel, its cell following the grain size in
// pixels. Clusters are always on.
KORVANTA_KERNEL_ROWS(kernel_scan_grain, Texture2D source, Texture2D destination, float size, float amount,
                     float shadows, float midtones, float highlights, float cluster_size, int color_flag, float color,
                     float rotation, float phase) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const float4 g = grain_field(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, scan_cell * size, 1,
                               cluster_size, color_flag, color, rotation, phase);
  const float4 result =
      lay_grain(c, g, amount_strength(level_above(amount, scan_amount_floor, scan_amount_top), scan_gain), shadows, midtones, highlights);
  write(destination, x, y, result);
}

#if !defined(__CUDACC__)
// Eight pixels at once where the source has the destination's size: grain_lanes and
// lay_grain_lanes, the body's operations lane by lane. Elsewhere the body, pixel by pixel.
KORVANTA_ROWS(kernel_scan_grain, Texture2D source, Texture2D destination, float size, float amount, float shadows,
              float midtones, float highlights, float cluster_size, int color_flag, float color, float rotation,
              float phase) {
  const int y = run.y;
  int x0 = run.x_begin;
  if (source.width == destination.width && source.height == destination.height) {
    const FieldFrame q = field_frame(scan_cell * size, 1, cluster_size, color_flag, color, rotation, phase);
    const float strength = amount_strength(level_above(amount, scan_amount_floor, scan_amount_top), scan_gain);
    const float py = static_cast<float>(y) + 0.5f;
    const lanes::f32x8 step = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    for (; x0 + 8 <= run.x_end; x0 += 8) {
      float4 c[8];
      for (int l = 0; l < 8; ++l) {
        c[l] = read(source, x0 + l, y);
      }
      lanes::f32x8 g[4], out[4];
      grain_lanes(static_cast<float>(x0) + step + 0.5f, py, q, g);
      lay_grain_lanes(c, g, strength, shadows, midtones, highlights, out);
      const PixelsOf pixels(out);
      for (int l = 0; l < 8; ++l) {
        write(destination, x0 + l, y, pixels[l]);
      }
    }
  }
  for (; x0 < run.x_end; ++x0) {
    body(Thread{x0, y, run.z, nullptr}, source, destination, size, amount, shadows, midtones, highlights, cluster_size,
         color_flag, color, rotation, phase);
  }
}
#endif
