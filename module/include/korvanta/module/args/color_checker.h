#pragma once
// Argument slots of the colour-checker chart (color_checker.cu).

namespace korvanta::module {

namespace color_checker {
enum Arg : unsigned { source, destination, chart, rows, columns, count };
}  // namespace color_checker

}  // namespace korvanta::module
