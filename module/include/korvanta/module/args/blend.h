#pragma once
// Argument slots of the blend kernel (blend.cu).

namespace korvanta::module {

namespace blend {
enum Arg : unsigned { source, destination, overlay, has_mask, opacity, first_option, second_option, mask, count };
}  // namespace blend

}  // namespace korvanta::module
