// Separable neighbourhood filters, one line of the neighbourhood per launch: the 2r + 1 texels of
// the input along `direction` (1, 0) or (0, 1) around the output pixel, texels beyond the edge
// mirrored. The host runs a row launch and a column launch, which together cover the square.
// The output pixel's centre maps onto the input at normalized coordinates, so the input may have
// another size than the output.
//
// - "kernel_dilate": every channel takes the largest value of the line;
// - "kernel_erode": every channel takes the smallest;
// - "kernel_saturation_average": the pixel keeps its luminance Y (Rec.709 weights of the stored
//   values) and hue and takes the mean chroma of the line, chroma being max(r, g, b) -
//   min(r, g, b): rgb = Y + (rgb - Y) * mean / own. The chroma of the result is exactly the mean,
//   so a row launch followed by a column launch averages chroma over the square. Grey pixels stay
//   grey; alpha passes.
// Radius 0 leaves every pixel as it is.

#include <korvanta/module/light.h>

using namespace korvanta::module;

namespace {

// The input texel under the centre of output pixel (x, y).
__device__ __forceinline__ int2 input_texel(const Texture2D& input, const Texture2D& output, int x, int y) {
  if (input.width == output.width && input.height == output.height) {
    return make_int2(x, y);
  }
  const int i = static_cast<int>(floorf((x + 0.5f) * input.width / output.width));
  const int j = static_cast<int>(floorf((y + 0.5f) * input.height / output.height));
  return make_int2(min(i, static_cast<int>(input.width) - 1), min(j, static_cast<int>(input.height) - 1));
}

__device__ __forceinline__ float chroma(float4 c) { return max(c.x, max(c.y, c.z)) - min(c.x, min(c.y, c.z)); }

template <bool Largest, class V>
__device__ __forceinline__ float4 extreme(const V& input, const V& output, int x, int y, int radius, int2 d) {
  const int2 p = input_texel(input, output, x, y);
  float4 v = texel(input, p.x, p.y);
  for (int k = 1; k <= radius; ++k) {
    const float4 a = texel(input, p.x + k * d.x, p.y + k * d.y);
    const float4 b = texel(input, p.x - k * d.x, p.y - k * d.y);
    v = Largest ? max4(v, max4(a, b)) : min4(v, min4(a, b));
  }
  return v;
}

}  // namespace

KORVANTA_KERNEL(kernel_dilate, Texture2D input, Texture2D output, int radius, int2 direction) {
  KORVANTA_PER_PIXEL(output);
  write(output, x, y, extreme<true>(input, output, x, y, radius, direction));
}

KORVANTA_KERNEL(kernel_erode, Texture2D input, Texture2D output, int radius, int2 direction) {
  KORVANTA_PER_PIXEL(output);
  write(output, x, y, extreme<false>(input, output, x, y, radius, direction));
}

KORVANTA_KERNEL(kernel_saturation_average, Texture2D input, Texture2D output, int radius, int2 direction) {
  KORVANTA_PER_PIXEL(output);
  const int2 p = input_texel(input, output, x, y);
  const float4 c = texel(input, p.x, p.y);
  const float own = chroma(c);
  float sum = own;
  for (int k = 1; k <= radius; ++k) {
    sum += chroma(texel(input, p.x + k * direction.x, p.y + k * direction.y));
    sum += chroma(texel(input, p.x - k * direction.x, p.y - k * direction.y));
  }
  const float mean = sum / static_cast<float>(2 * max(radius, 0) + 1);
  if (!(own > 0.0f) || mean == own) {
    write(output, x, y, c);
    return;
  }
  const float luma = 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
  const float s = mean / own;
  write(output, x, y, make_float4(luma + (c.x - luma) * s, luma + (c.y - luma) * s, luma + (c.z - luma) * s, c.w));
}
