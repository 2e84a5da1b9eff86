// Mixing two images. The first integer option picks how: 0 mixes in linear light (decoded, mixed,
// encoded), any other value mixes the stored values. The second makes the mask's first channel
// weight the opacity when a mask is bound; 0 ignores the mask. A weight of 0 leaves the source
// exactly as it is, a weight of 1 gives the overlay. The source and the overlay are sampled at the
// destination's pixel centres, so either may have another size; of a texture as large as the
// destination only the pixel being written is read, so both may be the destination itself.

#include <korvanta/module/light.h>

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_blend, Texture2D source, Texture2D destination, Texture2D overlay, bool has_mask,
                float opacity, int first_option, int second_option, Texture2D mask) {
  KORVANTA_PER_PIXEL(destination);
  const float4 a = fetch(source, destination, x, y);
  const float4 b = fetch(overlay, destination, x, y);
  const bool masked = has_mask && second_option != 0;
  const float w = masked ? opacity * clamp01(sample(mask, centre(x, destination.width), centre(y, destination.height)).x)
                         : opacity;
  const float4 out = w == 0.0f ? a : (first_option == 0 ? encode(mix(decode(a), decode(b), w)) : mix(a, b, w));
  write(destination, x, y, out);
}
