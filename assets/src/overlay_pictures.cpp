/*
 * Each function returns the first picture of its embedded set, which must not be empty.
 */
#include "korvanta/assets/overlay_pictures.h"

#include "embedded_assets.h"

namespace korvanta {

EncodedImage false_color_gradient_picture() { return embedded::overlay_false_color_gradient().front(); }

EncodedImage false_color_scale_picture() { return embedded::overlay_false_color_scale().front(); }

}  // namespace korvanta
