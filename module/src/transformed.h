#pragma once
// Drawing a texture under a similarity transform, bilinear in linear light: the sampling of
// "kernel_transformation", "kernel_gate_weave" and the overscan's framed gate run
// (transform.cu and overscan.cu describe the arithmetic).

#include <korvanta/module/kernel.h>
#include <korvanta/module/light.h>

namespace {

using namespace korvanta::module;

// |v|^p with v's sign; 0 stays 0.
__device__ __forceinline__ float fast_signed_pow(float v, float p) {
  const float a = fabsf(v);
  const float r = a > 0.0f ? finite_pow(a, p) : 0.0f;
  return v < 0.0f ? -r : r;
}

#if defined(__CUDACC__)

__device__ __forceinline__ float4 to_linear(float4 c) {
  return make_float4(fast_signed_pow(c.x, 2.2f), fast_signed_pow(c.y, 2.2f), fast_signed_pow(c.z, 2.2f), c.w);
}

__device__ __forceinline__ float4 from_linear(float4 c) {
  const float e = 1.0f / 2.2f;
  return make_float4(fast_signed_pow(c.x, e), fast_signed_pow(c.y, e), fast_signed_pow(c.z, e), c.w);
}

/// Two texels decoded into linear light.
__device__ __forceinline__ void to_linear2(float4 t[2]) {
  t[0] = to_linear(t[0]);
  t[1] = to_linear(t[1]);
}

/// Four texels decoded into linear light.
__device__ __forceinline__ void to_linear4(float4 t[4]) {
  to_linear2(t);
  to_linear2(t + 2);
}

#else

// The same function on several lanes at once, lane by lane the scalar arithmetic above, so that
// results are bit for bit the same.
using f32x4 = float __attribute__((vector_size(16)));
using i32x4 = int __attribute__((vector_size(16)));
using f32x8 = float __attribute__((vector_size(32)));
using i32x8 = int __attribute__((vector_size(32)));

template <class F, class I>
__forceinline__ F fast_signed_pow(F v, float p) {
  const F a = reinterpret_cast<F>(reinterpret_cast<I>(v) & 0x7fffffff);
  const F r = a > 0.0f ? finite_pow(a, p) : 0.0f;
  return v < 0.0f ? -r : r;
}

__forceinline__ float4 from_linear(float4 c) {
  const f32x4 e = fast_signed_pow<f32x4, i32x4>(f32x4{c.x, c.y, c.z, c.w}, 1.0f / 2.2f);
  return make_float4(e[0], e[1], e[2], c.w);
}

/// Two texels decoded into linear light: their six colour values in one eight-lane vector.
__forceinline__ void to_linear2(float4 t[2]) {
  const f32x8 l = fast_signed_pow<f32x8, i32x8>(f32x8{t[0].x, t[1].x, t[0].y, t[1].y, t[0].z, t[1].z, 0.0f, 0.0f}, 2.2f);
  t[0] = make_float4(l[0], l[2], l[4], t[0].w);
  t[1] = make_float4(l[1], l[3], l[5], t[1].w);
}

/// Four texels decoded into linear light: red and green in an eight-lane vector, blue in four.
__forceinline__ void to_linear4(float4 t[4]) {
  const f32x8 rg = fast_signed_pow<f32x8, i32x8>(
      f32x8{t[0].x, t[1].x, t[2].x, t[3].x, t[0].y, t[1].y, t[2].y, t[3].y}, 2.2f);
  const f32x4 b = fast_signed_pow<f32x4, i32x4>(f32x4{t[0].z, t[1].z, t[2].z, t[3].z}, 2.2f);
  for (int k = 0; k < 4; ++k) {
    t[k] = make_float4(rg[k], rg[k + 4], b[k], t[k].w);
  }
}

#endif

/// Linear light of one texel: the colour decoded, alpha as it is. The scalar arithmetic, bit for
/// bit the decodes above; the stand-in runs it on several pixels of a row at once.
__device__ __forceinline__ float4 linear_texel(float4 c) {
  return make_float4(fast_signed_pow(c.x, 2.2f), fast_signed_pow(c.y, 2.2f), fast_signed_pow(c.z, 2.2f), c.w);
}

#if !defined(__CUDACC__)
struct Footprints;
#endif

// Where sample_light takes its texels: `raw` the source's texel, `pair` and `quad` texels in
// linear light, all at texel()'s mirrored indices.

/// The texels of the source itself, decoded as they are mixed.
KORVANTA_TEXTURE_2D(V) struct DecodedTexels {
  const V& source;

  __device__ __forceinline__ float4 raw(int i, int j) const { return texel(source, i, j); }
  __device__ __forceinline__ void pair(float4 l[2], int i0, int j0, int i1, int j1) const {
    l[0] = texel(source, i0, j0);
    l[1] = texel(source, i1, j1);
    to_linear2(l);
  }
  __device__ __forceinline__ void quad(float4 l[4], int i, int j) const {
    l[0] = texel(source, i, j);
    l[1] = texel(source, i + 1, j);
    l[2] = texel(source, i, j + 1);
    l[3] = texel(source, i + 1, j + 1);
    to_linear4(l);
  }
};

/// The source's texels decoded beforehand: `linear` holds linear_texel of each texel of `source`,
/// row after row.
KORVANTA_TEXTURE_2D(V) struct PlaneTexels {
  const V& source;
  const float4* linear;

  __device__ __forceinline__ float4 at(int i, int j) const {
    const int w = static_cast<int>(source.width);
    return linear[static_cast<size_t>(mirror_index(j, static_cast<int>(source.height))) * w + mirror_index(i, w)];
  }
  __device__ __forceinline__ float4 raw(int i, int j) const { return texel(source, i, j); }
  __device__ __forceinline__ void pair(float4 l[2], int i0, int j0, int i1, int j1) const {
    l[0] = at(i0, j0);
    l[1] = at(i1, j1);
  }
  __device__ __forceinline__ void quad(float4 l[4], int i, int j) const {
    l[0] = at(i, j);
    l[1] = at(i + 1, j);
    l[2] = at(i, j + 1);
    l[3] = at(i + 1, j + 1);
  }
#if !defined(__CUDACC__)
  /// The footprints of eight lanes (see Footprints): inside the plane two adjacent texels a load.
  __forceinline__ void footprints(const i32x8& i, const i32x8& j, Footprints& f) const;
#endif
};

// The source at texel coordinates (xs, ys), texel i's centre at i, before its encoding: the
// bilinear mix in linear light (`mixed`), or the texel itself where both fractions are 0;
// `covered` tells whether (xs, ys) lies in the source's footprint, outside which the sample is
// transparent black. Where one fraction is 0 only the two texels its weight reaches are mixed:
// for finite texels the same value as the four-texel mix, whose other pair weighs exactly 0.
template <class T>
__device__ __forceinline__ float4 mixed_light(const T& texels, float width, float height, float xs, float ys,
                                              bool& mixed, bool& covered) {
  covered = xs >= -0.5f && xs <= width - 0.5f && ys >= -0.5f && ys <= height - 0.5f;
  // Bounded before the integer conversion: a NaN or a far coordinate lands outside anyway.
  const float cx = min(max(xs, -2.0f), width + 1.0f);
  const float cy = min(max(ys, -2.0f), height + 1.0f);
  const float fx = floorf(cx);
  const float fy = floorf(cy);
  const float a = cx - fx;
  const float b = cy - fy;
  const int i = static_cast<int>(fx);
  const int j = static_cast<int>(fy);
  mixed = true;
  if (b == 0.0f && a != 0.0f) {
    float4 l[2];
    texels.pair(l, i, j, i + 1, j);
    return mix(l[0], l[1], a);
  }
  if (a == 0.0f && b != 0.0f) {
    float4 l[2];
    texels.pair(l, i, j, i, j + 1);
    return mix(l[0], l[1], b);
  }
  if (a != 0.0f) {
    float4 l[4];
    texels.quad(l, i, j);
    return mix(mix(l[0], l[1], a), mix(l[2], l[3], a), b);
  }
  mixed = false;
  return texels.raw(i, j);
}

// The sample of mixed_light: a mix encoded again, transparent black outside the footprint.
__device__ __forceinline__ float4 encoded_sample(float4 value, bool mixed, bool covered) {
  const float4 v = mixed ? from_linear(value) : value;
  return covered ? v : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
}

// Where destination pixels at `x` (a float, or eight of them in lanes) of row y sample the source
// under the similarity transform, in the source's (sw x sh) texel coordinates: the pixel's offset
// from the destination's centre, shifted by `shift` (fractions), turned by -angle (c and s its
// cosine and sine), divided by `scale`, then carried to the source's size. Lane by lane the same
// arithmetic.
template <class F>
__device__ __forceinline__ void source_position(F x, int y, float w, float h, float sw, float sh, float scale_x,
                                                float scale_y, float shift_x, float shift_y, float c, float s, F& xs,
                                                F& ys) {
  const F dx = x + 0.5f - 0.5f * w + shift_x * w;
  const float dy = static_cast<float>(y) + 0.5f - 0.5f * h + shift_y * h;
  const F rx = c * dx - s * dy;
  const F ry = s * dx + c * dy;
  const float inv_x = scale_x != 0.0f ? 1.0f / scale_x : 0.0f;
  const float inv_y = scale_y != 0.0f ? 1.0f / scale_y : 0.0f;
  const float kx = sw / w;
  const float ky = sh / h;
  xs = (0.5f * w + rx * inv_x) * kx - 0.5f;
  ys = (0.5f * h + ry * inv_y) * ky - 0.5f;
}

// The mixed_light of destination pixel (x, y) under the similarity transform (source_position).
// `texels` are the source's (DecodedTexels or PlaneTexels).
template <class T>
__device__ __forceinline__ float4 transformed_light(const T& texels, float w, float h, int x, int y, float scale_x,
                                                    float scale_y, float shift_x, float shift_y, float c, float s,
                                                    bool& mixed, bool& covered) {
  const float sw = static_cast<float>(texels.source.width);
  const float sh = static_cast<float>(texels.source.height);
  float xs, ys;
  source_position(static_cast<float>(x), y, w, h, sw, sh, scale_x, scale_y, shift_x, shift_y, c, s, xs, ys);
  return mixed_light(texels, sw, sh, xs, ys, mixed, covered);
}

/// The source under the similarity transform for destination pixel (x, y), bilinear in linear light.
template <class T>
__device__ __forceinline__ float4 transformed(const T& texels, float w, float h, int x, int y, float scale_x,
                                              float scale_y, float shift_x, float shift_y, float angle) {
  bool mixed, covered;
  const float4 v = transformed_light(texels, w, h, x, y, scale_x, scale_y, shift_x, shift_y, cosf(angle), sinf(angle),
                                     mixed, covered);
  return encoded_sample(v, mixed, covered);
}

#if !defined(__CUDACC__)
// Eight pixels of a row at once, lane by lane the arithmetic of the functions above.

/// The columns x0 .. x0 + 7, those at or past `x_end` taken as its last column.
__forceinline__ i32x8 lane_indices(int x0, int x_end) {
  i32x8 x = {};
  for (int i = 0; i < 8; ++i) x[i] = min(x0 + i, x_end - 1);
  return x;
}

/// The same as floats.
__forceinline__ f32x8 lane_columns(int x0, int x_end) { return __builtin_convertvector(lane_indices(x0, x_end), f32x8); }

/// Eight vectors transposed: out[c][k] = in[k][c].
__forceinline__ void transpose8(const f32x8 (&in)[8], f32x8 (&out)[8]) {
  f32x8 t[8], u[8];
  for (int k = 0; k < 8; k += 2) {
    t[k] = __builtin_shufflevector(in[k], in[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[k + 1] = __builtin_shufflevector(in[k], in[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int k = 0; k < 8; k += 4) {
    u[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int c = 0; c < 4; ++c) {
    out[c] = __builtin_shufflevector(u[c], u[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    out[c + 4] = __builtin_shufflevector(u[c], u[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

/// Eight pixels from their four channels (lanes::split undone).
__forceinline__ void join(const f32x8 (&c)[4], float4* p) {
  const f32x8 t0 = __builtin_shufflevector(c[0], c[1], 0, 8, 1, 9, 4, 12, 5, 13);
  const f32x8 t1 = __builtin_shufflevector(c[0], c[1], 2, 10, 3, 11, 6, 14, 7, 15);
  const f32x8 t2 = __builtin_shufflevector(c[2], c[3], 0, 8, 1, 9, 4, 12, 5, 13);
  const f32x8 t3 = __builtin_shufflevector(c[2], c[3], 2, 10, 3, 11, 6, 14, 7, 15);
  const f32x8 r[4] = {__builtin_shufflevector(t0, t2, 0, 1, 8, 9, 2, 3, 10, 11),
                      __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 2, 3, 10, 11),
                      __builtin_shufflevector(t0, t2, 4, 5, 12, 13, 6, 7, 14, 15),
                      __builtin_shufflevector(t1, t3, 4, 5, 12, 13, 6, 7, 14, 15)};
  __builtin_memcpy(p, r, sizeof r);
}

/// linear_texel of eight texels, into `linear`.
__forceinline__ void linear_texels(const float4 (&t)[8], float4* linear) {
  lanes::Channels c = lanes::split(t);
  for (int ch = 0; ch < 3; ++ch) c.c[ch] = fast_signed_pow<f32x8, i32x8>(c.c[ch], 2.2f);
  join(c.c, linear);
}

/// The texels of eight lanes' bilinear footprints, by channel: t[q][c] of texels q = (i, j),
/// (i + 1, j), (i, j + 1), (i + 1, j + 1).
struct Footprints {
  f32x8 t[4][4];
};

/// Footprints from two texels side by side per lane and row, `top` of row j and `bottom` of j + 1
/// (each lane's first texel in its lanes 0-3, its second in 4-7).
__forceinline__ void footprints_of(const f32x8 (&top)[8], const f32x8 (&bottom)[8], Footprints& f) {
  f32x8 c[8];
  transpose8(top, c);
  for (int k = 0; k < 4; ++k) f.t[0][k] = c[k], f.t[1][k] = c[k + 4];
  transpose8(bottom, c);
  for (int k = 0; k < 4; ++k) f.t[2][k] = c[k], f.t[3][k] = c[k + 4];
}

/// Whether eight lanes' footprints lie side by side in one row: columns i[0] .. i[0] + 7.
__forceinline__ bool side_by_side(const i32x8& i, const i32x8& j) {
  bool along = true;
  for (int k = 0; k < 8; ++k) along = along && i[k] == i[0] + k && j[k] == j[0];
  return along;
}

/// Footprints of lanes side by side, from nine texels of row j at `top` and nine of row j + 1 at
/// `bottom`: split into channels as they lie, with no transpose.
__forceinline__ void footprints_along(const float4* top, const float4* bottom, Footprints& f) {
  const float4* rows[2] = {top, bottom};
  for (int r = 0; r < 2; ++r) {
    const lanes::Channels left = lanes::split(*reinterpret_cast<const float4(*)[8]>(rows[r]));
    const lanes::Channels right = lanes::split(*reinterpret_cast<const float4(*)[8]>(rows[r] + 1));
    for (int c = 0; c < 4; ++c) f.t[2 * r][c] = left.c[c], f.t[2 * r + 1][c] = right.c[c];
  }
}

KORVANTA_TEXTURE_2D(V)
__forceinline__ void PlaneTexels<V>::footprints(const i32x8& i, const i32x8& j, Footprints& f) const {
  const int w = static_cast<int>(source.width);
  const int h = static_cast<int>(source.height);
  // Columns i[0] .. i[0] + 8 and rows j[0], j[0] + 1 inside the plane (a negative i[0] too is
  // outside: as unsigned, i[0] + 8 would wrap past it).
  const bool inner = i[0] >= 0 && i[0] + 8 < w && j[0] >= 0 && j[0] + 1 < h;
  if (inner && side_by_side(i, j)) {
    const float4* p = linear + static_cast<size_t>(j[0]) * w + i[0];
    footprints_along(p, p + w, f);
    return;
  }
  f32x8 top[8], bottom[8];
  for (int k = 0; k < 8; ++k) {
    if (static_cast<unsigned>(i[k]) < static_cast<unsigned>(w - 1) &&
        static_cast<unsigned>(j[k]) < static_cast<unsigned>(h - 1)) {
      const float4* p = linear + static_cast<size_t>(j[k]) * w + i[k];
      __builtin_memcpy(&top[k], p, sizeof top[k]);
      __builtin_memcpy(&bottom[k], p + w, sizeof bottom[k]);
    } else {
      const float4 t[2] = {at(i[k], j[k]), at(i[k] + 1, j[k])};
      const float4 b[2] = {at(i[k], j[k] + 1), at(i[k] + 1, j[k] + 1)};
      __builtin_memcpy(&top[k], t, sizeof t);
      __builtin_memcpy(&bottom[k], b, sizeof b);
    }
  }
  footprints_of(top, bottom, f);
}

/// The texels of source row j (and j + 1 with `two_rows`) decoded into linear light for columns
/// first .. first + count - 1, each at texel()'s mirrored indices: decoded once for the pixels of
/// a stand-in row form that share them. Other texels are decoded where they are needed.
KORVANTA_TEXTURE_2D(V) struct RowTexels {
  static constexpr int capacity = 320;
  const V& source;
  int j = 0, first = 0, count = 0;
  bool two_rows = false;
  float4 rows[2][capacity];

  /// Decodes the texels, or none when they are more than the capacity holds.
  __forceinline__ void decode(int row, int from, int n, bool both) {
    j = row, first = from, two_rows = both;
    count = n <= capacity - 8 ? n : 0;
    for (int r = 0; r < (both ? 2 : 1); ++r) {
      for (int t = 0; t < count; t += 8) {
        float4 texel8[8];
        for (int k = 0; k < 8; ++k) texel8[k] = texel(source, first + t + k, j + r);
        linear_texels(texel8, rows[r] + t);
      }
    }
  }

  __forceinline__ float4 raw(int i, int jj) const { return texel(source, i, jj); }

  __forceinline__ void footprints(const i32x8& i, const i32x8& jj, Footprints& f) const {
    // Eight neighbouring columns of the decoded rows.
    const int at = i[0] - first;
    if (at >= 0 && at + 8 < count && side_by_side(i, jj)) {
      footprints_along(rows[0] + at, rows[two_rows ? 1 : 0] + at, f);
      return;
    }
    f32x8 top[8], bottom[8];
    for (int k = 0; k < 8; ++k) {
      const int at = i[k] - first;
      if (jj[k] == j && at >= 0 && at + 1 < count) {
        __builtin_memcpy(&top[k], rows[0] + at, sizeof top[k]);
        __builtin_memcpy(&bottom[k], rows[two_rows ? 1 : 0] + at, sizeof bottom[k]);
      } else {
        float4 l[4];
        DecodedTexels<V>{source}.quad(l, i[k], jj[k]);
        __builtin_memcpy(&top[k], l, sizeof top[k]);
        __builtin_memcpy(&bottom[k], l + 2, sizeof bottom[k]);
      }
    }
    footprints_of(top, bottom, f);
  }
};

/// Where eight lanes' coordinates fall, as mixed_light places them: texel indices and fractions.
struct Footing {
  i32x8 i, j;
  f32x8 a, b;
};

__forceinline__ Footing footing(float width, float height, f32x8 xs, f32x8 ys) {
  const f32x8 cx = lanes::min(lanes::max(xs, f32x8{} - 2.0f), f32x8{} + (width + 1.0f));
  const f32x8 cy = lanes::min(lanes::max(ys, f32x8{} - 2.0f), f32x8{} + (height + 1.0f));
  // floorf as truncation and a correction (the values are bounded); a zero's sign is of no use.
  const f32x8 tx = __builtin_convertvector(__builtin_convertvector(cx, i32x8), f32x8);
  const f32x8 ty = __builtin_convertvector(__builtin_convertvector(cy, i32x8), f32x8);
  const f32x8 fx = tx > cx ? tx - 1.0f : tx;
  const f32x8 fy = ty > cy ? ty - 1.0f : ty;
  return {__builtin_convertvector(fx, i32x8), __builtin_convertvector(fy, i32x8), cx - fx, cy - fy};
}

/// mixed_light of eight lanes, by channel into v: `mixed` and `covered` as masks.
template <class T>
__forceinline__ void mixed_lights(const T& texels, float width, float height, f32x8 xs, f32x8 ys, f32x8 (&v)[4],
                                  i32x8& mixed, i32x8& covered) {
  covered = (xs >= -0.5f) & (xs <= width - 0.5f) & (ys >= -0.5f) & (ys <= height - 0.5f);
  const Footing p = footing(width, height, xs, ys);
  const f32x8 a = p.a, b = p.b;
  const i32x8 i = p.i, j = p.j;
  const i32x8 along_x = (b == 0.0f) & (a != 0.0f);
  const i32x8 along_y = (a == 0.0f) & (b != 0.0f);
  const i32x8 both = (a != 0.0f) & (b != 0.0f);
  mixed = along_x | along_y | both;
  Footprints f;
  texels.footprints(i, j, f);
  for (int c = 0; c < 4; ++c) {
    const f32x8 top = f.t[0][c] + (f.t[1][c] - f.t[0][c]) * a;
    const f32x8 bottom = f.t[2][c] + (f.t[3][c] - f.t[2][c]) * a;
    const f32x8 left = f.t[0][c] + (f.t[2][c] - f.t[0][c]) * b;
    const f32x8 quad = top + (bottom - top) * b;
    v[c] = along_x ? top : (along_y ? left : quad);
  }
  for (int k = 0; k < 8; ++k) {
    if (mixed[k] == 0) {  // an exact hit: the texel as it is
      const float4 r = texels.raw(i[k], j[k]);
      v[0][k] = r.x, v[1][k] = r.y, v[2][k] = r.z, v[3][k] = r.w;
    }
  }
}

/// encoded_sample of eight lanes, by channel.
__forceinline__ void encoded_lights(f32x8 (&v)[4], i32x8 mixed, i32x8 covered) {
  for (int c = 0; c < 3; ++c) v[c] = mixed ? fast_signed_pow<f32x8, i32x8>(v[c], 1.0f / 2.2f) : v[c];
  for (f32x8& c : v) c = covered ? c : f32x8{};
}
#endif

}  // namespace
