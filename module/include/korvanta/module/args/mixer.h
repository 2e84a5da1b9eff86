#pragma once
// Argument slots of the halation and bloom mixer (mixer.cu).

namespace korvanta::module {

namespace halation_bloom_mixer {
enum Arg : unsigned {
  source,
  destination,
  bloom,
  halation,
  bloom_enabled,
  halation_enabled,
  bloom_mask_view,
  halation_mask_view,
  count
};
}  // namespace halation_bloom_mixer

}  // namespace korvanta::module
