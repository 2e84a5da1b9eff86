/*
 * Checks the colour encodings in layers: single curve values, curve inverses, the gamut matrices,
 * and then the lookup tables that combine them. The table test takes its expected values from the
 * same curve and matrix functions, so it relies on the earlier tests to show that those are right.
 * Tables come from compiled_luts, which hands back the same object for a given pair each time.
 */
#include <cmath>
#include <functional>

#include <gmock/gmock.h>

#include <korvanta/processor/colour_spaces.h>
#include <korvanta/processor/compiled_luts.h>
#include <korvanta/states/color_matrices.h>

namespace korvanta::processor {
namespace {

using namespace colour;

// One known point of a curve. The name becomes part of the test's name, so it has to be unique and
// hold only letters, digits and underscores.
struct CurvePoint {
  const char* name;
  double (*encode)(double);
  double linear;
  double encoded;
};

// Values from each encoding's published definition.
const CurvePoint curve_points[] = {
    {"acescct_mid_grey", acescct_encode, 0.18, 0.4135884},
    {"acescct_black", acescct_encode, 0.0, 0.0729055341958355},
    {"acescct_toe_end", acescct_encode, 0.0078125, 0.155251141552511},
    {"acescct_one", acescct_encode, 1.0, 9.72 / 17.52},
    {"intermediate_mid_grey", davinci_intermediate_encode, 0.18, 0.336043},
    {"intermediate_toe", davinci_intermediate_encode, 0.001, 0.01044426855},
    {"rec709_toe", rec709_oetf, 0.017, 0.0765},
    {"rec709_mid_grey", rec709_oetf, 0.18, 0.409008},
    {"rec709_white", rec709_oetf, 1.0, 1.0},
    {"cineon_white", cineon_encode, 1.0, 685.0 / 1023.0},
    {"cineon_black", cineon_encode, 0.0, 95.0 / 1023.0},
    {"cineon_mid_grey", cineon_encode, 0.18, 467.838 / 1023.0},
    {"working_half", working_encode, 0.217637640824031, 0.5},
    {"working_negative", working_encode, -0.217637640824031, -0.5},
};

class Curves : public testing::TestWithParam<CurvePoint> {};

TEST_P(Curves, MatchThePublishedValues) {
  // The tolerance leaves room for reference values given to six decimals, such as 0.336043.
  EXPECT_NEAR(GetParam().encode(GetParam().linear), GetParam().encoded, 5e-6);
}

INSTANTIATE_TEST_SUITE_P(Published, Curves, testing::ValuesIn(curve_points),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Curves, DecodeInvertsEncodeAcrossTheirRange) {
  const std::pair<double (*)(double), double (*)(double)> curves[] = {
      {acescct_encode, acescct_decode},      {davinci_intermediate_encode, davinci_intermediate_decode},
      {rec709_oetf, rec709_oetf_inverse},    {cineon_encode, cineon_decode},
      {working_encode, working_decode},
  };
  for (const auto& [encode, decode] : curves) {
    // Steps of 0.001 up to 0.05 cover the joins near black, such as the ACEScct toe that ends at
    // 0.0078125, and a few negative values; above that, steps of 10 percent reach 20 in few
    // rounds.
    for (double linear = -0.005; linear < 20.0; linear = linear < 0.05 ? linear + 0.001 : linear * 1.1) {
      // The allowed error is absolute below 1 and relative above it: 1.5e-8 at 15.
      EXPECT_NEAR(decode(encode(linear)), linear, 1e-9 * std::max(1.0, linear)) << linear;
    }
  }
}

// Unclamped, 1.5 would decode to 2^(1.5 * 17.52 - 9.72) = 2^16.56, about 96,600, which a half
// float can't hold.
TEST(Curves, ACEScctDecodingStopsAtTheLargestHalfFloat) { EXPECT_EQ(acescct_decode(1.5), 65504.0); }

TEST(Matrices, Rec709ToAP1IsTheSharedMatrix) {
  const Matrix3 m = rec709_to_ap1();
  // The shared matrix has four entries per row and this one three, so row 1, column 2 is entry 6
  // there and entry 5 here.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r * 3 + c], rec709_to_ap1_matrix[r * 4 + c], 2e-5) << r << c;
}

TEST(Matrices, WhiteStaysWhiteAndInverseUndoes) {
  for (const Matrix3& m : {rec709_to_ap1(), rec709_to_davinci_wide_gamut()}) {
    const Matrix3 back = inverse(m);
    for (int r = 0; r < 3; ++r) {
      // Rows that add up to 1 map equal red, green and blue to themselves, which the grey nodes of
      // the table test rely on.
      EXPECT_NEAR(m[r * 3] + m[r * 3 + 1] + m[r * 3 + 2], 1.0, 1e-9);
      for (int c = 0; c < 3; ++c) {
        double product = 0;
        for (int k = 0; k < 3; ++k) product += m[r * 3 + k] * back[k * 3 + c];
        EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-12);
      }
    }
  }
}

// The curve arrays in NodesHoldTheEncodings are matched to this list by position, so a pair added
// or moved here has to be added or moved there too.
constexpr CompiledLutPair all_pairs[] = {CompiledLutPair::aces_cct_ap1, CompiledLutPair::dvr_wg_rec709,
                                         CompiledLutPair::dvr_wg_intermediate, CompiledLutPair::cineon_log};

TEST(CompiledLuts, EveryTableIsA65PointRgbaCubeMadeOnce) {
  for (const CompiledLutPair pair : all_pairs) {
    const CompiledLuts& luts = compiled_luts(pair);
    // Compares addresses: a second request must return the table already built.
    EXPECT_EQ(&luts, &compiled_luts(pair));
    for (const CompiledLut& lut : {luts.first, luts.second}) {
      EXPECT_TRUE(lut.present);
      EXPECT_EQ(lut.size, 65);
      EXPECT_EQ(lut.channels, 4);
      ASSERT_NE(lut.data, nullptr);
      EXPECT_EQ(lut.data[65 * 65 * 65 * 4 - 1], 1.0f);  // alpha of the last point
    }
    EXPECT_NE(luts.first.data, luts.second.data);
  }
}

// A node's value: red varies fastest.
const float* node(const CompiledLut& lut, int r, int g, int b) { return lut.data + ((b * 65 + g) * 65 + r) * 4; }

TEST(CompiledLuts, NodesHoldTheEncodings) {
  // Grey stays grey through every matrix, so grey nodes show the bare curves.
  const std::function<double(double)> stream_of[] = {acescct_encode, rec709_oetf, davinci_intermediate_encode,
                                                     cineon_encode};
  const std::function<double(double)> linear_of[] = {acescct_decode, rec709_oetf_inverse, davinci_intermediate_decode,
                                                     cineon_decode};
  for (std::size_t p = 0; p < 4; ++p) {
    const CompiledLuts& luts = compiled_luts(all_pairs[p]);
    for (const int i : {0, 16, 40, 64}) {
      // Node i stands for i / 64, so node 16 is 0.25. Reading nodes directly keeps interpolation
      // error out of the comparison.
      const double x = i / 64.0;
      const float* to_stream = node(luts.first, i, i, i);
      const float* to_working = node(luts.second, i, i, i);
      for (int c = 0; c < 3; ++c) {
        // The first table takes a working-encoded value, so it is decoded to light before the
        // stream curve is applied.
        EXPECT_NEAR(to_stream[c], stream_of[p](working_decode(x)), 2e-6 * std::max(1.0f, std::abs(to_stream[c])));
        // The second table gives linear light, not the working encoding. ACEScct 1.0 decodes to
        // 2^7.8, about 223, hence the relative tolerance.
        EXPECT_NEAR(to_working[c], linear_of[p](x), 2e-6 * std::max(1.0f, std::abs(to_working[c])));
      }
    }
  }
  // Pure Rec.709 red in AP1 light: the first column of the matrix.
  const Matrix3 m = rec709_to_ap1();
  // Node (64, 0, 0) decodes to light (1, 0, 0), and the matrix turns that into its first column,
  // entries 0, 3 and 6.
  const float* red = node(compiled_luts(CompiledLutPair::aces_cct_ap1).first, 64, 0, 0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(red[c], acescct_encode(m[c * 3]), 1e-6);
}

}  // namespace
}  // namespace korvanta::processor
