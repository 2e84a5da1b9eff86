// Crop, flip and quarter turns. Every read goes through mirror addressing, so a destination larger
// than the source allows never reads outside it.

#include <korvanta/module/kernel.h>

using namespace korvanta::module;

// destination(x, y) = source(x + left, y + top)
KORVANTA_KERNEL(kernel_crop, Texture2D source, Texture2D destination, int left, int top) {
  KORVANTA_PER_PIXEL(destination);
  write(destination, x, y, texel(source, x + left, y + top));
}

// horizontal mirrors left and right (mode bit 0), vertical top and bottom (mode bit 1).
KORVANTA_KERNEL(kernel_flip, Texture2D source, Texture2D destination, bool horizontal, bool vertical) {
  KORVANTA_PER_PIXEL(destination);
  const int sx = horizontal ? static_cast<int>(source.width) - 1 - x : x;
  const int sy = vertical ? static_cast<int>(source.height) - 1 - y : y;
  write(destination, x, y, texel(source, sx, sy));
}

// Mode 0 keeps the orientation, 2 turns a quarter counter-clockwise, any other mode a quarter
// clockwise; so modes 1 and 2 undo each other.
KORVANTA_KERNEL(kernel_rotate90, Texture2D source, Texture2D destination, int mode) {
  KORVANTA_PER_PIXEL(destination);
  int sx = x;
  int sy = y;
  if (mode == 2) {
    sx = static_cast<int>(source.width) - 1 - y;
    sy = x;
  } else if (mode != 0) {
    sx = y;
    sy = static_cast<int>(source.height) - 1 - x;
  }
  write(destination, x, y, texel(source, sx, sy));
}
