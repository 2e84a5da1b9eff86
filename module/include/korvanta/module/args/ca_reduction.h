#pragma once
// Argument slots of the chromatic-aberration reduction (ca_reduction.cu).

namespace korvanta::module {

namespace ca_reduction_overlay {
enum Arg : unsigned { source, destination, edges, blurred, amount, spread, count };
}  // namespace ca_reduction_overlay

namespace ca_reduction {
enum Arg : unsigned { source, destination, mask, averaged, count };
}  // namespace ca_reduction

}  // namespace korvanta::module
