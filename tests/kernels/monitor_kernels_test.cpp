#include <cmath>

#include <korvanta/common/globals.h>
#include <korvanta/kernels/clipping_colors_kernel.h>
#include <korvanta/kernels/false_colors_kernel.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

// A grey of `ire` IRE in the working encoding.
Pixel grey(float ire) { return {ire / 100.0f, ire / 100.0f, ire / 100.0f, 0.5f}; }

TEST(FalseColors, EachBrightnessTakesItsZoneOfThePalette) {
  const void* queue = make_queue();
  const std::vector<float> palette = make_false_colors_palette();
  const float zone_width = 109.0f / 16.0f;
  const struct {
    Pixel pixel;
    std::size_t zone;
  } cases[] = {
      {grey(0), 0},
      {{-0.5f, -0.5f, -0.5f, 0.5f}, 0},
      {grey(zone_width * 0.99f), 0},
      {grey(zone_width * 1.01f), 1},
      {grey(50), 7},
      {grey(zone_width * 14.99f), 14},
      {grey(108.9f), 15},
      {grey(400), 15},
      {{1.0f, 0.0f, 0.0f, 0.5f}, 3},  // 21.26 IRE of luma
      {{std::nanf(""), 0.0f, 0.0f, 0.5f}, 0},
  };
  std::vector<Pixel> pixels;
  for (const auto& c : cases) pixels.push_back(c.pixel);
  auto source = make_texture(queue, pixels.size(), 1, pixels);
  auto destination = make_texture(queue, pixels.size(), 1);
  FalseColorsKernel kernel(queue, {}, source, destination);
  kernel.process();
  const auto out = read(destination);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i].r, palette[3 * cases[i].zone]);
    EXPECT_EQ(out[i].g, palette[3 * cases[i].zone + 1]);
    EXPECT_EQ(out[i].b, palette[3 * cases[i].zone + 2]);
    EXPECT_EQ(out[i].a, 0.5f);
  }
}

// The post stage runs both views in place: under the shuffled block order they give what they give
// into a texture of their own.
TEST(MonitorKernels, InPlaceRunsGiveTheSamePixels) {
  const void* queue = make_queue(8, true);
  std::vector<Pixel> pixels;
  for (int i = 0; i < 40 * 24; ++i) pixels.push_back(grey(static_cast<float>(i % 130)));
  for (const bool clipping : {false, true}) {
    SCOPED_TRACE(clipping);
    auto source = make_texture(queue, 40, 24, pixels);
    auto separate = make_texture(queue, 40, 24);
    auto in_place = make_texture(queue, 40, 24, pixels);
    std::shared_ptr<Kernel> kernel;
    if (clipping)
      kernel = std::make_shared<ClippingColorsKernel>(queue, ClippingColorsKernel::Options{0.05f, 0.95f}, nullptr,
                                                      nullptr);
    else
      kernel = std::make_shared<FalseColorsKernel>(queue, FalseColorsKernel::Options{}, nullptr, nullptr);
    kernel->process(source, separate);
    kernel->process(in_place, in_place);
    const auto a = read(separate), b = read(in_place);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel)), 0);
  }
}

TEST(ClippingColors, MarksWhatLiesBeyondTheThresholds) {
  const void* queue = make_queue();
  const float low = 5.0f / 255.0f, high = 250.0f / 255.0f, nan = std::nanf("");
  const struct {
    Pixel in;
    Pixel out;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
      {{0.99f, 0.2f, 0.2f, 1}, {1, 0, 0, 1}},          // one channel clipped is clipped
      {{high, high, high, 1}, {high, high, high, 1}},  // at the threshold: kept
      {{0.01f, 0.01f, 0.3f, 1}, {0.01f, 0.01f, 0.3f, 1}},
      {{0.01f, 0.01f, 0.01f, 0.5f}, {0, 0, 1, 0.5f}},
      {{low, low, low, 1}, {low, low, low, 1}},
      // A NaN channel is left out of the brightest; a pixel of NaN alone is kept.
      {{nan, 0.01f, 0.01f, 1}, {0, 0, 1, 1}},
      {{0.2f, nan, 0.99f, 1}, {1, 0, 0, 1}},
      {{nan, nan, nan, 1}, {nan, nan, nan, 1}},
  };
  std::vector<Pixel> pixels;
  for (const auto& c : cases) pixels.push_back(c.in);
  auto source = make_texture(queue, pixels.size(), 1, pixels);
  auto destination = make_texture(queue, pixels.size(), 1);
  ClippingColorsKernel kernel(queue, {0.0f, 1.0f}, source, destination);
  kernel.set_options({low, high});
  kernel.process();
  const auto out = read(destination);
  const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(same(out[i].r, cases[i].out.r)) << out[i].r;
    EXPECT_TRUE(same(out[i].g, cases[i].out.g)) << out[i].g;
    EXPECT_TRUE(same(out[i].b, cases[i].out.b)) << out[i].b;
    EXPECT_EQ(out[i].a, cases[i].out.a);
  }
}

}  // namespace
}  // namespace korvanta::test
