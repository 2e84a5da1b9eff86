// The edge strength of a smoothed picture ("kernel_derivative_edges"): the luminance Y (Rec.709
// weights of the stored values, so that edges weigh as they are seen) is differenced across
// 2 w pixels in x and in y, w = max(width, 0.5), and the contrast m = |(dY/dx, dY/dy)| * w
// saturates as e = 1 - exp(-strength * m): 0 on flat areas, towards 1 on strong edges. The edge
// map holds e in R, G and B and 1 in alpha. The picture read is not the one written.

#include <korvanta/module/kernel.h>

using namespace korvanta::module;

namespace {

__device__ __forceinline__ float luma(float4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

}  // namespace

KORVANTA_KERNEL(kernel_derivative_edges, Texture2D smoothed, Texture2D edges, float width, float strength) {
  KORVANTA_PER_PIXEL(edges);
  const float w = max(width, 0.5f);
  const float u = centre(x, edges.width);
  const float v = centre(y, edges.height);
  const float du = w / static_cast<float>(smoothed.width);
  const float dv = w / static_cast<float>(smoothed.height);
  const float gx = luma(sample(smoothed, u + du, v)) - luma(sample(smoothed, u - du, v));
  const float gy = luma(sample(smoothed, u, v + dv)) - luma(sample(smoothed, u, v - dv));
  const float m = 0.5f * sqrtf(gx * gx + gy * gy);
  const float e = 1.0f - expf(-max(strength, 0.0f) * m);
  write(edges, x, y, make_float4(e, e, e, 1.0f));
}
