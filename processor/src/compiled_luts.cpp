/*
 * Computes lookup cubes for the stream encodings at run time and hands out descriptors that point
 * into them. A request selects a template instance of pair(), whose static Pair is built on first
 * use from an Encoding and then lives until the program exits. Later requests for the same
 * encoding return the same descriptors without any computation.
 */
#include <korvanta/processor/compiled_luts.h>

#include <array>
#include <vector>

#include <korvanta/processor/colour_spaces.h>

namespace korvanta::processor {

namespace {

using colour::Matrix3;
using Curve = double (*)(double);

// A stream encoding: its primaries as seen from Rec.709 light, and its curve both ways.
struct Encoding {
  Matrix3 from_rec709;
  Curve encode;
  Curve decode;
};

constexpr Matrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// cineon_log leaves the switch and shares the final return with any value outside the enumerators.
// Its identity matrix keeps the Rec.709 primaries, so the curve alone changes the values.
Encoding encoding(CompiledLutPair pair) {
  switch (pair) {
    case CompiledLutPair::aces_cct_ap1:
      return {colour::rec709_to_ap1(), colour::acescct_encode, colour::acescct_decode};
    case CompiledLutPair::dvr_wg_rec709:
      return {colour::rec709_to_davinci_wide_gamut(), colour::rec709_oetf, colour::rec709_oetf_inverse};
    case CompiledLutPair::dvr_wg_intermediate:
      return {colour::rec709_to_davinci_wide_gamut(), colour::davinci_intermediate_encode,
              colour::davinci_intermediate_decode};
    case CompiledLutPair::cineon_log:
      break;
  }
  return {identity, colour::cineon_encode, colour::cineon_decode};
}

// A table as the program stores it: the two 64-bit integers of its header, then the floats.
struct Table {
  std::int64_t size = compiled_lut_size;
  std::int64_t channels = compiled_lut_channels;
  std::vector<float> data;

  // The descriptor borrows the float storage. It stays valid while this table lives and its vector
  // is not resized.
  CompiledLut descriptor() const {
    return CompiledLut{true, static_cast<std::int32_t>(size), static_cast<std::int32_t>(channels), data.data()};
  }
};

// Expects the row-major layout that colour_spaces produces: each output is one row of three times
// the column vector.
std::array<double, 3> apply(const Matrix3& m, const std::array<double, 3>& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// Fills a cube by evaluating `f` at every node's coordinates in [0, 1].
template <class F>
Table make_table(F f) {
  Table table;
  const auto n = static_cast<std::size_t>(compiled_lut_size);
  table.data.resize(n * n * n * static_cast<std::size_t>(compiled_lut_channels));
  // The first node sits at 0 and the last at 1, which needs at least two nodes per axis; 33 nodes
  // would give a step of 1/32.
  const double step = 1.0 / static_cast<double>(n - 1);
  float* out = table.data.data();
  // Red varies fastest and blue slowest, so node (r, g, b) starts at float ((b * n + g) * n + r) *
  // 4. Four floats are written per node, so compiled_lut_channels has to be 4 for the vector to
  // fit.
  for (std::size_t b = 0; b < n; ++b)
    for (std::size_t g = 0; g < n; ++g)
      for (std::size_t r = 0; r < n; ++r) {
        const std::array<double, 3> value = f({r * step, g * step, b * step});
        *out++ = static_cast<float>(value[0]);
        *out++ = static_cast<float>(value[1]);
        *out++ = static_cast<float>(value[2]);
        *out++ = 1.0f;
      }
  return table;
}

// Members initialise in declaration order, so descriptors must stay last: it takes pointers from
// the two finished tables. A copied Pair would still point into the tables of its source.
struct Pair {
  Table to_stream;
  Table to_working;
  CompiledLuts descriptors;

  explicit Pair(const Encoding& e)
      : to_stream(make_table([&](std::array<double, 3> v) {
          // The node coordinates are working-encoded values. They are decoded to linear light
          // first, because the primaries matrix holds for light and not for encoded values.
          for (double& c : v) c = colour::working_decode(c);
          std::array<double, 3> stream = apply(e.from_rec709, v);
          for (double& c : stream) c = e.encode(c);
          return stream;
        })),
        to_working(make_table([&, to_rec709 = colour::inverse(e.from_rec709)](std::array<double, 3> v) {
          for (double& c : v) c = e.decode(c);
          return apply(to_rec709, v);
        })),
        descriptors{to_stream.descriptor(), to_working.descriptor()} {}
};

template <CompiledLutPair P>
const Pair& pair() {
  // Each encoding has its own static, so only what is asked for gets computed. The language makes
  // concurrent first calls wait for one construction.
  static const Pair tables(encoding(P));
  return tables;
}

}  // namespace

const CompiledLuts& compiled_luts(CompiledLutPair which) {
  switch (which) {
    case CompiledLutPair::aces_cct_ap1:
      return pair<CompiledLutPair::aces_cct_ap1>().descriptors;
    case CompiledLutPair::dvr_wg_rec709:
      return pair<CompiledLutPair::dvr_wg_rec709>().descriptors;
    case CompiledLutPair::dvr_wg_intermediate:
      return pair<CompiledLutPair::dvr_wg_intermediate>().descriptors;
    case CompiledLutPair::cineon_log:
      break;
  }
  return pair<CompiledLutPair::cineon_log>().descriptors;
}

}  // namespace korvanta::processor
