// Which effects the halation and bloom mixer runs and what its own launch receives, recorded by the
// recording module.

#include <algorithm>

#include <gmock/gmock.h>

#include <korvanta/kernels/halation_bloom_mixer.h>
#include <korvanta/states/state.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta::test {
namespace {

// Runs a mixer through four on/off combinations and inspects its recorded launches, not its
// pixels. Each case builds a fresh mixer from its options, empties the recording, processes one
// frame and searches the new launches by kernel name. The last launch must be the mixer's own
// kernel, whose parameters 4 to 7 carry the caller's choices.
bool ran(const std::vector<RecordedLaunch>& launches, const std::string& name) {
  return std::any_of(launches.begin(), launches.end(), [&](const auto& l) { return l.name == name; });
}

// The pointer refers into launches, so it holds only while that vector lives unchanged; null means
// no launch has that name.
const RecordedLaunch* find(const std::vector<RecordedLaunch>& launches, const std::string& name) {
  const auto it = std::find_if(launches.begin(), launches.end(), [&](const auto& l) { return l.name == name; });
  return it == launches.end() ? nullptr : &*it;
}

// A parameter that is not exactly one byte long reads as false.
bool flag(const std::vector<unsigned char>& param) { return param.size() == 1 && param[0] != 0; }

TEST(HalationBloomMixer, RunsTheEnabledEffectsAndTellsItsKernelWhich) {
  const void* queue = make_queue();
  auto source = make_texture(queue, 48, 27);
  auto destination = make_texture(queue, 48, 27);
  const struct {
    const char* what;
    bool halation, bloom, halation_view, bloom_view;
  } cases[] = {
      {"halation only", true, false, false, false},
      {"bloom only", false, true, false, false},
      {"both off", false, false, false, false},
      {"both, halation's mask view", true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    State s;
    s.halation_options.enabled = c.halation;
    s.bloom_options.enabled = c.bloom;
    s.halation_options.mask_view.mode = c.halation_view;
    s.bloom_options.mask_view.mode = c.bloom_view;
    HalationBloomMixer mixer(queue, s, nullptr, nullptr);
    // Empties the recording, so that anything launched earlier cannot count as part of this run.
    take_launches();
    mixer.process(source, destination);
    const auto launches = take_launches();
    EXPECT_EQ(ran(launches, "kernel_halation_layer"), c.halation);
    EXPECT_EQ(ran(launches, "kernel_glowBlender"), c.bloom);
    ASSERT_FALSE(launches.empty());
    const RecordedLaunch& own = launches.back();
    ASSERT_EQ(own.name, "kernel_halation_bloom_mixer");
    // Bloom comes before halation in both pairs: the last case expects 1, 1 for enabled and 0, 1
    // for the views.
    EXPECT_EQ(flag(own.params[4]), c.bloom);
    EXPECT_EQ(flag(own.params[5]), c.halation);
    EXPECT_EQ(flag(own.params[6]), c.bloom_view);
    EXPECT_EQ(flag(own.params[7]), c.halation_view);
    // The effects run with bloom's mask view on and halation's off, whatever the caller asked.
    if (const RecordedLaunch* layer = find(launches, "kernel_halation_layer")) EXPECT_FALSE(flag(layer->params[5]));
    if (const RecordedLaunch* blender = find(launches, "kernel_glowBlender")) EXPECT_TRUE(flag(blender->params[4]));
    // In the last case the caller asked for the reverse of both values.
    EXPECT_TRUE(mixer.get_state().bloom_options.mask_view.mode);
    EXPECT_FALSE(mixer.get_state().halation_options.mask_view.mode);
  }
}

}  // namespace
}  // namespace korvanta::test
