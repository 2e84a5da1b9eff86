#pragma once
// The argument slots of the overlay kernel (module/src/overlay.cu).

namespace korvanta::module::overlay_image {
enum Arg : unsigned { source, destination, image, amount, is_mode_999, is_mode_1000, offset, count };
}
