// Halation: light that passes the emulsion, reflects off the film base and exposes the
// red-sensitive layer from behind, a warm glow around strong highlights.
//
// The highlight matte of a pixel is a smooth ramp of its brightest encoded channel v that starts
// at `high` and reaches 1 over (1 - low) of the range left above it: `high` is where halation
// begins and `low` hardens the onset. The light that spreads is the linear light of v under that
// matte. The host blurs it (red by the wide radius, green by the narrow one, blue not at all) and
// the layer pass adds it back in linear light: red fully, green by less and never beyond what red
// reaches, blue only by the blue compensation, so the glow is red, then orange, fading to nothing.
//
// `threshold` guarantees that a picture with no pixel above it stays as it is: the glow that such
// a picture could make at most (the spread light of a pixel at the threshold) is taken off the
// spread light before it is added. Below `high` that bound is 0.

#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace {

__device__ __forceinline__ float highlight_matte(float v, float low, float high) {
  const float width = max((1.0f - clamp01(low)) * (1.0f - high), 1.0e-3f);
  return smooth_ramp(high, high + width, v);
}

// The light that spreads from a pixel: linear light of its brightest channel under the matte.
__device__ __forceinline__ float spread_light(float v, float low, float high) {
  const float m = highlight_matte(v, low, high);
  return m > 0.0f ? decode(v) * m : 0.0f;
}

// How strongly the spread light is added, for `strength` = power - min(power) + 1 (1 to 3.5):
// the second blur widens with power, which lowers the glow near its source; the power of 2.5
// more than makes up for that, so the glow grows with power at every distance.
__device__ __forceinline__ float glow_gain(float strength) { return 0.035f * strength * strength * sqrtf(strength); }

}  // namespace

// The highlight matte of the full-resolution source at the mask's size: the largest matte of the
// source texels under each mask pixel, so that small highlights survive the reduction. Grey,
// alpha 1.
KORVANTA_KERNEL(kernel_halation_mask, Texture2D source, Texture2D mask, float low, float high) {
  KORVANTA_PER_PIXEL(mask);
  const float sx = static_cast<float>(source.width) / static_cast<float>(mask.width);
  const float sy = static_cast<float>(source.height) / static_cast<float>(mask.height);
  float m = 0.0f;
  if (sx <= 1.0f && sy <= 1.0f) {
    m = highlight_matte(brightest(fetch(source, mask, x, y)), low, high);
  } else {
    const int i0 = static_cast<int>(floorf(x * sx));
    const int j0 = static_cast<int>(floorf(y * sy));
    const int i1 = max(i0 + 1, static_cast<int>(ceilf((x + 1) * sx)));
    const int j1 = max(j0 + 1, static_cast<int>(ceilf((y + 1) * sy)));
    for (int j = j0; j < j1; ++j) {
      for (int i = i0; i < i1; ++i) {
        m = max(m, highlight_matte(brightest(texel(source, i, j)), low, high));
      }
    }
  }
  write(mask, x, y, make_float4(m, m, m, 1.0f));
}

// The light to spread, from the smoothed working image: in every colour channel, alpha 1.
KORVANTA_KERNEL(kernel_halation_contrast, Texture2D base, Texture2D spread, float low, float high) {
  KORVANTA_PER_PIXEL(spread);
  const float e = spread_light(brightest(fetch(base, spread, x, y)), low, high);
  write(spread, x, y, make_float4(e, e, e, 1.0f));
}

// Adds the spread light (red and green of `spread`, sampled up to the source's size) to the
// source, limited by the film-gate mask; with `mask_view` writes the blurred highlight matte in
// grey instead. `strength` is 1 / (power - min(power) + 1). The smoothed working image, the
// onset, the diffusion and the raw power are already in the spread light and are not read again.
KORVANTA_KERNEL(kernel_halation_layer, Texture2D source, Texture2D destination, Texture2D base, Texture2D spread,
                Texture2D mask, bool mask_view, float opacity, float threshold, float low, float high,
                float global_diffusion, float strength, float blue_compensation, float power, Texture2D gate) {
  (void)base;
  (void)global_diffusion;
  (void)power;
  KORVANTA_PER_PIXEL(destination);
  const float u = centre(x, destination.width);
  const float v = centre(y, destination.height);
  const float4 src = fetch(source, destination, x, y);
  if (mask_view) {
    const float m = clamp01(sample(mask, u, v).x);
    write(destination, x, y, make_float4(m, m, m, src.w));
    return;
  }
  const float k = opacity * gate_weight(gate, u, v);
  if (!(k > 0.0f)) {
    write(destination, x, y, src);
    return;
  }
  const float4 s = sample(spread, u, v);
  const float bound = spread_light(threshold, low, high);
  const float red = max(s.x - bound, 0.0f);
  const float green = max(min(s.y, s.x) - bound, 0.0f);
  const float gain = k * glow_gain(strength > 0.0f ? 1.0f / strength : 1.0f);
  const float r = gain * red;
  const float g = 0.45f * gain * green;
  const float b = 0.5f * clamp01(blue_compensation) * g;
  write(destination, x, y, add_light(src, r, g, b));
}
