#pragma once
// Argument slots of the print kernels (module/src/print.cu): the print table and the frame's
// print, saturation and the colour head with split toning.

namespace korvanta::module {

namespace film_print_lut {
enum Arg : unsigned {
  identity,           ///< the identity table the print table is rendered from
  lut,                ///< the print table written
  exposure,           ///< stops
  emulation,          ///< the print film's range limiter
  tonal_contrast,     ///< -0.5 to 0.5
  print_density,      ///< the print's density range
  color_density,      ///< -1 to 1
  print_model,        ///< the print curve's mid-grey contrast in hundredths of a gamma of 2
  count
};
}  // namespace film_print_lut

namespace film_print {
enum Arg : unsigned { source, destination, lut, strength, count };
}  // namespace film_print

namespace film_saturation {
enum Arg : unsigned { source, destination, reserved, saturation, count };
}  // namespace film_saturation

namespace color_head {
enum Arg : unsigned {
  source,
  destination,
  mask,               ///< the film gate; a 1 x 1 texture stands for none
  yellow,             ///< -1 to 1: towards yellow (less blue) or blue
  magenta,            ///< -1 to 1: towards magenta (less green) or green
  cyan,               ///< -1 to 1: towards cyan (less red) or red
  unit,
  preserve_exposure,  ///< 0 to 1
  shadows,            ///< tone of the shadows: warm above 0, cool below
  midtones,
  highlights,
  opacity,
  density_mode,       ///< 2 keeps each pixel's density (its brightest channel), 0 does not
  red_gain,           ///< the filtration's gain of encoded red, from the filters and preserve_exposure
  green_gain,
  blue_gain,
  count
};
}  // namespace color_head

}  // namespace korvanta::module
