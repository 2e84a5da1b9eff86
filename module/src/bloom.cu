// Bloom: a soft glow that the bright parts of the picture spread over their surroundings. The
// emitter chain works on linear light from its threshold on: the emitter, the masked emitter, the
// inverse mask and the diffused glow all hold linear light, so the blurs between them spread light,
// not encoded values. Only the final blend encodes again.

#include <korvanta/module/light.h>

using namespace korvanta::module;

// The linear light of each pixel whose brightest channel rises above `threshold`, with a smooth
// transition over `falloff` of the range above it. Alpha 1.
KORVANTA_KERNEL(kernel_glowUpperThreshold, Texture2D source, Texture2D destination, float threshold, float falloff) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const float width = max(clamp01(falloff) * (1.0f - threshold), 0.0f);
  const float w = smooth_ramp(threshold, threshold + width, brightest(c));
  const float4 l = decode(c);
  write(destination, x, y,
        w > 0.0f ? make_float4(max(l.x, 0.0f) * w, max(l.y, 0.0f) * w, max(l.z, 0.0f) * w, 1.0f)
                 : make_float4(0.0f, 0.0f, 0.0f, 1.0f));
}

// The edges of the emitter: the gradient of its luminance against the luminance itself, so that the
// rim of a small light counts as much as that of a large one. With `reversed` 1 minus that, which
// is 1 inside smooth light and 0 at sharp edges. Grey, alpha 1.
KORVANTA_KERNEL(kernel_glowReveresedEdges, Texture2D source, Texture2D destination, bool reversed) {
  KORVANTA_PER_PIXEL(destination);
  const float l = luminance(texel(source, x, y));
  const float gx = luminance(texel(source, x + 1, y)) - luminance(texel(source, x - 1, y));
  const float gy = luminance(texel(source, x, y + 1)) - luminance(texel(source, x, y - 1));
  const float e = clamp01(0.5f * sqrtf(gx * gx + gy * gy) / (l + 1.0e-3f));
  const float m = reversed ? 1.0f - e : e;
  write(destination, x, y, make_float4(m, m, m, 1.0f));
}

// The emitter's light times `gain`, in place.
KORVANTA_KERNEL(kernel_glowBrightness, Texture2D source, Texture2D destination, float gain) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  write(destination, x, y, make_float4(c.x * gain, c.y * gain, c.z * gain, c.w));
}

// The emitter's light weighted by the blurred inverse mask, in place: light near sharp rims glows
// less than broad light.
KORVANTA_KERNEL(kernel_glowBlendInverseMask, Texture2D source, Texture2D destination, Texture2D inverse_mask) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(source, destination, x, y);
  const float m = clamp01(fetch(inverse_mask, destination, x, y).x);
  write(destination, x, y, make_float4(c.x * m, c.y * m, c.z * m, c.w));
}

// The emitter held back from fine detail: its light times 1 minus the edge mask.
KORVANTA_KERNEL(kernel_glowMaskBlender, Texture2D emitter, Texture2D destination, Texture2D edges) {
  KORVANTA_PER_PIXEL(destination);
  const float4 c = fetch(emitter, destination, x, y);
  const float k = 1.0f - clamp01(fetch(edges, destination, x, y).x);
  write(destination, x, y, make_float4(c.x * k, c.y * k, c.z * k, 1.0f));
}

// The diffused glow (linear light at the working size) added to the full-resolution source:
// impact scales it, saturation 0 makes it neutral and 1 keeps its colour, the film-gate mask
// limits it. The source's own lights (where the emitter glows) are kept by `lights_level`: 1
// keeps them, 0 lets the glow replace them. With `mask_view` the added light alone is written.
// Impact 0 with the lights kept leaves the source exactly as it is.
KORVANTA_KERNEL(kernel_glowBlender, Texture2D glow, Texture2D destination, Texture2D source, Texture2D emitter,
                bool mask_view, float lights_level, float impact, float saturation, Texture2D gate) {
  KORVANTA_PER_PIXEL(destination);
  const float u = centre(x, destination.width);
  const float v = centre(y, destination.height);
  const float4 src = fetch(source, destination, x, y);
  const float4 g = sample(glow, u, v);
  const float l = luminance(g);
  const float k = impact * gate_weight(gate, u, v);
  const float r = max(k * (l + saturation * (g.x - l)), 0.0f);
  const float gr = max(k * (l + saturation * (g.y - l)), 0.0f);
  const float b = max(k * (l + saturation * (g.z - l)), 0.0f);
  if (mask_view) {
    write(destination, x, y, make_float4(encode(r), encode(gr), encode(b), src.w));
    return;
  }
  const float keep = 1.0f - (1.0f - clamp01(lights_level)) * clamp01(luminance(sample(emitter, u, v)));
  if (keep == 1.0f) {
    write(destination, x, y, add_light(src, r, gr, b));
    return;
  }
  const float4 s = decode(src);
  write(destination, x, y, make_float4(encode(s.x * keep + r), encode(s.y * keep + gr), encode(s.z * keep + b), src.w));
}
