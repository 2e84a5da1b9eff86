// The launches of the false colours with and without their legend, recorded by the recording
// module.

#include <gmock/gmock.h>

#include <korvanta/kernels/false_colors_kernel.h>
#include <korvanta/module/args/monitor.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta::test {
namespace {

// Checks which kernels draw the false colours when the legend is on, off or lacks a picture, and
// what the single legend pass receives. Each case runs into a separate texture and in place: the
// textures are set, pictures are removed as the case asks, the recording is emptied and process
// runs. The helper here drops box-average and plain pass launches, so the lists compare the
// remaining kernels in order.
std::vector<std::string> view_launches(const std::vector<RecordedLaunch>& launches) {
  std::vector<std::string> names;
  for (const auto& l : launches)
    if (l.name != "kernel_box_average" && l.name != "kernel_korvanta_pass") names.push_back(l.name);
  return names;
}

// With both legend pictures one pass draws the view; a picture that could not be made is left out,
// in launches of its own around the false colours.
TEST(FalseColorsLaunches, TheLegendIsOnePassUnlessAPictureIsMissing) {
  // Order counts in these lists: the ramp is overlaid before the false colours and the scale after
  // them, so "no ramp" ends with an overlay and "no scale" begins with one.
  const struct {
    const char* what;
    bool scale_enabled, ramp, scale;
    std::vector<std::string> launches;
  } cases[] = {
      {"legend", true, true, true, {"kernel_korvanta_false_color_legend"}},
      {"no legend", false, true, true, {"kernel_falseColor"}},
      {"no ramp", true, false, true, {"kernel_falseColor", "kernel_overlay_image"}},
      {"no scale", true, true, false, {"kernel_overlay_image", "kernel_falseColor"}},
      {"no pictures", true, false, false, {"kernel_falseColor"}},
  };
  const void* queue = make_queue();
  for (const bool in_place : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (in_place ? " in place" : ""));
      auto source = make_texture(queue, 192, 108);
      auto destination = in_place ? source : make_texture(queue, 192, 108);
      FalseColorsKernel kernel(queue, {.scale_enabled = c.scale_enabled}, nullptr, nullptr);
      kernel.set_source(source);
      kernel.set_destination(destination);
      ASSERT_NE(kernel.get_scaled_image(), nullptr);
      ASSERT_NE(kernel.get_scale_overlay()->get_scaled_image(), nullptr);
      // Pictures are removed only after both fitted ones were seen to exist, so a failed fit
      // cannot pass for a removed picture.
      if (!c.ramp) kernel.set_image(nullptr);
      if (!c.scale) kernel.get_scale_overlay()->set_image(nullptr);
      take_launches();
      kernel.process();
      const auto launches = take_launches();
      ASSERT_EQ(view_launches(launches), c.launches);
      if (c.launches.size() != 1 || c.launches[0] != "kernel_korvanta_false_color_legend") continue;
      namespace arg = module::korvanta_false_color_legend;
      // Taken from the unfiltered list, so the legend pass must also be the last launch of all.
      const RecordedLaunch& pass = launches.back();
      EXPECT_EQ(recorded_object(pass.params[arg::source]), texture_object(source));
      EXPECT_EQ(recorded_object(pass.params[arg::destination]), texture_object(destination));
      EXPECT_EQ(recorded_object(pass.params[arg::ramp]), texture_object(kernel.get_scaled_image()));
      EXPECT_EQ(recorded_object(pass.params[arg::scale]),
                texture_object(kernel.get_scale_overlay()->get_scaled_image()));
      EXPECT_EQ(recorded<std::int32_t>(pass.params[arg::palette_size]), 16);
      EXPECT_EQ(recorded<float>(pass.params[arg::amount]), 1.0f);
      // The grid counts blocks; a partly filled last block may overshoot the frame, but the blocks
      // must cover it.
      EXPECT_GE(pass.grid[0] * pass.block[0], 192u);
      EXPECT_GE(pass.grid[1] * pass.block[1], 108u);
    }
  }
}

}  // namespace
}  // namespace korvanta::test
