// The launches of the overscan kernel, recorded by the recording module.

#include <gmock/gmock.h>

#include <algorithm>

#include <korvanta/kernels/overscan_kernel.h>
#include <korvanta/module/args/overscan.h>
#include <korvanta/states/state.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta::test {
namespace {

// The names of the launches that frame the picture, without those that cut the gate pictures.
std::vector<const RecordedLaunch*> framing(const std::vector<RecordedLaunch>& launches) {
  static const std::vector<std::string> names = {"kernel_rotate90", "kernel_transformation", "kernel_korvanta_overscan",
                                                 "kernel_korvanta_overscan_overlay",
                                                 "kernel_korvanta_overscan_framed_overlay"};
  std::vector<const RecordedLaunch*> out;
  for (const auto& l : launches)
    if (std::find(names.begin(), names.end(), l.name) != names.end()) out.push_back(&l);
  return out;
}

// Without a vignette neither a frame texture nor a gate layer is drawn: one launch assembles the
// gate, samples the source itself and draws the mask, unless it would write the source.
TEST(OverscanLaunches, TheGateRunDrawsTheFrameFromTheSource) {
  const struct {
    int orientation;
    bool in_place;
    std::vector<std::string> launches;
  } cases[] = {
      {0, false, {"kernel_korvanta_overscan_framed_overlay"}},
      {1, false,
       {"kernel_rotate90", "kernel_korvanta_overscan_framed_overlay", "kernel_rotate90", "kernel_rotate90"}},
      // In place the source is never sampled by the launch that writes it.
      {0, true,
       {"kernel_transformation", "kernel_korvanta_overscan", "kernel_korvanta_overscan_overlay",
        "kernel_korvanta_overscan_overlay"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << (c.in_place ? " in place" : ""));
    const void* queue = make_queue();
    auto source = make_texture(queue, 96, 54);
    auto destination = c.in_place ? source : make_texture(queue, 96, 54);
    State s;
    s.overscan.enabled = true;
    s.overscan.film_orientation = c.orientation;
    OverscanKernel kernel(queue, s, source, destination);
    take_launches();
    kernel.process();
    const auto launches = take_launches();
    const auto framed = framing(launches);
    std::vector<std::string> names;
    for (const auto* l : framed) names.push_back(l->name);
    ASSERT_EQ(names, c.launches);
    if (c.orientation != 0 || c.in_place) continue;
    namespace arg = module::korvanta_overscan_framed_overlay;
    const RecordedLaunch& gate_run = *framed[0];
    EXPECT_EQ(recorded_object(gate_run.params[arg::source]), texture_object(source));
    EXPECT_EQ(recorded_object(gate_run.params[arg::destination]), texture_object(destination));
    EXPECT_EQ(recorded_object(gate_run.params[arg::mask]), texture_object(kernel.get_mask()));
    EXPECT_EQ(recorded<float>(gate_run.params[arg::scale_x]), 1.0f);
  }
}

}  // namespace
}  // namespace korvanta::test
