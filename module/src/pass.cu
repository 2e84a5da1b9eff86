// The copy kernel: source into destination, converting pixel format and, when the sizes differ,
// sampling the source bilinearly at the destination's pixel centres.

#include <korvanta/module/kernel.h>

using namespace korvanta::module;

KORVANTA_KERNEL(kernel_korvanta_pass, Texture2D source, Texture2D destination) {
  KORVANTA_PER_PIXEL(destination);
  const bool same_size = source.width == destination.width && source.height == destination.height;
  const float4 v = same_size ? read(source, x, y)
                             : sample(source, centre(x, destination.width), centre(y, destination.height));
  write(destination, x, y, v);
}
