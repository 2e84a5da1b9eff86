#pragma once
// Argument slots of the film kernels (module/src/film.cu): the film and print profile, the
// normalisation before the film profile, and film expand.

namespace korvanta::module {

namespace korvanta_film_profile {
enum Arg : unsigned {
  source,
  destination,
  normal_lut,       ///< the stock at its box speed
  pushed_lut,       ///< the stock pushed (push/pull above 0)
  pulled_lut,       ///< the stock pulled (push/pull below 0)
  amount,           ///< 0 the source, 1 the profile
  push_pull,        ///< exposure correction in stops
  normal_weight,    ///< share of the box-speed table: exp(-2 push_pull^2)
  compression,      ///< roll off the light above the tables' range
  compression_impact,
  compensate_paper, ///< the tables' black taken as the film base
  count
};
}  // namespace korvanta_film_profile

namespace korvanta_clut_normalize {
enum Arg : unsigned { source, destination, full_range, count };
}  // namespace korvanta_clut_normalize

namespace film_expand {
enum Arg : unsigned { source, destination, blacks, whites, impact, mode, count };
}  // namespace film_expand

}  // namespace korvanta::module
