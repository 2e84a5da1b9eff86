#pragma once
// Argument slots of the edge detector (edges.cu).

namespace korvanta::module {

namespace derivative_edges {
enum Arg : unsigned { source, destination, width, strength, count };
}  // namespace derivative_edges

}  // namespace korvanta::module
