// The colour-checker chart: a grid of rows x cols square patches, centred in the destination on a
// dark neutral surround (L* 20). Each patch fills 80% of its cell, leaving a gap between patches.
// Patch values are CIELAB under D50, three floats per patch, row after row; they are converted
// into the working space: Bradford-adapted to D65, linear Rec.709, then encoded with the 1/2.2
// power (sign kept, so colours outside the gamut survive). Alpha is 1. The source is not read:
// the chart replaces the image.

#include <korvanta/module/light.h>

using namespace korvanta::module;

// Named, since the toolkit build compiles every kernel source as one translation unit.
namespace color_checker {

__device__ __forceinline__ float lab_inverse(float t) {
  const float delta = 6.0f / 29.0f;
  return t > delta ? t * t * t : 3.0f * delta * delta * (t - 4.0f / 29.0f);
}

__device__ __forceinline__ float4 working_from_lab(float l, float a, float b) {
  const float fy = (l + 16.0f) / 116.0f;
  const float x = 0.96422f * lab_inverse(fy + a / 500.0f);
  const float y = lab_inverse(fy);
  const float z = 0.82521f * lab_inverse(fy - b / 200.0f);
  // XYZ (D50) to linear Rec.709: the Rec.709 matrix after the Bradford adaptation to D65.
  const float r = 3.1338560f * x - 1.6168665f * y - 0.4906148f * z;
  const float g = -0.9787683f * x + 1.9161414f * y + 0.0334541f * z;
  const float bl = 0.0719453f * x - 0.2289914f * y + 1.4052427f * z;
  return encode(make_float4(r, g, bl, 1.0f));
}

}  // namespace color_checker

using color_checker::working_from_lab;

KORVANTA_KERNEL(kernel_color_checker, Texture2D /*source*/, Texture2D destination, const float* chart, int rows,
                int cols) {
  KORVANTA_PER_PIXEL(destination);
  float4 colour = working_from_lab(20.0f, 0.0f, 0.0f);
  if (rows > 0 && cols > 0) {
    const float width = static_cast<float>(destination.width);
    const float height = static_cast<float>(destination.height);
    const float cell = min(width / cols, height / rows);
    const float left = 0.5f * (width - cell * cols);
    const float top = 0.5f * (height - cell * rows);
    const float u = (x + 0.5f - left) / cell;
    const float v = (y + 0.5f - top) / cell;
    const int column = static_cast<int>(floorf(u));
    const int row = static_cast<int>(floorf(v));
    const float fu = u - column, fv = v - row;
    if (column >= 0 && column < cols && row >= 0 && row < rows && fu >= 0.1f && fu < 0.9f && fv >= 0.1f &&
        fv < 0.9f) {
      const float* patch = chart + 3 * (row * cols + column);
      colour = working_from_lab(patch[0], patch[1], patch[2]);
    }
  }
  write(destination, x, y, colour);
}
