/*
 * Checks the numbers HalationKernel derives from settings and frame size: the descriptor of its
 * working texture, the blur radii, the dilation radius and the channel transforms. The descriptor,
 * dilation radius and transforms come from static calls that need no queue. The radii need a
 * kernel object, built here with null textures because the heights are passed in.
 */
#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/kernels/halation_kernel.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

TEST(HalationKernel, WorkingSizeFollowsTheBasicSize) {
  const struct {
    std::size_t width, height;
    float basic_size;
    std::size_t working_width, working_height;
  } cases[] = {
      {3840, 2160, 1080, 1920, 1080},
      {1280, 720, 1080, 1280, 720},       // never scaled up
      {1920, 1080, NAN, 1920, 1080},      // no number: the frame's own height
      {1920, 1080, 0, 1920, 1080},        // a preset's 0: the frame's own height, never 0 x 0
      {1920, 1080, -5, 1920, 1080},
      {400, 100, 0.3f, 1, 1},             // at least one working pixel
  };
  for (const auto& c : cases) {
    TextureDesc source;
    source.width = c.width;
    source.height = c.height;
    // Format and flags differ from the expected rgba_half and 8, so a descriptor that merely
    // copied the source's would fail.
    source.pixel_format = TextureDesc::rgba_float;
    source.mem_flags = 1;
    const TextureDesc w = HalationKernel::working_desc(source, c.basic_size);
    EXPECT_EQ(w.width, c.working_width) << c.basic_size;
    EXPECT_EQ(w.height, c.working_height) << c.basic_size;
    EXPECT_EQ(w.pixel_format, TextureDesc::rgba_half);
    EXPECT_EQ(w.mem_flags, 8);
  }
}

TEST(HalationKernel, DefaultRadiiAndTheDilationRule) {
  const void* queue = make_queue();
  HalationKernel kernel(queue, State{}, nullptr, nullptr);
  const auto r = kernel.blur_radii(1080, 1080);
  // 2.574015 is 2.4 + 0.225 * 0.7734, and r2 is half of r1. At a working height of 540 only the
  // 2.4 shrinks, to 1.2.
  EXPECT_FLOAT_EQ(r.r1, 2.574015f);
  EXPECT_FLOAT_EQ(r.r2, 1.2870075f);
  // Half the working height halves the local part of the radius.
  EXPECT_FLOAT_EQ(kernel.blur_radii(540, 1080).r1, 1.2f + 0.225f * 0.7734f);

  // The default high exposure maps to 0.81. The radius falls from 6 to 4 as the mapped value rises
  // from 0.05 to 1.
  EXPECT_EQ(HalationKernel::dilation_radius(State{}.halation_options.exposure.high.map()), 4u);
  EXPECT_EQ(HalationKernel::dilation_radius(0.05f), 6u);
  EXPECT_EQ(HalationKernel::dilation_radius(1.0f), 4u);
  EXPECT_EQ(HalationKernel::dilation_radius(0.5f), 5u);
}

TEST(HalationKernel, BlurTransformsOfThePowerSetting) {
  const ChannelsTransform t1 = HalationKernel::spread_transform(0.5f);
  EXPECT_FLOAT_EQ(t1.factors_a[0], 9.525f);
  EXPECT_FLOAT_EQ(t1.factors_a[1], 6.525f);
  EXPECT_FLOAT_EQ(t1.factors_a[2], 4.0f);
  EXPECT_EQ(t1.factors_b[3], 0.0f);
  EXPECT_THAT(t1.int_params, testing::ElementsAre(1, 1, 0, 0));
  EXPECT_EQ(t1.direction, 0);
  const ChannelsTransform t2 = HalationKernel::neutral_transform();
  EXPECT_EQ(t2.direction, 2);
  EXPECT_EQ(t2.factors_b[3], 1.0f);
  const ChannelsTransform t3 = HalationKernel::widening_transform();
  EXPECT_FLOAT_EQ(t3.factors_a[0], 3.35f);
  EXPECT_FLOAT_EQ(t3.factors_a[1], 2.35f);
  EXPECT_TRUE(t3.int_params_in && t3.int_params_out);
}

}  // namespace
}  // namespace korvanta::test
