#include <algorithm>
#include <cmath>
#include <cstring>

#include <gmock/gmock.h>

#include <korvanta/kernels/ca_reduction_kernel.h>
#include <korvanta/module/args/ca_reduction.h>
#include <korvanta/module/kernel_names.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta::test {
namespace {

constexpr std::size_t width = 48, height = 32, edge = 24;

// A vertical edge from dark to light with the lens's lateral colour: red lands one pixel to the
// right, blue one to the left, so the columns beside the edge carry a red and a blue seam.
std::vector<Pixel> fringed_edge() {
  std::vector<Pixel> pixels(width * height);
  const auto level = [](long x) { return x < static_cast<long>(edge) ? 0.1f : 0.85f; };
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const long i = static_cast<long>(x);
      pixels[y * width + x] = {level(i - 1), level(i), level(i + 1), 1.0f};
    }
  return pixels;
}

float chroma(const Pixel& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}); }

struct Config {
  float amount = 100;
  float details = 50;
  float basic_size = 720;
};

class CAReductionTest : public testing::Test {
 protected:
  void SetUp() override { queue = make_queue(); }
  void TearDown() override { shuffle_blocks(false); }

  std::vector<Pixel> run(const std::vector<Pixel>& pixels, Config c = {},
                         TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
    State state;
    state.input.ca_reduction.enabled = true;
    state.input.ca_reduction.amount.value = c.amount;
    state.input.ca_reduction.details.value = c.details;
    state.input.ca_reduction.basic_size = c.basic_size;
    const auto source = make_texture(queue, width, height, pixels, format);
    const auto destination = make_texture(queue, width, height, {}, format);
    CAReductionKernel kernel(queue, state, nullptr, nullptr);
    kernel.process(source, destination);
    return read(destination);
  }

  const void* queue = nullptr;
};

TEST(CAReductionSize, WorkingSize) {
  struct Case {
    std::size_t w, h;
    float basic;
    std::size_t ew, eh;
  };
  for (const Case c : {Case{3840, 2160, 1080, 1920, 1080}, Case{1920, 1080, 1080, 1920, 1080},
                       Case{640, 360, 720, 640, 360}, Case{3840, 2160, 720, 1280, 720}, Case{100, 50, 0, 1, 1},
                       Case{100, 50, NAN, 100, 50}, Case{100, 0, 720, 100, 1}}) {
    EXPECT_EQ(CAReductionKernel::working_size(c.w, c.h, c.basic), std::make_pair(c.ew, c.eh))
        << c.w << "x" << c.h << " at " << c.basic;
  }
}

TEST_F(CAReductionTest, RemovesAtLeastHalfOfTheFringeAndLeavesTheRest) {
  const auto in = fringed_edge();
  const auto out = run(in);
  for (std::size_t y = 0; y < height; ++y) {
    for (const std::size_t x : {edge - 1, edge}) {
      const std::size_t i = y * width + x;
      ASSERT_GT(chroma(in[i]), 0.5f);
      EXPECT_LE(chroma(out[i]), 0.5f * chroma(in[i])) << x << "," << y;
    }
    // Beyond the reach of the details setting (3 pixels) nothing changes.
    for (std::size_t x = 0; x < width; ++x) {
      if (x + 3 >= edge && x <= edge + 3) continue;
      const std::size_t i = y * width + x;
      EXPECT_NEAR(out[i].r, in[i].r, 1e-4f) << x;
      EXPECT_NEAR(out[i].g, in[i].g, 1e-4f) << x;
      EXPECT_NEAR(out[i].b, in[i].b, 1e-4f) << x;
      EXPECT_EQ(out[i].a, in[i].a);
    }
  }
}

TEST_F(CAReductionTest, AmountZeroIsTheIdentity) {
  const auto in = fringed_edge();
  const auto out = run(in, {.amount = 0});
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].r, in[i].r);
    EXPECT_EQ(out[i].g, in[i].g);
    EXPECT_EQ(out[i].b, in[i].b);
  }
}

TEST_F(CAReductionTest, DetailsZeroReachesNothingAndReadsNoStaleMemory) {
  const auto in = fringed_edge();
  const auto first = run(in, {.details = 0});
  // Another picture in between leaves other values in the stand-in's recycled allocations.
  std::vector<Pixel> other(width * height, {0.9f, 0.05f, 0.7f, 1.0f});
  run(other, {.details = 0});
  const auto again = run(in, {.details = 0});
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_TRUE(std::isfinite(again[i].r) && std::isfinite(again[i].g) && std::isfinite(again[i].b));
    EXPECT_EQ(again[i].r, first[i].r) << i;
    EXPECT_EQ(again[i].g, first[i].g) << i;
    EXPECT_EQ(again[i].b, first[i].b) << i;
  }
  // Without reach the blurred surroundings are the picture itself: no pixel stands out as a fringe.
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(first[i].r, in[i].r) << i;
}

TEST_F(CAReductionTest, InPlaceStepsDoNotDependOnBlockOrder) {
  const auto in = fringed_edge();
  const auto ordered = run(in);
  shuffle_blocks(true);
  for (int round = 0; round < 3; ++round) {
    const auto shuffled = run(in);
    for (std::size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(shuffled[i].r, ordered[i].r) << i;
      EXPECT_EQ(shuffled[i].g, ordered[i].g) << i;
      EXPECT_EQ(shuffled[i].b, ordered[i].b) << i;
    }
  }
}

// The overlay writes the edge map it reads, reading only its own pixel of it. In launch order it
// runs its row form, which leaves runs of eight without an edge at 0 unsampled; the shuffled block
// order runs the body. Widths leave every count of pixels for a row's last eight; a smaller edge
// map is sampled; a band of the map has no edges.
TEST_F(CAReductionTest, OverlayInPlaceAndInEitherOrderGivesTheSameMask) {
  const struct {
    std::size_t width, height, edges_width, edges_height;
    TextureDesc::PixelFormat format;
  } cases[] = {{48, 32, 48, 32, TextureDesc::rgba_float},
               {45, 6, 45, 6, TextureDesc::rgba_float},
               {389, 4, 389, 4, TextureDesc::rgba_half},
               {40, 9, 23, 5, TextureDesc::rgba_float}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", edges " << c.edges_width << " x "
                                    << c.edges_height << ", format " << c.format);
    std::vector<Pixel> edges(c.edges_width * c.edges_height);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      // Mostly on the gate's ramp, which ends at 0.134 for this spread.
      const float e = i % c.edges_width < c.edges_width / 3 ? 0.0f : static_cast<float>((i * 37) % 101) * 0.0015f;
      edges[i] = {e, e, e, 1.0f};
    }
    std::vector<Pixel> picture(c.width * c.height), surroundings(c.width * c.height);
    for (std::size_t i = 0; i < picture.size(); ++i) {
      const float t = static_cast<float>((i * 29) % 31) / 30.0f;
      picture[i] = {t, 0.5f, 1.0f - t, 1.0f};
      if (i % 17 == 4) picture[i].g = -0.2f;
      surroundings[i] = {0.5f, 0.45f + 0.1f * t, 0.5f, 1.0f};
    }
    const auto image = make_texture(queue, c.width, c.height, picture, c.format);
    const auto blurred = make_texture(queue, c.width, c.height, surroundings, c.format);
    const auto overlay = [&](const std::shared_ptr<TextureHolder>& map, const std::shared_ptr<TextureHolder>& out) {
      Kernel kernel(queue, module::names::ca_reduction_overlay, image, out);
      kernel.setup_block = [&](CommandEncoder& encoder) {
        encoder.set(map, module::ca_reduction_overlay::edges);
        encoder.set(blurred, module::ca_reduction_overlay::blurred);
        encoder.set(1.0f, module::ca_reduction_overlay::amount);
        encoder.set(0.75f, module::ca_reduction_overlay::spread);
      };
      kernel.process();
    };
    const auto map = make_texture(queue, c.edges_width, c.edges_height, edges, c.format);
    std::vector<std::vector<Pixel>> outs;
    for (const bool shuffled : {false, true}) {
      shuffle_blocks(shuffled);
      const auto separate = make_texture(queue, c.width, c.height, {}, c.format);
      overlay(map, separate);
      outs.push_back(read(separate));
      if (c.edges_width == c.width && c.edges_height == c.height) {
        const auto in_place = make_texture(queue, c.width, c.height, edges, c.format);
        overlay(in_place, in_place);
        outs.push_back(read(in_place));
      }
    }
    shuffle_blocks(false);
    for (const auto& out : outs) {
      ASSERT_EQ(out.size(), outs[0].size());
      EXPECT_EQ(std::memcmp(out.data(), outs[0].data(), out.size() * sizeof(Pixel)), 0);
    }
    EXPECT_GT(std::count_if(outs[0].begin(), outs[0].end(), [](const Pixel& p) { return p.r > 0.5f; }), 0);
    EXPECT_GT(std::count_if(outs[0].begin(), outs[0].end(), [](const Pixel& p) { return p.r == 0.0f; }), 0);
  }
}

TEST_F(CAReductionTest, HalfFloatFramesAsTheRenderMakesThem) {
  const auto in = fringed_edge();
  const auto stored = read(make_texture(queue, width, height, in, TextureDesc::rgba_half));
  const auto unchanged = run(in, {.amount = 0}, TextureDesc::rgba_half);
  const auto reduced = run(in, {}, TextureDesc::rgba_half);
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(unchanged[i].g, stored[i].g) << i;
  for (std::size_t y = 0; y < height; ++y)
    EXPECT_LE(chroma(reduced[y * width + edge]), 0.5f * chroma(stored[y * width + edge])) << y;
}

TEST_F(CAReductionTest, AWarmLampOnGreyGainsNoBlue) {
  // A warm lamp far above white on a grey that is a shade blue; no fringe anywhere.
  std::vector<Pixel> in(width * height, Pixel{0.148f, 0.148f, 0.153f, 1.0f});
  for (std::size_t y = 12; y < 20; ++y)
    for (std::size_t x = 20; x < 28; ++x) in[y * width + x] = {6.0f, 3.2f, 1.1f, 1.0f};
  // How much bluer than red and green a pixel is, for its brightness.
  auto blueness = [](const Pixel& p) { return (p.b - 0.5f * (p.r + p.g)) / std::max({p.r, p.g, p.b, 1e-6f}); };
  for (float details : {25.0f, 50.0f, 100.0f}) {
    SCOPED_TRACE(details);
    const auto out = run(in, {.details = details});
    for (std::size_t i = 0; i < in.size(); ++i) {
      ASSERT_LE(blueness(out[i]), std::max(blueness(in[i]), 0.0f) + 1e-3f) << i % width << "," << i / width;
      ASSERT_LE(chroma(out[i]), chroma(in[i]) + 1e-4f) << i % width << "," << i / width;
    }
  }
}

// The final pass in launch order runs its row form, which copies runs of eight pixels where the
// mask is 0 under all of them; the shuffled block order runs the body. The mask, at the frame's
// size or a third or a quarter of it, is 0 but for single texels inside and at its edges; the frame holds grey, negative and
// non-finite pixels; the widths leave every count of pixels for a row's last eight; a source of
// another size is sampled.
TEST_F(CAReductionTest, TheFinalPassRowFormGivesEveryPixelWhatTheBodyGives) {
  const struct {
    std::size_t width, height, source_width, source_height, reduction;
    TextureDesc::PixelFormat format;
  } cases[] = {{45, 9, 45, 9, 3, TextureDesc::rgba_float},
               {389, 7, 389, 7, 3, TextureDesc::rgba_float},
               {64, 12, 64, 12, 4, TextureDesc::rgba_half},
               {50, 6, 50, 6, 1, TextureDesc::rgba_float},
               {96, 40, 96, 40, 3, TextureDesc::rgba_float},
               {48, 9, 30, 7, 3, TextureDesc::rgba_float}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " from " << c.source_width << " x "
                                    << c.source_height << ", mask 1/" << c.reduction << ", format " << c.format);
    std::vector<Pixel> frame(c.source_width * c.source_height);
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const float t = static_cast<float>((i * 29) % 31) / 30.0f;
      frame[i] = {t, 0.6f - 0.5f * t, 0.2f + 0.3f * t, 1.0f - 0.1f * t};
      if (i % 7 == 3) frame[i] = {0.4f, 0.4f, 0.4f, 1.0f};
      if (i % 11 == 5) frame[i].g = -0.3f;
      if (i % 13 == 6) frame[i].r = i % 2 ? NAN : INFINITY;
    }
    const std::size_t mw = (c.width + c.reduction - 1) / c.reduction, mh = (c.height + c.reduction - 1) / c.reduction;
    std::vector<Pixel> mask(mw * mh, {0, 0, 0, 1});
    float level = 0.8f;
    for (const std::size_t i : {std::size_t{0}, mw + 4, 2 * mw - 1, mw * mh / 2 + 1, mw * mh / 3 + 2, mw * mh - 1}) {
      mask[i % mask.size()] = {level, level, level, 1};
      level = level * 0.7f + 0.1f;
    }
    std::vector<Pixel> averaged(mw * mh);
    for (std::size_t i = 0; i < averaged.size(); ++i) {
      const float t = static_cast<float>((i * 7) % 11) / 10.0f, u = static_cast<float>((i * 3) % 5) / 4.0f;
      averaged[i] = {0.3f + 0.1f * t, 0.3f + 0.05f * u, 0.3f - 0.2f * t, 1.0f};
    }
    const auto source = make_texture(queue, c.source_width, c.source_height, frame, c.format);
    const auto mask_texture = make_texture(queue, mw, mh, mask, c.format);
    const auto averaged_texture = make_texture(queue, mw, mh, averaged, c.format);
    std::vector<Pixel> outs[2];
    for (const bool shuffled : {false, true}) {
      shuffle_blocks(shuffled);
      const auto destination = make_texture(queue, c.width, c.height, {}, c.format);
      Kernel kernel(queue, module::names::ca_reduction, source, destination);
      kernel.setup_block = [&](CommandEncoder& encoder) {
        encoder.set(mask_texture, module::ca_reduction::mask);
        encoder.set(averaged_texture, module::ca_reduction::averaged);
      };
      kernel.process();
      outs[shuffled] = read(destination);
    }
    shuffle_blocks(false);
    ASSERT_EQ(outs[0].size(), outs[1].size());
    EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), outs[0].size() * sizeof(Pixel)), 0);
    if (c.source_width == c.width) {
      // Both paths are taken: some pixels change, most are copied.
      const auto in = read(source);
      std::size_t changed = 0;
      for (std::size_t i = 0; i < in.size(); ++i) changed += std::memcmp(&in[i], &outs[0][i], sizeof(Pixel)) != 0;
      EXPECT_GT(changed, 0u);
      EXPECT_LT(changed, in.size() / 2);
    }
  }
}

TEST_F(CAReductionTest, WithoutASourceItSaysSo) {
  CAReductionKernel kernel(queue, State{}, nullptr, make_texture(queue, 4, 4));
  EXPECT_THROW(kernel.process(), std::runtime_error);
}

}  // namespace
}  // namespace korvanta::test
