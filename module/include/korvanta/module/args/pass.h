#pragma once
// Argument slots of the pass kernel (pass.cu).

namespace korvanta::module {

namespace korvanta_pass {
enum Arg : unsigned { source, destination, count };
}  // namespace korvanta_pass

}  // namespace korvanta::module
