#pragma once
// The colour tables compiled into the program: four pairs, generated on first use from the
// encodings of korvanta/processor/colour_spaces.h.
//
// Every table is a 65-point cube of RGBA floats, red varying fastest, then green, then blue; alpha
// is 1. Of a pair, the first table serves direction 0 of the stream transform (working space into
// the stream's space) and the second direction 1 (stream's space into the working space):
// - first: indexed by working-space values in [0, 1]; holds the stream's code values;
// - second: indexed by the stream's code values in [0, 1]; holds linear Rec.709 light, which the
//   stream transform encodes into the working space after sampling. Linear values keep the
//   stream's linear toe and its matrix exact under trilinear filtering, where encoded ones would
//   bend sharply near black.

#include <cstddef>
#include <cstdint>

#include <korvanta/states/stream_space.h>

namespace korvanta::processor {

/// The pairs in their fixed order.
enum class CompiledLutPair : int {
  aces_cct_ap1 = 0,
  dvr_wg_rec709 = 1,
  dvr_wg_intermediate = 2,
  cineon_log = 3,
};

inline constexpr std::int64_t compiled_lut_size = 65;
inline constexpr std::int64_t compiled_lut_channels = 4;

struct CompiledLuts {
  CompiledLut first;   ///< direction 0: working space to stream
  CompiledLut second;  ///< direction 1: stream to working space
};

/// The descriptors of a pair; the tables are generated at the first call for that pair (thread-safe)
/// and live until the process ends.
const CompiledLuts& compiled_luts(CompiledLutPair pair);

}  // namespace korvanta::processor
