// The look of halation on small synthetic frames: a warm glow around strong highlights, nothing
// where nothing is bright, the same at every render scale.

#include <algorithm>
#include <cmath>
#include <random>

#include <gmock/gmock.h>

#include <korvanta/kernels/halation_kernel.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

float dec(float v) { return v >= 0 ? std::pow(v, 2.2f) : -std::pow(-v, 2.2f); }
float enc(float v) { return v >= 0 ? std::pow(v, 1 / 2.2f) : -std::pow(-v, 1 / 2.2f); }
Pixel encoded(float r, float g, float b) { return {enc(r), enc(g), enc(b), 1}; }

struct Frame {
  std::size_t width, height;
  std::vector<Pixel> pixels;
  Pixel at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }
};

// A black frame with a white square of side `spot` in its centre.
Frame spot_frame(std::size_t width, std::size_t height, std::size_t spot, float value = 1.0f) {
  Frame f{width, height, flat(width, height, {0, 0, 0, 1})};
  const std::size_t x0 = width / 2 - spot / 2, y0 = height / 2 - spot / 2;
  for (std::size_t y = y0; y < y0 + spot; ++y)
    for (std::size_t x = x0; x < x0 + spot; ++x) f.pixels[y * width + x] = {value, value, value, 1};
  return f;
}

Frame run(const void* queue, const State& state, const Frame& in) {
  auto source = make_texture(queue, in.width, in.height, in.pixels);
  auto destination = make_texture(queue, in.width, in.height);
  HalationKernel kernel(queue, state, nullptr, nullptr);
  kernel.process(source, destination);
  return {in.width, in.height, read(destination)};
}

// A night scene's lamp: a disc of `radius` of warm light far above white on a dim background,
// drawn like the renders of a 1080-row frame (the basic size is the frame's height).
Frame lamp_frame(std::size_t width, std::size_t height, float radius, Pixel light, Pixel background) {
  Frame f{width, height, flat(width, height, background)};
  const float cx = width / 2.0f, cy = height / 2.0f;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= radius) f.pixels[y * width + x] = light;
  return f;
}

// The linear light halation added along the row through the centre, from the spot's edge out.
struct Profile {
  std::vector<float> red, green, blue;
};

Profile profile(const Frame& in, const Frame& out, std::size_t spot) {
  Profile p;
  const std::size_t y = in.height / 2;
  for (std::size_t x = in.width / 2 + spot / 2 + 1; x < in.width; ++x) {
    p.red.push_back(dec(out.at(x, y).r) - dec(in.at(x, y).r));
    p.green.push_back(dec(out.at(x, y).g) - dec(in.at(x, y).g));
    p.blue.push_back(dec(out.at(x, y).b) - dec(in.at(x, y).b));
  }
  return p;
}

// Small frames stand for full-size ones: the basic size is their height, so the glow reaches as
// many pixels as on a frame 1080 rows high.
State halation(float power = 40, float opacity = 80, float basic_size = 54) {
  State s;
  s.halation_options.basic_size = basic_size;
  s.halation_options.enabled = true;
  s.halation_options.power.value = power;
  s.halation_options.opacity.value = opacity;
  return s;
}

class HalationLook : public testing::Test {
 protected:
  const void* queue = make_queue();
};

TEST_F(HalationLook, AroundABrightSpotTheGlowIsRedThenGreenAndFades) {
  const Frame in = spot_frame(96, 54, 3);
  const Profile p = profile(in, run(queue, halation(), in), 3);
  ASSERT_GT(p.red[0], 1e-3f) << "no glow next to the spot";
  for (std::size_t d = 0; d < p.red.size(); ++d) {
    SCOPED_TRACE(d);
    EXPECT_GE(p.green[d], p.blue[d]);
    EXPECT_LE(std::fabs(p.blue[d]), 1e-6f);  // none in blue
    if (p.green[d] > 1e-6f) EXPECT_GT(p.red[d], p.green[d]);
    if (d > 0) {
      EXPECT_LE(p.red[d], p.red[d - 1] + 1e-6f);
      EXPECT_LE(p.green[d], p.green[d - 1] + 1e-6f);
    }
  }
  EXPECT_GT(p.green[0], 0.0f);
  // The glow dies out before the frame's edge, green sooner than red.
  EXPECT_LT(p.red.back(), p.red[0] * 0.05f);
}

TEST_F(HalationLook, GrowsWithPowerAndOpacityAtEveryDistance) {
  const Frame in = spot_frame(96, 54, 3);
  const struct {
    const char* what;
    State weaker, stronger;
  } cases[] = {
      {"power", halation(20), halation(60)},
      {"power to its maximum", halation(60), halation(100)},
      {"opacity", halation(40, 30), halation(40, 90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Profile a = profile(in, run(queue, c.weaker, in), 3);
    const Profile b = profile(in, run(queue, c.stronger, in), 3);
    for (std::size_t d = 0; d < a.red.size(); ++d) {
      EXPECT_GE(b.red[d], a.red[d] - 1e-6f) << d;
      EXPECT_GE(b.green[d], a.green[d] - 1e-6f) << d;
    }
    EXPECT_GT(b.red[0], a.red[0]);
  }
}

TEST_F(HalationLook, APictureWithNothingAboveTheThresholdStaysAsItIs) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> below(0.0f, 0.79f);
  Frame in{48, 32, {}};
  for (std::size_t i = 0; i < in.width * in.height; ++i) in.pixels.push_back({below(random), below(random), below(random), 1});
  for (float threshold : {80.0f, 95.0f}) {
    State s = halation();
    s.halation_options.exposure.threshold.value = threshold;
    s.halation_options.exposure.high.value = 50;  // the glow would begin below the threshold
    const Frame out = run(queue, s, in);
    for (std::size_t i = 0; i < in.pixels.size(); ++i) {
      ASSERT_NEAR(out.pixels[i].r, in.pixels[i].r, 1e-4f) << i;
      ASSERT_NEAR(out.pixels[i].g, in.pixels[i].g, 1e-4f) << i;
      ASSERT_NEAR(out.pixels[i].b, in.pixels[i].b, 1e-4f) << i;
    }
  }
}

TEST_F(HalationLook, OpacityZeroIsAnExactIdentity) {
  const Frame in = spot_frame(40, 24, 5, 1.5f);
  const Frame out = run(queue, halation(40, 0), in);
  for (std::size_t i = 0; i < in.pixels.size(); ++i) {
    ASSERT_EQ(out.pixels[i].r, in.pixels[i].r) << i;
    ASSERT_EQ(out.pixels[i].g, in.pixels[i].g) << i;
    ASSERT_EQ(out.pixels[i].b, in.pixels[i].b) << i;
    ASSERT_EQ(out.pixels[i].a, in.pixels[i].a) << i;
  }
}

TEST_F(HalationLook, LooksTheSameAtEveryRenderScale) {
  // The same scene at two sizes; the working height (the basic size) is the smaller frame's.
  State s = halation();
  s.halation_options.basic_size = 54;
  const Frame small = spot_frame(96, 54, 4), large = spot_frame(192, 108, 8);
  const Profile a = profile(small, run(queue, s, small), 4);
  const Profile b = profile(large, run(queue, s, large), 8);
  const float peak = a.red[0];
  ASSERT_GT(peak, 1e-3f);
  // Pixel d of the small profile covers pixels 2d + 1 and 2d + 2 of the large one.
  for (std::size_t d = 0; 2 * d + 2 < b.red.size() && d < a.red.size(); ++d) {
    const float large_red = 0.5f * (b.red[2 * d + 1] + b.red[2 * d + 2]);
    EXPECT_NEAR(large_red, a.red[d], 0.05f * peak) << d;
  }
}

// What a viewer sees of the glow: the encoded rise over the background along the row through the
// centre, from the first pixel outside the lamp outwards.
std::vector<float> visible_glow(const Frame& in, const Frame& out, float radius, float Pixel::*channel) {
  std::vector<float> rise;
  const std::size_t y = in.height / 2;
  for (std::size_t x = in.width / 2 + static_cast<std::size_t>(std::ceil(radius)); x < in.width; ++x)
    rise.push_back(out.at(x, y).*channel - in.at(x, y).*channel);
  return rise;
}

TEST_F(HalationLook, AroundALampTheGlowFadesWithoutAStepOrAFlatBand) {
  const float radius = 8;
  const Frame in = lamp_frame(128, 72, radius, encoded(40, 20, 5), encoded(0.0136f, 0.011f, 0.02f));
  State above = halation(40, 80, 72);
  above.halation_options.exposure.threshold.value = 95;  // the threshold above the glow's onset
  above.halation_options.exposure.high.value = 50;
  const struct {
    const char* what;
    State state;
  } cases[] = {{"defaults", halation(40, 80, 72)}, {"threshold above the onset", above}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Frame out = run(queue, c.state, in);
    for (auto [name, channel] : {std::pair{"red", &Pixel::r}, std::pair{"green", &Pixel::g}}) {
      SCOPED_TRACE(name);
      const std::vector<float> rise = visible_glow(in, out, radius, channel);
      ASSERT_GT(rise[0], 0.1f) << "no visible glow beside the lamp";
      // No contour: while the glow is plainly visible it never drops to the background in a pixel.
      for (std::size_t d = 0; d + 1 < rise.size(); ++d)
        if (rise[d] > 0.05f) EXPECT_GT(rise[d + 1], 0.2f * rise[d]) << "a step after pixel " << d;
      // No flat band: half of the glow is gone a few pixels out.
      EXPECT_LT(rise[4], 0.5f * rise[0]);
    }
  }
}

TEST_F(HalationLook, AThinNeonTubeStaysItsColourInsideAWarmGlow) {
  // A vertical pink tube two pixels wide on a dark wall.
  Frame in{128, 72, flat(128, 72, encoded(0.012f, 0.01f, 0.012f))};
  for (std::size_t y = 0; y < in.height; ++y)
    in.pixels[y * in.width + 63] = in.pixels[y * in.width + 64] = encoded(18, 1.2f, 6);
  const Frame out = run(queue, halation(40, 80, 72), in);
  const std::size_t y = in.height / 2;
  const Pixel tube = out.at(64, y);
  EXPECT_NEAR(dec(tube.g) / dec(tube.r), 1.2f / 18, 0.15f * 1.2f / 18) << "the tube turns yellow";
  EXPECT_NEAR(dec(tube.b) / dec(tube.r), 6.0f / 18, 0.15f * 6.0f / 18) << "the tube loses its pink";
  // Beside it a glow that fades instead of a band of even colour.
  auto added = [&](std::size_t x) { return dec(out.at(x, y).r) - dec(in.at(x, y).r); };
  ASSERT_GT(added(65), 0.02f);
  EXPECT_LT(added(68), 0.5f * added(65));
}

TEST(HalationInPlace, GivesTheSameResultInAnyBlockOrder) {
  // Everything the kernel writes in place (the layer pass over its source, the blends over their
  // working texture) reads only the pixel it writes, so no block order can change the result.
  const void* queue = make_queue(8, true);
  const Frame in = spot_frame(80, 45, 5, 1.3f);
  const Frame expected = run(queue, halation(), in);
  auto image = make_texture(queue, in.width, in.height, in.pixels);
  HalationKernel kernel(queue, halation(), nullptr, nullptr);
  kernel.process(image, image);
  const auto out = read(image);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i].r, expected.pixels[i].r) << i;
    ASSERT_EQ(out[i].g, expected.pixels[i].g) << i;
  }
  make_queue();  // back to the launch order for the other tests
}

TEST_F(HalationLook, MaskViewIsAGreyMatteOfTheHighlights) {
  State s = halation();
  s.halation_options.mask_view.mode = true;
  const Frame in = spot_frame(64, 36, 4);
  const Frame out = run(queue, s, in);
  for (const Pixel& p : out.pixels) {
    ASSERT_EQ(p.r, p.g);
    ASSERT_EQ(p.g, p.b);
    ASSERT_GE(p.r, 0.0f);
    ASSERT_LE(p.r, 1.0f);
  }
  EXPECT_GT(out.at(32, 18).r, 0.5f);  // on the highlight
  EXPECT_EQ(out.at(2, 2).r, 0.0f);    // far from it
}

TEST_F(HalationLook, ABasicSizeOfZeroStillRenders) {
  State s = halation();
  s.halation_options.basic_size = 0;
  const Frame in = spot_frame(64, 36, 4);
  const Profile p = profile(in, run(queue, s, in), 4);
  for (float v : p.red) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(p.red[0], 1e-3f);
}

}  // namespace
}  // namespace korvanta::test
