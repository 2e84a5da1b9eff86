// The colour-checker reference charts and their holders.

#include <cmath>
#include <sstream>
#include <stdexcept>

#include <gmock/gmock.h>

#include <korvanta/presets/color_checker.h>

namespace korvanta {
namespace {

using testing::ElementsAre;

TEST(ColorCheckerReferences, HoldersFlattenTheChartsInChoiceOrder) {
  // Building the holders prints to stdout, so the capture has to start first. It ends before the
  // first assertion, so a failing check cannot leave stdout captured.
  testing::internal::CaptureStdout();
  const auto holders = make_color_checker_holders();
  const std::string printed = testing::internal::GetCapturedStdout();
  // Fatal, because the code below indexes holders 0 to 2.
  ASSERT_EQ(holders.size(), 3u);
  struct Chart {
    std::uint64_t rows, cols;
    std::size_t floats;
  };
  // The buffer length is rows x cols x 3 values per patch: 10 x 14 x 3 = 420, 8 x 12 x 3 = 288 and
  // 4 x 6 x 3 = 72.
  const Chart charts[] = {{10, 14, 420}, {8, 12, 288}, {4, 6, 72}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(holders[i]->get_rows(), charts[i].rows) << i;
    EXPECT_EQ(holders[i]->get_cols(), charts[i].cols) << i;
    EXPECT_EQ(holders[i]->get_buffer().size(), charts[i].floats) << i;
  }
  const std::vector<float>& cc24 = holders[2]->get_buffer();
  EXPECT_THAT(std::vector<float>(cc24.begin(), cc24.begin() + 3), ElementsAre(32.32f, 18.28f, 22.41f));
  EXPECT_THAT(std::vector<float>(cc24.end() - 3, cc24.end()), ElementsAre(18.29f, -0.40f, -1.39f));
  // SG96 row 8 starts at patch 84; SG140 row 10 ends the buffer.
  const std::vector<float>& sg96 = holders[1]->get_buffer();
  // Seven full rows of 12 patches come before row 8, so it starts at patch 84, which is float 252.
  EXPECT_THAT(std::vector<float>(sg96.begin() + 84 * 3, sg96.begin() + 85 * 3), ElementsAre(20.04f, 2.04f, 11.16f));
  const std::vector<float>& sg140 = holders[0]->get_buffer();
  EXPECT_THAT(std::vector<float>(sg140.end() - 3, sg140.end()), ElementsAre(96.55f, -0.64f, 2.02f));

  // One line for the rows and one per row of each chart.
  std::istringstream lines(printed);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 11u + 9u + 5u);
  EXPECT_EQ(all[0], "Default rows[10]: 10");
  EXPECT_EQ(all[1], "Default cols[14]: 14");
  EXPECT_EQ(all[11], "Default rows[8]: 8");
  EXPECT_EQ(all[20], "Default rows[4]: 4");
}

TEST(ColorCheckerReferences, EveryPatchIsAPlausibleReflectiveColour) {
  for (const ColorCheckerTable* table : {&sg140_reference_lab, &sg96_reference_lab, &cc24_reference_lab}) {
    for (const auto& row : *table) {
      for (const auto& patch : row) {
        ASSERT_EQ(patch.size(), 3u);
        EXPECT_GE(patch[0], 5.0f);
        EXPECT_LE(patch[0], 100.0f);
        // The distance of a and b from the neutral axis is the chroma, so this bounds the
        // saturation whatever the hue.
        EXPECT_LE(std::hypot(patch[1], patch[2]), 100.0f);
      }
    }
  }
}

TEST(ColorCheckerReferences, AGridLargerThanItsTableIsRefused) {
  testing::internal::CaptureStdout();
  // One row too many, then one column too many: each dimension is checked on its own. A grid
  // smaller than the table is accepted, as the 2 x 3 part below shows.
  EXPECT_THROW(impl::ColorCheckerHolder(cc24_reference_lab, 5, 6), std::invalid_argument);
  EXPECT_THROW(impl::ColorCheckerHolder(cc24_reference_lab, 4, 7), std::invalid_argument);
  const impl::ColorCheckerHolder part(cc24_reference_lab, 2, 3);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(part.get_buffer().size(), 18u);
  // With 3 columns a row fills 9 floats, so index 9 is the first value of the part's second row.
  EXPECT_EQ(part.get_buffer()[9], 61.09f);
}

}  // namespace
}  // namespace korvanta
