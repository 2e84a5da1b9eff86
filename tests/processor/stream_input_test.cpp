/*
 * Checks the list of stream input spaces that video::StreamInputPlugin builds according to three
 * process-wide settings: the extended spaces, the camera entry and the transform mode. Each test
 * creates a Flags object first and the list after it, so the list is built under known settings.
 * The tests then compare ids, names, positions, transform blocks and lookup tables with what is
 * expected. Tables are compared by address with those from compiled_luts(), because spaces are
 * meant to share them.
 */
#include <cstring>

#include <gmock/gmock.h>

#include <korvanta/common/globals.h>
#include <korvanta/processor/compiled_luts.h>
#include <korvanta/processor/stream_input.h>

namespace korvanta::processor {
namespace {

using testing::ElementsAre;

// Sets the process-wide flags the list reads, and puts them back.
class Flags {
 public:
  Flags(bool extended, bool camera, int mode = 0)
      : extended_(get_extended_input_spaces()), camera_(get_camera_input_enabled()), mode_(get_stream_transform_mode()) {
    set_extended_input_spaces(extended);
    set_camera_input_enabled(camera);
    set_stream_transform_mode(mode);
  }
  // Runs also when a failed ASSERT leaves the test early, so the settings of one test do not leak
  // into the next.
  ~Flags() {
    set_extended_input_spaces(extended_);
    set_camera_input_enabled(camera_);
    set_stream_transform_mode(mode_);
  }

 private:
  bool extended_, camera_;
  int mode_;
};

std::vector<std::string> ids(const StreamInput& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list.get(i).id);
  return out;
}

bool same_table(const CompiledLut& a, const CompiledLut& b) {
  // The data is compared as a pointer: two tables with equal contents at different addresses count
  // as different.
  return a.present == b.present && a.size == b.size && a.channels == b.channels && a.data == b.data;
}

TEST(StreamInput, BasicListWithoutTheFlags) {
  const Flags flags(false, false);
  const video::StreamInputPlugin list;
  // These three entries are there whatever the flags say, and in this order; the lookups below
  // return -1 for an entry that is missing.
  EXPECT_THAT(ids(list), ElementsAre("rec_709_g22", "rec_2020_g22", "apple_gamma"));
  EXPECT_EQ(list.index_of_id("camera"), -1);
  EXPECT_EQ(list.index_of_id("aces_cct_ap1"), -1);
  EXPECT_EQ(list.index_of_name("Cineon Film Log"), -1);
}

TEST(StreamInput, FullListWithBothFlags) {
  const Flags flags(true, true);
  const video::StreamInputPlugin list;
  EXPECT_THAT(ids(list), ElementsAre("rec_709_g22", "rec_2020_g22", "apple_gamma", "aces_cct_ap1", "dvr_wg_rec709",
                                     "dvr_wg_intermediate", "cineon_log", "camera"));
  const char* names[] = {"Rec.709",       "Rec.2020",           "Apple Gamma 2.0", "ACEScct (AP1)",
                         "DVR WG/Rec709", "DVR WG/Intermediate", "Cineon Film Log", "Choose Camera"};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(list.get(i).name, names[i]);
    EXPECT_EQ(list.index_of_name(names[i]), static_cast<std::int64_t>(i));
    EXPECT_EQ(list.index_of_id(list.get(i).id), static_cast<std::int64_t>(i));
    // Only the camera entry, the last one, has a type other than 0.
    EXPECT_EQ(list.get(i).type, i == 7 ? 30 : 0);
    // The three basic spaces and the camera can be expanded, while the four extended ones between
    // them cannot.
    EXPECT_EQ(list.get(i).expandable, i < 3 || i == 7) << i;
  }
  EXPECT_EQ(list.index_of_name("Cineon Film Log"), 6);  // the input entry, never the print space
  EXPECT_EQ(list.index_of_id("cineon_print_log"), -1);
}

TEST(StreamInput, LookupsOutsideTheListGiveTheDefault) {
  const Flags flags(false, true);
  const video::StreamInputPlugin list;
  ASSERT_EQ(list.size(), 4u);
  // The first index is what a failed lookup's -1 turns into when cast to size_t. The second is one
  // past the end.
  for (const std::size_t index : {static_cast<std::size_t>(-1), list.size(), std::size_t{1000}}) {
    const StreamSpace& s = list.get(index);
    EXPECT_EQ(s.id, "rec_709_g22");
    EXPECT_EQ(s.name, "Rec.709");
    EXPECT_TRUE(s.expandable);  // the list's first entry
  }
  // An empty list has no first entry to fall back on, so get() returns a default with the same id.
  // It can be told apart by expandable, which is false here.
  const StreamInput empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.get(0).id, "rec_709_g22");
  EXPECT_FALSE(empty.get(0).expandable);
  EXPECT_EQ(empty.index_of_id("rec_709_g22"), -1);
}

TEST(StreamInput, TransformFunctions) {
  const Flags flags(true, true);
  const video::StreamInputPlugin list;
  // Index 2, apple_gamma, is left out because it alone has a real transform function in this mode;
  // it is checked below.
  for (const std::size_t i : {0, 1, 3, 4, 5, 6, 7}) {
    const StreamSpace::TransformFunc& f = list.get(i).transform_func;
    EXPECT_TRUE(f.is_identity) << i;
    EXPECT_EQ(f.matrix_a, StreamSpace::identity_matrix);
    EXPECT_EQ(f.params_a.flag, 0);
  }
  const StreamSpace::TransformFunc& gamma = list.get(2).transform_func;
  EXPECT_FALSE(gamma.is_identity);
  EXPECT_EQ(gamma.matrix_a, StreamSpace::identity_matrix);
  EXPECT_EQ(gamma.matrix_b, StreamSpace::identity_matrix);
  std::int32_t flag = 0;
  // Reads the first four bytes of the block, so the flag must be its first member and a 32-bit
  // integer, not merely have the right value by name.
  std::memcpy(&flag, &gamma.params_a, sizeof flag);
  EXPECT_EQ(flag, 1);
  EXPECT_THAT(gamma.params_a.values, ElementsAre(1.1111112f, 0, 1, 0, 1, 0));
  EXPECT_EQ(gamma.params_b.flag, 0);
}

TEST(StreamInput, SecondTransformModeGivesEverySpaceTheGammaBlock) {
  const Flags flags(false, false, 1);
  const video::StreamInputPlugin list;
  // Rec.709 has an identity function in mode 0, so its gamma block here is the work of the mode.
  const StreamSpace::TransformFunc& f = list.get(0).transform_func;
  EXPECT_FALSE(f.is_identity);
  // The matrices are value-initialised in this mode and not identity, unlike those of apple_gamma
  // in mode 0.
  EXPECT_EQ(f.matrix_a, StreamSpace::Matrix4{});
  EXPECT_EQ(f.matrix_b, StreamSpace::Matrix4{});
  EXPECT_EQ(f.params_a.flag, 1);
  EXPECT_EQ(f.params_a.values[0], 1.1111112f);
}

TEST(StreamInput, TablesAreSharedNotCopied) {
  const Flags flags(true, false);
  const video::StreamInputPlugin list;
  const std::pair<const char*, CompiledLutPair> lut_spaces[] = {{"aces_cct_ap1", CompiledLutPair::aces_cct_ap1},
                                                                {"dvr_wg_rec709", CompiledLutPair::dvr_wg_rec709},
                                                                {"dvr_wg_intermediate", CompiledLutPair::dvr_wg_intermediate}};
  for (const auto& [id, pair] : lut_spaces) {
    // Takes a copy of the space on purpose: its tables must still point at the compiled data.
    const StreamSpace copy = list.get(static_cast<std::size_t>(list.index_of_id(id)));
    EXPECT_FALSE(copy.transform_lut.is_identity);
    // The first table of a pair is the inverse and the second the forward one; swapping them would
    // reverse the conversion.
    EXPECT_TRUE(same_table(copy.transform_lut.inverse, compiled_luts(pair).first)) << id;
    EXPECT_TRUE(same_table(copy.transform_lut.forward, compiled_luts(pair).second)) << id;
  }
  for (const char* id : {"rec_709_g22", "rec_2020_g22", "apple_gamma"}) {
    const StreamSpace::TransformLut& lut = list.get(static_cast<std::size_t>(list.index_of_id(id))).transform_lut;
    EXPECT_TRUE(lut.is_identity);
    for (const CompiledLut& table : {lut.inverse, lut.forward}) {
      // A space without tables still points at a one-point, four-channel placeholder, marked as
      // not present, so its data pointer is not null.
      EXPECT_TRUE(same_table(table, CompiledLut{false, 1, 4, empty_lut_point.data()})) << id;
    }
  }
}

TEST(StreamInput, CineonSpaces) {
  const Flags flags(true, false);
  const video::StreamInputPlugin list;
  const CompiledLuts& cineon = compiled_luts(CompiledLutPair::cineon_log);
  // Position 6 holds without the camera too, since that entry comes after the extended spaces.
  const StreamSpace& input = list.get(6);
  EXPECT_FALSE(input.transform_lut.is_identity);
  EXPECT_TRUE(same_table(input.transform_lut.inverse, cineon.first));
  // The input entry has only the inverse table. Its forward one is empty with a null pointer,
  // unlike the one-point placeholder of the basic spaces.
  EXPECT_TRUE(same_table(input.transform_lut.forward, CompiledLut{false, 0, 0, nullptr}));

  const StreamSpace& print = cineon_print_log_space();
  // Each call must return the same object, so a reference to it can be kept.
  EXPECT_EQ(&print, &cineon_print_log_space());
  EXPECT_EQ(print.id, "cineon_print_log");
  // The name equals that of the input entry, so only the id tells the two apart.
  EXPECT_EQ(print.name, "Cineon Film Log");
  EXPECT_EQ(print.type, 0);
  EXPECT_FALSE(print.expandable);
  EXPECT_TRUE(print.transform_func.is_identity);
  EXPECT_EQ(print.transform_func.matrix_b, StreamSpace::identity_matrix);
  EXPECT_FALSE(print.transform_lut.is_identity);
  EXPECT_TRUE(same_table(print.transform_lut.inverse, cineon.first));
  // Here the forward table is present as well, which the input entry lacks.
  EXPECT_TRUE(same_table(print.transform_lut.forward, cineon.second));
}

}  // namespace
}  // namespace korvanta::processor
