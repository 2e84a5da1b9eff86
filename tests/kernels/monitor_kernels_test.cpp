#include <cmath>

#include <korvanta/common/globals.h>
#include <korvanta/kernels/clipping_colors_kernel.h>
#include <korvanta/kernels/false_colors_kernel.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/module/args/monitor.h>
#include <korvanta/module/kernel_names.h>

#include "fixture.h"

#include <algorithm>
#include <utility>

namespace korvanta::test {
namespace {

// A grey of `ire` IRE in the working encoding.
Pixel grey(float ire) { return {ire / 100.0f, ire / 100.0f, ire / 100.0f, 0.5f}; }

TEST(FalseColors, EachBrightnessTakesItsZoneOfThePalette) {
  const void* queue = make_queue();
  const std::vector<float> palette = make_false_colors_palette();
  const float zone_width = 100.0f / 16.0f;
  const struct {
    Pixel pixel;
    std::size_t zone;
  } cases[] = {
      {grey(0), 0},
      {{-0.5f, -0.5f, -0.5f, 0.5f}, 0},
      {grey(zone_width * 0.99f), 0},
      {grey(zone_width * 1.01f), 1},
      {grey(50), 8},
      {grey(99.6f), 15},  // the legend's white: an 8-bit 255 decoded as 255/256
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

// The zone of a pixel of the view: the palette entry it equals, or -1.
int zone_of(const Pixel& p, const std::vector<float>& palette) {
  for (std::size_t z = 0; z < palette.size() / 3; ++z)
    if (p.r == palette[3 * z] && p.g == palette[3 * z + 1] && p.b == palette[3 * z + 2]) return static_cast<int>(z);
  return -1;
}

bool white(const Pixel& p) { return p.r >= 0.95f && p.r == p.g && p.g == p.b; }

// The legend's pictures are UHD; on a 1920 x 1080 frame they are fitted at half their size.
TEST(FalseColors, TheLegendsRampShowsEveryZoneAndItsLabelsStayWhite) {
  const void* queue = make_queue();
  const std::size_t w = 1920, h = 1080;
  const std::vector<float> palette = make_false_colors_palette();
  auto source = make_texture(queue, w, h, flat(w, h, grey(30)));
  auto destination = make_texture(queue, w, h);
  FalseColorsKernel kernel(queue, {}, nullptr, nullptr);
  kernel.process(source, destination);
  const auto out = read(destination);
  auto at = [&](std::size_t x, std::size_t y) { return out[y * w + x]; };
  const int plain = zone_of(at(960, 540), palette);
  EXPECT_EQ(plain, 4);

  // The strip: x 81 to 111, y 75 to 1004, its edge pixels half covered. Down it, the zones fall
  // from the top one to the bottom one, each row false-coloured across the strip.
  int last = 15;
  std::vector<bool> seen(16, false);
  for (std::size_t y = 76; y <= 1003; ++y) {
    const int zone = zone_of(at(96, y), palette);
    ASSERT_GE(zone, 0) << y;
    EXPECT_LE(zone, last) << y;
    last = zone;
    seen[static_cast<std::size_t>(zone)] = true;
    for (const std::size_t x : {82, 110}) EXPECT_EQ(zone_of(at(x, y), palette), zone) << x << ", " << y;
  }
  EXPECT_EQ(zone_of(at(96, 76), palette), 15);
  EXPECT_EQ(zone_of(at(96, 1003), palette), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 16);
  for (const auto& [x, y] : {std::pair{96, 72}, {96, 1007}, {113, 540}, {300, 540}})
    EXPECT_EQ(zone_of(at(x, y), palette), plain) << x << ", " << y;

  // The scale, x 0 to 81: a half-transparent panel over the colours, white labels and ticks at the
  // ramp's top, middle and bottom.
  EXPECT_EQ(zone_of(at(40, 300), palette), -1);
  EXPECT_FALSE(white(at(40, 300)));
  for (const std::size_t y : {75, 540, 1004}) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(white(at(75, y)));  // the tick
    std::size_t label = 0;
    for (std::size_t ly = y - 12; ly <= y + 12; ++ly)
      for (std::size_t lx = 0; lx < 66; ++lx) label += white(at(lx, ly));
    EXPECT_GE(label, 20u);
  }

  // Without the scale: the plain false colours, the same everywhere on this flat frame.
  kernel.set_options({.scale_enabled = false});
  kernel.process(source, destination);
  const auto without = read(destination);
  EXPECT_TRUE(std::all_of(without.begin(), without.end(),
                          [&](const Pixel& p) { return std::memcmp(&p, &out[540 * w + 960], sizeof p) == 0; }));
}

// The legend as three launches in turn: the ramp over the source into the destination, the false
// colours in place, the scale over them in place.
void three_launch_legend(const void* queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination) {
  const int tier = overlay::resolution_tier(destination);
  const OverlayKernel::Options options{.is_mode_999 = get_overlay_option_b() == 999};
  OverlayKernel(queue, source, destination, overlay::get_false_color_gradient_image().get(queue, tier), options,
                ResampleKernel::box_average)
      .process();
  const std::vector<float> palette = make_false_colors_palette();
  const auto palette_buffer = MemoryHolder::Make(queue, palette.data(), palette.size() * sizeof(float));
  Kernel colours(queue, module::names::false_color, destination, destination);
  colours.setup_block = [&](CommandEncoder& encoder) {
    encoder.set(palette_buffer, module::false_color::palette);
    encoder.set(static_cast<std::int32_t>(palette.size() / 3), module::false_color::palette_size);
  };
  colours.process();
  OverlayKernel(queue, destination, destination, overlay::get_false_color_scale_image().get(queue, tier), options,
                ResampleKernel::box_average)
      .process();
}

// The one pass gives the bits of the three launches, whatever the destination stores (the
// launches rounded each result into it), in place under the shuffled block order too.
TEST(FalseColors, TheLegendsOnePassGivesTheThreeLaunchesBits) {
  const void* queue = make_queue(8, true);
  const std::size_t w = 240, h = 135;  // the pictures fitted at a sixteenth
  std::vector<Pixel> pixels;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const float v = 1.1f * static_cast<float>(y * w + x) / static_cast<float>(w * h);
      pixels.push_back({v, v * (x % 3 == 0 ? 0.5f : 1.0f), v * (x % 5 == 0 ? 1.5f : 1.0f), 0.75f});
    }
  const struct {
    TextureDesc::PixelFormat format;
    bool in_place;
    int overlay_option;
  } cases[] = {
      {TextureDesc::rgba_float, false, 0}, {TextureDesc::rgba_float, true, 0}, {TextureDesc::rgba_float, false, 999},
      {TextureDesc::rgba_half, false, 0},  {TextureDesc::rgba_half, true, 0},  {TextureDesc::rgba_8u, false, 0},
      {TextureDesc::rgba_16u, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << (c.in_place ? " in place" : "") << " option "
                                    << c.overlay_option);
    set_overlay_option_b(c.overlay_option);
    auto source = make_texture(queue, w, h, pixels, c.in_place ? c.format : TextureDesc::rgba_float);
    auto expected = c.in_place ? make_texture(queue, w, h, pixels, c.format) : make_texture(queue, w, h, {}, c.format);
    auto destination = c.in_place ? source : make_texture(queue, w, h, {}, c.format);
    three_launch_legend(queue, c.in_place ? expected : source, expected);
    FalseColorsKernel kernel(queue, {}, nullptr, nullptr);
    kernel.process(source, destination);
    ASSERT_NE(kernel.get_scaled_image(), nullptr);
    ASSERT_NE(kernel.get_scale_overlay()->get_scaled_image(), nullptr);
    const auto a = read(expected), b = read(destination);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel)), 0);
  }
  set_overlay_option_b(0);
}

// Each destination width takes its tier's pictures; every tier holds the same UHD picture.
TEST(FalseColors, TheLegendPicturesFollowTheResolutionTier) {
  const void* queue = make_queue();
  auto& gradient = overlay::get_false_color_gradient_image();
  auto& scale = overlay::get_false_color_scale_image();
  const struct {
    overlay::image_cache& kind;
    const char* stem;
  } kinds[] = {{gradient, "falsecolor_gradient"}, {scale, "falsecolor_scale"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.stem);
    const auto& rows = k.kind.images();
    ASSERT_EQ(rows.size(), 3u);
    const char* suffixes[] = {"_1k", "_4k", "_8k"};
    for (int tier = 0; tier < 3; ++tier) {
      EXPECT_EQ(rows[tier].tier, tier);
      EXPECT_EQ(rows[tier].name, std::string(k.stem) + suffixes[tier]);
      EXPECT_EQ(rows[tier].data, rows[0].data);
      EXPECT_EQ(rows[tier].size, rows[0].size);
    }
    EXPECT_EQ(k.kind.get(queue, 3), nullptr);
  }
  const auto picture = gradient.get(queue, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->get_width(), 3840u);
  EXPECT_EQ(picture->get_height(), 2160u);

  FalseColorsKernel kernel(queue, {}, nullptr, nullptr);
  const struct {
    std::size_t width;
    int tier;
  } widths[] = {{1024, 0}, {1025, 1}, {4096, 1}, {4097, 2}};
  for (const auto& row : widths) {
    SCOPED_TRACE(row.width);
    kernel.set_destination(make_texture(queue, row.width, 1));
    EXPECT_EQ(kernel.get_image(), gradient.get(queue, row.tier));
    EXPECT_EQ(kernel.get_scale_overlay()->get_image(), scale.get(queue, row.tier));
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
