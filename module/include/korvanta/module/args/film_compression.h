#pragma once
// Argument slots of the film compression (film_compression.cu).

namespace korvanta::module {

namespace korvanta_film_compression {
enum Arg : unsigned { source, destination, impact, range, white_point, color_density, count };
}  // namespace korvanta_film_compression

}  // namespace korvanta::module
