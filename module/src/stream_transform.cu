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

__device__ __forceinline__ float signed_pow(float v, float p) { return v < 0.0f ? -powf(-v, p) : powf(v, p); }

__device__ __forceinline__ bool skipped(const Matrix4& a) {
  bool identity = true, zero = true;
  for (int i = 0; i < 16; ++i) {
    identity = identity && a.m[i] == ((i % 5 == 0) ? 1.0f : 0.0f);
    zero = zero && a.m[i] == 0.0f;
  }
  return identity || zero;
}

__device__ __forceinline__ float4 apply_matrix(const Matrix4& a, float4 c) {
  if (skipped(a)) {
    return c;
  }
  const float4 l = decode(c);
  const float4 r = make_float4(a.m[0] * l.x + a.m[4] * l.y + a.m[8] * l.z, a.m[1] * l.x + a.m[5] * l.y + a.m[9] * l.z,
                               a.m[2] * l.x + a.m[6] * l.y + a.m[10] * l.z, c.w);
  return encode(r);
}

__device__ __forceinline__ bool power_usable(const ParamsA& f) { return f.p[0] != 0.0f && f.p[2] != 0.0f && f.p[4] != 0.0f; }

__device__ __forceinline__ float to_stream(const ParamsA& f, float w) {
  return f.p[4] * signed_pow(f.p[2] * w + f.p[1], f.p[0]) + f.p[3];
}

__device__ __forceinline__ float to_working(const ParamsA& f, float s) {
  return (signed_pow((s - f.p[3]) / f.p[4], 1.0f / f.p[0]) - f.p[1]) / f.p[2];
}

__device__ __forceinline__ float4 function_to_stream(const ParamsA& f, float4 c) {
  if (f.flag != power_function || !power_usable(f)) {
    return c;
  }
  return make_float4(to_stream(f, c.x), to_stream(f, c.y), to_stream(f, c.z), c.w);
}

__device__ __forceinline__ float4 function_to_working(const ParamsA& f, float4 c) {
  if (f.flag != power_function || !power_usable(f)) {
    return c;
  }
  return make_float4(to_working(f, c.x), to_working(f, c.y), to_working(f, c.z), c.w);
}

__device__ __forceinline__ float4 rgb_of(float4 table, float alpha) { return make_float4(table.x, table.y, table.z, alpha); }

}  // namespace stream_transform

using namespace stream_transform;

KORVANTA_KERNEL(kernel_stream_transform_ext, Texture2D source, Texture2D destination, Texture3D lut, ParamsA params_a,
                ParamsB params_b, Matrix4 matrix_a, Matrix4 matrix_b, int direction, bool apply_lut,
                bool apply_function, float impact) {
  (void)params_b;
  KORVANTA_PER_PIXEL(destination);
  const bool same_size = source.width == destination.width && source.height == destination.height;
  const float4 in = same_size ? read(source, x, y) : sample(source, centre(x, destination.width), centre(y, destination.height));
  const bool table = apply_lut && lut.width > 1;
  float4 out = in;
  if (direction == 1) {
    if (table) {
      out = encode(rgb_of(lookup3d(lut, make_float3(out.x, out.y, out.z)), in.w));
    }
    if (apply_function) {
      out = apply_matrix(matrix_a, function_to_working(params_a, out));
    }
  } else if (direction == 0) {
    if (apply_function) {
      out = function_to_stream(params_a, apply_matrix(matrix_b, out));
    }
    if (table) {
      out = rgb_of(lookup3d(lut, make_float3(out.x, out.y, out.z)), in.w);
    }
  }
  if (impact < 1.0f) {
    const float k = max(impact, 0.0f);
    out = make_float4(in.x + k * (out.x - in.x), in.y + k * (out.y - in.y), in.z + k * (out.z - in.z), in.w);
  }
  write(destination, x, y, out);
}
