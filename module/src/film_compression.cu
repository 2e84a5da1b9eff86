// Film compression: the shoulder of a film stock, pulling highlights towards the white point.
//
// In linear light, with the knee at the working value white * (1 - range): light above the knee
// follows knee + (white - knee) * t / (1 + t), t = (light - knee) / (white - knee), which leaves
// the slope at the knee unchanged and approaches the white point without reaching it; below the
// knee nothing changes. A range of 0 clips at the white point. The curve is taken per channel
// (highlights bleach towards white) and on the brightest channel with the colour's ratios kept;
// `color_density` mixes from the first (0) to the second (1). `impact` mixes the result with the
// source; at impact 0 the source passes unchanged. Alpha passes through.

#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace film_compression {

__device__ __forceinline__ float shoulder(float light, float knee, float white) {
  if (light <= knee) {
    return light;
  }
  if (white <= knee) {
    return white;
  }
  const float span = white - knee;
  const float t = (light - knee) / span;
  return knee + span * (t / (1.0f + t));
}

/// The compressed pixel at an impact above 0.
__device__ __forceinline__ float4 compress(float4 in, float impact, float range, float white_point,
                                           float color_density) {
  const float white = decode(white_point);
  const float knee = decode(white_point * (1.0f - __saturatef(range)));
  const float4 l = decode(in);
  const float4 channels = make_float4(shoulder(l.x, knee, white), shoulder(l.y, knee, white), shoulder(l.z, knee, white), l.w);
  const float peak = max(l.x, max(l.y, l.z));
  const float scale = peak > knee ? shoulder(peak, knee, white) / peak : 1.0f;
  const float4 kept = make_float4(l.x * scale, l.y * scale, l.z * scale, l.w);
  const float d = __saturatef(color_density);
  const float k = min(impact, 1.0f);
  float4 out = lerp(channels, kept, d);
  out = encode(lerp(l, out, k));
  out.w = in.w;
  return peak > knee ? out : in;  // below the knee the source exactly, not its decode encoded again
}

}  // namespace film_compression

KORVANTA_KERNEL(kernel_korvanta_film_compression, Texture2D source, Texture2D destination, float impact, float range,
                float white_point, float color_density) {
  using namespace film_compression;
  KORVANTA_PER_PIXEL(destination);
  const float4 in = read(source, x, y);
  // Impact 0 (or NaN) leaves the source exactly as it is.
  const float4 out = impact > 0.0f ? compress(in, impact, range, white_point, color_density) : in;
  write(destination, x, y, out);
}
