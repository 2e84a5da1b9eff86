// Mixing two images. The first integer option picks how: 0 mixes in linear light (decoded, mixed,
// encoded), any other value mixes the stored values. The second makes the mask's first channel
// weight the opacity when a mask is bound; 0 ignores the mask. A weight of 0 leaves the source
// exactly as it is, a weight of 1 gives the overlay. The source and the overlay are sampled at the
// destination's pixel centres, so either may have another size; of a texture as large as the
// destination only the pixel being written is read, so both may be the destination itself.

#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace {

__device__ __forceinline__ float mix(float a, float b, float w) { return a + (b - a) * w; }

}  // namespace

KORVANTA_KERNEL(kernel_blend, Texture2D source, Texture2D destination, Texture2D overlay, bool has_mask,
                float opacity, int first_option, int second_option, Texture2D mask) {
  KORVANTA_PER_PIXEL(destination);
  const float u = centre(x, destination.width);
  const float v = centre(y, destination.height);
  const float4 a = fetch(source, destination, x, y);
  float w = opacity;
  if (has_mask && second_option != 0) {
    w *= clamp01(sample(mask, u, v).x);
  }
  if (w == 0.0f) {
    write(destination, x, y, a);
    return;
  }
  const float4 b = fetch(overlay, destination, x, y);
  float4 out;
  if (first_option == 0) {
    out = make_float4(encode(mix(decode(a.x), decode(b.x), w)), encode(mix(decode(a.y), decode(b.y), w)),
                      encode(mix(decode(a.z), decode(b.z), w)), mix(a.w, b.w, w));
  } else {
    out = make_float4(mix(a.x, b.x, w), mix(a.y, b.y, w), mix(a.z, b.z, w), mix(a.w, b.w, w));
  }
  write(destination, x, y, out);
}
