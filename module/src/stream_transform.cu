// Stream transform: carries the image between a stream's colour space and the working space.
//
// Direction 1 (stream to working): the stream's table (when applied), then the transform function
// inverted. Direction 0 (working to stream): the transform function, then the table. Any other
// direction converts nothing. The result is mixed with the source by `impact` (1 takes the
// conversion unchanged, 0 the source); alpha passes through.
//
// Tables (trilinear, colours outside [0, 1] take the edge): a direction-0 table maps working
// values to stream values; a direction-1 table maps stream values to linear light, which is then
// encoded into the working space. A one-point table (no table) is skipped.
//
// Transform function, chosen by the flag of `params_a` (p = its six floats):
// - 1, power: stream = p4 * (p2 * working + p1)^p0 + p3, powers mirrored for negative values;
//   direction 1 applies the inverse. A zero exponent or scale makes it the identity.
// - any other flag: no function.
// Around it, in linear light: direction 0 applies `matrix_b` before the function, direction 1
// `matrix_a` after its inverse; an identity or all-zero matrix is skipped. `params_b` carries no
// function; it is read only as part of the argument list.

#include <korvanta/module/light.h>
#include <korvanta/module/lut.h>

using namespace korvanta::module;

// Named, since the toolkit build compiles every kernel source as one translation unit.
namespace stream_transform {

struct ParamsA {
  unsigned char flag;
  unsigned char padding[3];
  float p[6];
};
struct ParamsB {
  unsigned char flag;
  unsigned char padding[3];
  float p[10];
};
// Column after column: element (r, c) at c * 4 + r.
struct Matrix4 {
  float m[16];
};
static_assert(sizeof(ParamsA) == 28 && sizeof(ParamsB) == 44 && sizeof(Matrix4) == 64,
              "the stream transform's argument blocks are raw bytes of the host's records");

constexpr unsigned char power_function = 1;

// The colour channels of one pixel (T = float) or of eight (the row form's lanes).
template <class T>
struct Rgb {
  T r, g, b;
};

// signed_pow of each channel: on the stand-in one vector pow, the one the row form takes, so that
// both forms give the same bits.
__device__ __forceinline__ Rgb<float> rgb_pow(Rgb<float> c, float p) {
#if defined(__CUDACC__)
  return {signed_pow(c.r, p), signed_pow(c.g, p), signed_pow(c.b, p)};
#else
  const float4 v = signed_pow(make_float4(c.r, c.g, c.b, 0.0f), p);
  return {v.x, v.y, v.z};
#endif
}

#if !defined(__CUDACC__)
__forceinline__ Rgb<lanes::f32x8> rgb_pow(Rgb<lanes::f32x8> c, float p) {
  return {lanes::signed_pow(c.r, p), lanes::signed_pow(c.g, p), lanes::signed_pow(c.b, p)};
}
#endif

#if !defined(__CUDACC__)
using f32x4 = float __attribute__((vector_size(16)));
using i32x4 = int __attribute__((vector_size(16)));

template <class F>
struct IntLanes;
template <>
struct IntLanes<f32x4> {
  using type = i32x4;
};
template <>
struct IntLanes<lanes::f32x8> {
  using type = lanes::i32x8;
};

// x^(1/2.2) of every lane, mirrored for negative lanes, within 1e-6 relative of the exact power for
// every finite x (half precision is 5e-4): 2^(log2(x) / 2.2) by polynomials, the same operations
// on every lane whatever the vector's width. 0 and infinities give themselves, NaN gives NaN.
template <class F>
__forceinline__ F encode_lanes(F v) {
  using I = typename IntLanes<F>::type;
  const I sign = reinterpret_cast<I>(v) & static_cast<int>(0x80000000u);
  const F x = reinterpret_cast<F>(reinterpret_cast<I>(v) & 0x7fffffff);
  // x = 2^e m with m in [sqrt(1/2), sqrt(2)); subnormals scaled into the normal range first.
  const I tiny = x < 1.17549435e-38f;
  const I bits = reinterpret_cast<I>(tiny ? x * 16777216.0f : x);
  const F m1 = reinterpret_cast<F>((bits & 0x007fffff) | 0x3f800000);
  const I high = m1 > 1.41421356f;
  const F m = high ? m1 * 0.5f : m1;
  const I e = ((bits >> 23) - 127) - high - (tiny & 24);
  // log2(m) = 2 / ln 2 (t + t^3 / 3 + ...), t = (m - 1) / (m + 1), |t| <= 0.172.
  const F t = (m - 1.0f) / (m + 1.0f);
  const F t2 = t * t;
  const F log2m =
      t * (2.88539008f + t2 * (0.961796694f + t2 * (0.577078016f + t2 * (0.412198583f + t2 * 0.320598898f))));
  // y = (e + log2(m)) / 2.2 = n + f, n the nearest integer (|y| < 70: 2^n is a normal float). The
  // part e / 2.2 - n is exact through a short 1 / 2.2, lest large |e| cost the fraction its bits.
  const F ef = __builtin_convertvector(e, F);
  const F y = ef * (1.0f / 2.2f) + log2m * (1.0f / 2.2f);
  const F n = (y + 12582912.0f) - 12582912.0f;
  constexpr float short_power = 1862.0f / 4096.0f;  // 11 bits: e times it is exact
  constexpr float rest = static_cast<float>(1.0 / 2.2 - 1862.0 / 4096.0);
  const F f = ((ef * short_power - n) + (ef * rest + log2m * (1.0f / 2.2f))) * 0.693147181f;
  const F exp_f =
      1.0f + f * (1.0f + f * (0.5f + f * (0.166666667f + f * (0.0416666667f + f * (0.00833333333f + f * 0.00138888889f)))));
  const F r = reinterpret_cast<F>(reinterpret_cast<I>(exp_f) + (__builtin_convertvector(n, I) << 23));
  const I finite = (x > 0.0f) & (x < __builtin_inff());
  const F magnitude = finite ? r : x;
  return reinterpret_cast<F>(reinterpret_cast<I>(magnitude) ^ ((v < 0.0f) & sign));
}
#endif

// signed_pow(c, 1 / 2.2) of each channel into the working encoding: on the stand-in encode_lanes.
__device__ __forceinline__ Rgb<float> rgb_encode(Rgb<float> c) {
#if defined(__CUDACC__)
  return rgb_pow(c, 1.0f / 2.2f);
#else
  const f32x4 e = encode_lanes(f32x4{c.r, c.g, c.b, 0.0f});
  return {e[0], e[1], e[2]};
#endif
}

#if !defined(__CUDACC__)
__forceinline__ Rgb<lanes::f32x8> rgb_encode(Rgb<lanes::f32x8> c) {
  return {encode_lanes(c.r), encode_lanes(c.g), encode_lanes(c.b)};
}
#endif

__device__ __forceinline__ bool skipped(const Matrix4& a) {
  bool identity = true, zero = true;
  for (int i = 0; i < 16; ++i) {
    identity = identity && a.m[i] == ((i % 5 == 0) ? 1.0f : 0.0f);
    zero = zero && a.m[i] == 0.0f;
  }
  return identity || zero;
}

__device__ __forceinline__ bool power_usable(const ParamsA& f) { return f.p[0] != 0.0f && f.p[2] != 0.0f && f.p[4] != 0.0f; }

// What a launch's arguments make of every pixel.
struct Plan {
  bool to_working;  // direction 1
  bool to_stream;   // direction 0
  bool table;
  bool function;
  bool matrix;
  bool mix;  // impact below 1
  float k;   // the conversion's weight when mixing
};

__device__ __forceinline__ Plan plan_of(const ParamsA& f, const Matrix4& matrix, int direction, bool table,
                                        bool apply_function, float impact) {
  Plan p;
  p.to_working = direction == 1;
  p.to_stream = direction == 0;
  p.table = table;
  p.function = apply_function && f.flag == power_function && power_usable(f);
  p.matrix = apply_function && !skipped(matrix);
  p.mix = impact < 1.0f;
  p.k = max(impact, 0.0f);
  return p;
}

// The matrix in linear light.
template <class T>
__device__ __forceinline__ Rgb<T> through_matrix(const Matrix4& a, Rgb<T> c) {
  const Rgb<T> l = rgb_pow(c, 2.2f);
  return rgb_encode(Rgb<T>{a.m[0] * l.r + a.m[4] * l.g + a.m[8] * l.b, a.m[1] * l.r + a.m[5] * l.g + a.m[9] * l.b,
                           a.m[2] * l.r + a.m[6] * l.g + a.m[10] * l.b});
}

template <class T>
__device__ __forceinline__ Rgb<T> to_stream(const ParamsA& f, Rgb<T> w) {
  const Rgb<T> s = rgb_pow(Rgb<T>{f.p[2] * w.r + f.p[1], f.p[2] * w.g + f.p[1], f.p[2] * w.b + f.p[1]}, f.p[0]);
  return {f.p[4] * s.r + f.p[3], f.p[4] * s.g + f.p[3], f.p[4] * s.b + f.p[3]};
}

template <class T>
__device__ __forceinline__ Rgb<T> to_working(const ParamsA& f, Rgb<T> s) {
  const Rgb<T> w =
      rgb_pow(Rgb<T>{(s.r - f.p[3]) / f.p[4], (s.g - f.p[3]) / f.p[4], (s.b - f.p[3]) / f.p[4]}, 1.0f / f.p[0]);
  return {(w.r - f.p[1]) / f.p[2], (w.g - f.p[1]) / f.p[2], (w.b - f.p[1]) / f.p[2]};
}

// The conversion of `in` by the plan; `table` looks colours up in the stream's table.
template <class T, class Table>
__device__ __forceinline__ Rgb<T> carried(const Plan& p, const ParamsA& f, const Matrix4& matrix, Rgb<T> in,
                                          const Table& table) {
  Rgb<T> out = in;
  if (p.to_working) {
    if (p.table) {
      out = rgb_encode(table(out));
    }
    if (p.function) {
      out = to_working(f, out);
    }
    if (p.matrix) {
      out = through_matrix(matrix, out);
    }
  } else if (p.to_stream) {
    if (p.matrix) {
      out = through_matrix(matrix, out);
    }
    if (p.function) {
      out = to_stream(f, out);
    }
    if (p.table) {
      out = table(out);
    }
  }
  if (p.mix) {
    out = {in.r + p.k * (out.r - in.r), in.g + p.k * (out.g - in.g), in.b + p.k * (out.b - in.b)};
  }
  return out;
}

KORVANTA_TEXTURE_3D(V) __device__ __forceinline__ Rgb<float> looked_up(const V& lut, Rgb<float> c) {
  const float4 t = lookup3d(lut, make_float3(c.r, c.g, c.b));
  return {t.x, t.y, t.z};
}

#if !defined(__CUDACC__)
KORVANTA_TEXTURE_3D(V) __forceinline__ Rgb<lanes::f32x8> looked_up(const V& lut, Rgb<lanes::f32x8> c) {
  const lanes::Channels s = channels_of(lookup3d_pairs(lut, c.r, c.g, c.b));
  return {s.c[0], s.c[1], s.c[2]};
}
#endif

}  // namespace stream_transform

using namespace stream_transform;

KORVANTA_KERNEL_ROWS(kernel_stream_transform_ext, Texture2D source, Texture2D destination, Texture3D lut,
                     ParamsA params_a, ParamsB params_b, Matrix4 matrix_a, Matrix4 matrix_b, int direction,
                     bool apply_lut, bool apply_function, float impact) {
  (void)params_b;
  KORVANTA_PER_PIXEL(destination);
  const bool same_size = source.width == destination.width && source.height == destination.height;
  const float4 in = same_size ? read(source, x, y) : sample(source, centre(x, destination.width), centre(y, destination.height));
  const Matrix4& matrix = direction == 1 ? matrix_a : matrix_b;
  const Plan plan = plan_of(params_a, matrix, direction, apply_lut && lut.width > 1, apply_function, impact);
  const Rgb<float> out = carried(plan, params_a, matrix, Rgb<float>{in.x, in.y, in.z},
                                 [&](Rgb<float> c) { return looked_up(lut, c); });
  write(destination, x, y, make_float4(out.r, out.g, out.b, in.w));
}

#if !defined(__CUDACC__)
// Eight pixels at once where the source has the destination's size, the plan taken once per row.
KORVANTA_ROWS(kernel_stream_transform_ext, Texture2D source, Texture2D destination, Texture3D lut, ParamsA params_a,
              ParamsB params_b, Matrix4 matrix_a, Matrix4 matrix_b, int direction, bool apply_lut,
              bool apply_function, float impact) {
  using lanes::f32x8;
  const int y = run.y;
  if (source.width != destination.width || source.height != destination.height) {
    for (int x = run.x_begin; x < run.x_end; ++x) {
      body(Thread{x, y, run.z, nullptr}, source, destination, lut, params_a, params_b, matrix_a, matrix_b, direction,
           apply_lut, apply_function, impact);
    }
    return;
  }
  const Matrix4& matrix = direction == 1 ? matrix_a : matrix_b;
  const Plan plan = plan_of(params_a, matrix, direction, apply_lut && lut.width > 1, apply_function, impact);
  // A table that comes last, with nothing mixed after it, gives the pixels as it reads them.
  const bool table_last = plan.to_stream && plan.table && !plan.mix;
  Plan before = plan;
  before.table = plan.table && !table_last;
  const int last = run.x_end - 1;
  for (int x0 = run.x_begin; x0 < run.x_end; x0 += 8) {
    float4 in[8];
    for (int i = 0; i < 8; ++i) {
      in[i] = read(source, min(x0 + i, last), y);
    }
    const lanes::Channels c = lanes::split(in);
    const Rgb<f32x8> out = carried(before, params_a, matrix, Rgb<f32x8>{c.c[0], c.c[1], c.c[2]},
                                   [&](Rgb<f32x8> v) { return looked_up(lut, v); });
    const int n = run.x_end - x0 < 8 ? run.x_end - x0 : 8;
    if (table_last) {
      const Pairs t = lookup3d_pairs(lut, out.r, out.g, out.b);
      for (int i = 0; i < n; ++i) {
        write(destination, x0 + i, y, pixel_of(t, i, in[i].w));
      }
    } else {
      const lanes::Pixels pixels(lanes::Channels{{out.r, out.g, out.b, c.c[3]}});
      for (int i = 0; i < n; ++i) {
        write(destination, x0 + i, y, pixels[i]);
      }
    }
  }
}
#endif
