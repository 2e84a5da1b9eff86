// Halation and bloom together. The halation layer holds the source with halation added; the bloom
// layer holds the light that bloom adds (its mask view). A layer whose effect is off was never
// written and is not read. With both effects off the source passes unchanged. The caller's mask
// views show the bloom light, or the light that halation added in grey; bloom's wins when both
// are set.

#include <korvanta/module/light.h>

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_halation_bloom_mixer, Texture2D source, Texture2D destination, Texture2D bloom,
                Texture2D halation, bool bloom_enabled, bool halation_enabled, bool bloom_mask_view,
                bool halation_mask_view) {
  KORVANTA_PER_PIXEL(destination);
  const float4 src = fetch(source, destination, x, y);
  const float4 base = halation_enabled ? fetch(halation, destination, x, y) : src;
  const float4 glow = bloom_enabled ? fetch(bloom, destination, x, y) : src;
  float4 out;
  if (bloom_enabled && bloom_mask_view) {
    out = make_float4(glow.x, glow.y, glow.z, src.w);
  } else if (halation_enabled && halation_mask_view) {
    const float4 a = decode(base);
    const float4 s = decode(src);
    const float m = encode(max(brightest(make_float4(a.x - s.x, a.y - s.y, a.z - s.z, 0.0f)), 0.0f));
    out = make_float4(m, m, m, src.w);
  } else if (bloom_enabled) {
    const float4 b = decode(glow);
    out = add_light(base, max(b.x, 0.0f), max(b.y, 0.0f), max(b.z, 0.0f));
  } else {
    out = base;
  }
  write(destination, x, y, out);
}
