// The output tool's total impact: the processed image mixed in linear light with the unprocessed
// frame. A factor of 1 gives the processed image exactly, 0 the unprocessed frame exactly.

#include <korvanta/module/light.h>

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_korvanta_output_blend, Texture2D source, Texture2D destination, Texture2D original,
                float factor) {
  KORVANTA_PER_PIXEL(destination);
  const float4 processed = fetch(source, destination, x, y);
  const float4 frame = fetch(original, destination, x, y);
  float4 out;
  if (factor >= 1.0f) {
    out = processed;
  } else if (factor <= 0.0f) {
    out = frame;
  } else {
    const float4 p = decode(processed);
    const float4 f = decode(frame);
    const float w = factor;
    out = encode(make_float4(f.x + (p.x - f.x) * w, f.y + (p.y - f.y) * w, f.z + (p.z - f.z) * w,
                             frame.w + (processed.w - frame.w) * w));
  }
  write(destination, x, y, out);
}
