#pragma once
// Argument slots of the output blend (output_blend.cu).

namespace korvanta::module {

namespace korvanta_output_blend {
enum Arg : unsigned { source, destination, original, factor, count };
}  // namespace korvanta_output_blend

}  // namespace korvanta::module
