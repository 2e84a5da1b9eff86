// The launches of the halation kernel, recorded by the recording module, which stands in for the
// bundle's default module in this test binary.

#include <gmock/gmock.h>

#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/kernels/halation_kernel.h>
#include <korvanta/states/state.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta::test {
namespace {

std::vector<std::string> names(const std::vector<RecordedLaunch>& launches) {
  std::vector<std::string> out;
  for (const auto& l : launches) out.push_back(l.name);
  return out;
}

class HalationLaunches : public testing::Test {
 protected:
  void SetUp() override {
    source = make_texture(queue, 64, 36);
    destination = make_texture(queue, 64, 36);
    take_launches();
  }
  // What one blur of the two highlight channels launches.
  std::vector<std::string> blur_launches() {
    auto a = make_texture(queue, 64, 36);
    GaussianBlur blur(queue, a, a, make_float4(2.5f, 1.25f, 0, 0), HalationKernel::spread_transform(0.5f), 0, 1e-8f,
                      false, "");
    take_launches();
    blur.process();
    return names(take_launches());
  }
  const void* queue = make_queue();
  std::shared_ptr<TextureHolder> source, destination;
};

TEST_F(HalationLaunches, RunsItsStepsInOrder) {
  const std::vector<std::string> blur = blur_launches();
  ASSERT_FALSE(blur.empty());
  State smooth;
  smooth.halation_options.smoothness.value = 30;
  State mask_view;
  mask_view.halation_options.mask_view.mode = true;
  const struct {
    const char* what;
    State state;
    std::vector<std::string> before;  // what runs before the blurs of the spread light
  } cases[] = {
      {"defaults", State{}, {"kernel_halation_sums", "kernel_halation_spread"}},
      {"smoothness", smooth, {"kernel_halation_sums", "kernel_halation_spread"}},
      {"mask view", mask_view,
       {"kernel_halation_mask", "kernel_dilate", "kernel_dilate", "blur", "kernel_halation_sums",
        "kernel_halation_spread"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HalationKernel kernel(queue, c.state, nullptr, nullptr);
    kernel.process(source, destination);
    std::vector<std::string> expected;
    for (const auto& name : c.before) {
      if (name == "blur") expected.insert(expected.end(), blur.begin(), blur.end());
      else expected.push_back(name);
    }
    expected.insert(expected.end(), blur.begin(), blur.end());
    expected.insert(expected.end(), blur.begin(), blur.end());
    expected.push_back("kernel_halation_rows");
    expected.push_back("kernel_halation_layer");
    const auto launches = take_launches();
    EXPECT_THAT(names(launches), testing::ElementsAreArray(expected));

    // The source is read by the sums of its light (and the mask) and by the final pass, which
    // covers the full-resolution destination.
    ASSERT_FALSE(launches.empty());
    EXPECT_EQ(recorded_object(launches.front().params[0]), texture_object(source));
    const auto sums = std::find_if(launches.begin(), launches.end(),
                                   [](const auto& l) { return l.name == "kernel_halation_sums"; });
    ASSERT_NE(sums, launches.end());
    EXPECT_EQ(recorded_object(sums->params[0]), texture_object(source));
    EXPECT_FLOAT_EQ(recorded<float>(sums->params[6]), c.state.halation_options.smoothness.map());
    EXPECT_EQ(recorded_object(launches.back().params[1]), texture_object(destination));
    EXPECT_EQ(recorded_object(launches.back().params[0]), texture_object(source));
  }
}

TEST_F(HalationLaunches, LayerArgumentsAtTheDefaults) {
  HalationKernel kernel(queue, State{}, nullptr, nullptr);
  kernel.process(source, destination);
  const auto first = take_launches();
  const auto& layer = first.back().params;
  ASSERT_EQ(layer.size(), 17u);
  EXPECT_EQ(layer[5], std::vector<unsigned char>{0});  // mask view off
  // The layer reads the plane the rows pass wrote, at its size: as wide as the destination.
  ASSERT_GE(first.size(), 2u);
  const auto& rows = first[first.size() - 2].params;
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(recorded_object(layer[3]), recorded_object(rows[1]));
  EXPECT_EQ(recorded<std::int32_t>(rows[3]), 64);
  EXPECT_GT(recorded<std::int32_t>(rows[4]), 0);
  EXPECT_EQ(recorded<std::int32_t>(layer[15]), recorded<std::int32_t>(rows[3]));
  EXPECT_EQ(recorded<std::int32_t>(layer[16]), recorded<std::int32_t>(rows[4]));
  const float expected[] = {0.8f, 0.8f, 0.0f, 0.81f, 0.225f, 0.5f, 0.0f, 0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(recorded<float>(layer[6 + i]), expected[i]) << "argument " << 6 + i;
  // The sums of the light get the mapped low and high exposure, the working size and the regions'.
  const auto sums = std::find_if(first.begin(), first.end(), [](const auto& l) { return l.name == "kernel_halation_sums"; });
  ASSERT_NE(sums, first.end());
  EXPECT_FLOAT_EQ(recorded<float>(sums->params[7]), 0.0f);
  EXPECT_FLOAT_EQ(recorded<float>(sums->params[8]), 0.81f);
  EXPECT_EQ(recorded<std::int32_t>(sums->params[4]), 64);
  EXPECT_EQ(recorded<std::int32_t>(sums->params[5]), 36);
  EXPECT_EQ(recorded<std::int32_t>(sums->params[2]), 64);  // too small for the reduced regions
  EXPECT_EQ(recorded<std::int32_t>(sums->params[3]), 36);
  // The layout pass reads the plane the sums were written to.
  const auto spread = std::next(sums);
  ASSERT_NE(spread, first.end());
  EXPECT_EQ(spread->name, "kernel_halation_spread");
  EXPECT_EQ(recorded_object(spread->params[0]), recorded_object(sums->params[1]));

  // Without a gate mask a placeholder stands in, and the next run binds the same one.
  kernel.process(source, destination);
  const auto second = take_launches();
  EXPECT_EQ(recorded_object(second.back().params[14]), recorded_object(layer[14]));
  EXPECT_NE(recorded_object(layer[14]), texture_object(source));

  // A gate mask handed over replaces it.
  auto gate = make_texture(queue, 64, 36);
  kernel.set_overscan_mask(gate);
  kernel.process(source, destination);
  EXPECT_EQ(recorded_object(take_launches().back().params[14]), texture_object(gate));
}

TEST_F(HalationLaunches, TheOnsetIsBackgroundGainWhateverTheThreshold) {
  const struct {
    float threshold, high, onset;
  } cases[] = {{80, 80, 0.81f}, {95, 50, 0.525f}, {30, 50, 0.525f}, {80, 0, 0.05f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threshold);
    State state;
    state.halation_options.exposure.threshold.value = c.threshold;
    state.halation_options.exposure.high.value = c.high;
    state.halation_options.mask_view.mode = true;  // the mask pass runs only for the mask view
    HalationKernel kernel(queue, state, nullptr, nullptr);
    kernel.process(source, destination);
    const auto launches = take_launches();
    const struct {
      const char* name;
      unsigned high;
    } passes[] = {{"kernel_halation_mask", 3}, {"kernel_halation_sums", 8}};
    for (const auto& p : passes) {
      const auto pass = std::find_if(launches.begin(), launches.end(), [&](const auto& l) { return l.name == p.name; });
      ASSERT_NE(pass, launches.end()) << p.name;
      EXPECT_FLOAT_EQ(recorded<float>(pass->params[p.high]), c.onset) << p.name;
    }
  }
}

TEST_F(HalationLaunches, WithoutASourceTheResampleFails) {
  HalationKernel kernel(queue, State{}, nullptr, destination);
  EXPECT_THROW(
      {
        try {
          kernel.process();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "get_encoder_size must be defined for kernel: kernel_bilinear");
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
}  // namespace korvanta::test
