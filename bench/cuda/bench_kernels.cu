// Kernels of the speed benchmarks, built into a module of their own.

#include <korvanta/module/kernel.h>

using namespace korvanta::module;

// Sixteen bilinear samples around the pixel's centre in the source, averaged: the cost of one
// linear-filtered fetch.
KORVANTA_KERNEL(bench_sample16, Texture2D source, Texture2D destination) {
  KORVANTA_PER_PIXEL(destination);
  const float u = centre(x, destination.width);
  const float v = centre(y, destination.height);
  const float du = 0.37f / static_cast<float>(source.width);
  const float dv = 0.29f / static_cast<float>(source.height);
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  for (int k = 0; k < 16; ++k) {
    const float4 s = sample(source, u + (k % 4 - 1.5f) * du, v + (k / 4 - 1.5f) * dv);
    sum = make_float4(sum.x + s.x, sum.y + s.y, sum.z + s.z, sum.w + s.w);
  }
  const float n = 1.0f / 16.0f;
  write(destination, x, y, make_float4(sum.x * n, sum.y * n, sum.z * n, sum.w * n));
}
