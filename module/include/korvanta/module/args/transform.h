/*
 * Numbers the arguments of three kernels by position, so that each enumerator is its argument's
 * slot and the closing count equals their number.
 */
#pragma once
// Argument slots of the kernels of module/src/transform.cu.

namespace korvanta::module::transformation {
enum Arg : unsigned { source, destination, scale_x, scale_y, translate_x, translate_y, angle, count };
}

namespace korvanta::module::gate_weave {
enum Arg : unsigned { snapshot, destination, scale, translate_x, translate_y, angle, linear, count };
}

namespace korvanta::module::linear_light {
enum Arg : unsigned { source, linear, count };
}
