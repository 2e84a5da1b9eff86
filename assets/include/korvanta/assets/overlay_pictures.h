#pragma once

/// The compiled-in pictures of the false-colour legend, drawn over the frame by the false-colour
/// monitor view: 3840 x 2160 PNG files, 8-bit RGBA, transparent but for the legend at the left.

#include "korvanta/assets/png_info.h"

namespace korvanta {

/// An opaque vertical strip at x 163 to 222, y 151 to 2008: a linear grey ramp, white at the top,
/// black at the bottom.
EncodedImage false_color_gradient_picture();

/// A grey panel (127, alpha 129) at x 0 to 162, y 105 to 2054, with the white labels "109", "50"
/// and "0", each with a tick on the panel's right edge level with the strip's top, middle and
/// bottom.
EncodedImage false_color_scale_picture();

}  // namespace korvanta
