// The morphology kernels: the launches of a run and the built module's results.

#include <cmath>
#include <functional>
#include <map>

#include <gmock/gmock.h>

#include <korvanta/kernels/dilate_kernel.h>
#include <korvanta/kernels/saturation_average.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta {
namespace {

using test::Pixel;
using test::recorded;
using test::recording_module;
using test::texture_object;
using testing::ElementsAre;
using Texture = std::shared_ptr<TextureHolder>;

// Tests the morphology kernels in two ways. This fixture hands them the recording module and turns
// each launch into a short string, which pins down the order of passes, the textures they use and
// their radius and direction. MorphModule below runs the built module instead and compares its
// pixels with references computed on the host by square, or by row and column means for the
// saturation average. Image, upload and download carry pixels between those host loops and the
// textures.
class MorphLaunches : public testing::Test {
 protected:
  void SetUp() override {
    queue = test::make_queue();
    test::take_launches();
  }
  Texture texture(std::size_t w, std::size_t h) { return test::make_texture(queue, w, h); }

  // "kernel(input,output;radius;dx,dy)" with S and D for the two textures, X for the scratch.
  std::vector<std::string> trace(const Texture& s, const Texture& d, std::vector<unsigned>* grids = nullptr) {
    // Taking the launches empties the recording, so each call describes only what ran since the
    // one before.
    const auto launches = test::take_launches();
    std::vector<std::string> out = test::trace(launches, {{texture_object(s), "S"}, {texture_object(d), "D"}}, "X");
    for (std::size_t n = 0; n < launches.size(); ++n) {
      const RecordedLaunch& l = launches[n];
      // Four parameters mark a morphology launch: input, output, radius and direction. Others,
      // such as the plain copy, keep their string as it is.
      if (l.params.size() == 4) {
        int v[2];
        std::memcpy(v, l.params[3].data(), 8);
        // Inserted before the closing parenthesis: "dilate(S,X)" with radius 2 along the rows
        // becomes "dilate(S,X;2;1,0)".
        out[n].insert(out[n].size() - 1, ";" + std::to_string(recorded<int>(l.params[2])) + ";" +
                                             std::to_string(v[0]) + "," + std::to_string(v[1]));
      }
      if (grids) grids->push_back(l.grid[0]);
    }
    return out;
  }

  const void* queue = nullptr;
};

TEST_F(MorphLaunches, RowsThenColumnsPerIterationThroughAScratchOfTheDestinationsSize) {
  // The widths differ so that the grid shows which texture sizes the launches: 32 columns make 2
  // blocks, while the source's 64 would make 4.
  const Texture s = texture(64, 16), d = texture(32, 16);
  DilateKernel dilate(queue, nullptr, nullptr, 2, 2, false, recording_module);
  dilate.process(s, d);
  std::vector<unsigned> grids;
  // Only the first pass reads S; the second iteration starts from D, which holds the first one's
  // result, and the source is never written.
  EXPECT_THAT(trace(s, d, &grids), ElementsAre("dilate(S,X;2;1,0)", "dilate(X,D;2;0,1)", "dilate(D,X;2;1,0)",
                                               "dilate(X,D;2;0,1)"));
  EXPECT_THAT(grids, ElementsAre(2u, 2u, 2u, 2u));  // the destination's 32 columns in 16-wide blocks

  MorphKernel erode(queue, "kernel_erode", s, s, 1, 1, false, recording_module);
  erode.process();
  // In place, the scratch takes the row pass, so the source is written only once that pass has
  // read it.
  EXPECT_THAT(trace(s, d), ElementsAre("erode(S,X;1;1,0)", "erode(X,S;1;0,1)"));

  SaturationAverage average(queue, d, d, 3, 1, false, recording_module);
  average.process();
  EXPECT_THAT(trace(s, d), ElementsAre("saturation_average(D,X;3;1,0)", "saturation_average(X,D;3;0,1)"));
}

TEST_F(MorphLaunches, ZeroIterationsCopyIntoADistinctDestination) {
  const Texture s = texture(8, 8), d = texture(8, 8);
  // With no iterations nothing would reach D, so one copy stands in for the passes; in place,
  // below, there is nothing to copy and no launch is made.
  DilateKernel(queue, s, d, 1, 0, false, recording_module).process();
  EXPECT_THAT(trace(s, d), ElementsAre("korvanta_pass(S,D)"));
  DilateKernel(queue, s, s, 1, 0, false, recording_module).process();
  EXPECT_TRUE(test::take_launches().empty());
  EXPECT_THROW(DilateKernel(queue, s, nullptr, 1, 1, false, recording_module).process(), std::runtime_error);
}

// ---- the built module ----

int mirror(int i, int n) {
  while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
  // The reflection repeats the edge pixel: for n = 5, -1 gives 0, -2 gives 1, 5 gives 4 and 6
  // gives 3. The loop reflects again while a large radius still lands outside; n must be positive
  // for it to end.
  return i;
}

// An RGBA image in host memory, its channels addressable by index.
struct Image {
  int width, height;
  std::vector<Pixel> pixels;
  // Indexing from r relies on r, g, b and a being four adjacent floats, with c from 0 to 3.
  float& at(int x, int y, int c) { return (&pixels[static_cast<std::size_t>(y * width + x)].r)[c]; }
  float at(int x, int y, int c) const { return (&pixels[static_cast<std::size_t>(y * width + x)].r)[c]; }
  // Flattened to plain floats, so that two images compare exactly, channel by channel, as vectors.
  std::vector<float> values() const {
    std::vector<float> v;
    for (const Pixel& p : pixels) v.insert(v.end(), {p.r, p.g, p.b, p.a});
    return v;
  }
};

Image download(const Texture& t) {
  return {static_cast<int>(t->get_width()), static_cast<int>(t->get_height()), test::read(t)};
}

Texture upload(const void* queue, const Image& image) {
  return test::make_texture(queue, static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height),
                            image.pixels);
}

// Multiples of 1/16, exact in the half-float scratch texture.
Image pattern(int w, int h) {
  Image image{w, h, std::vector<Pixel>(static_cast<std::size_t>(w * h))};
  // Values run from 0 to 1. At x 1, y 2, channel 3 the sum is 7 + 26 + 15 = 48, which leaves 14
  // after the modulo and gives 0.875.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) image.at(x, y, c) = static_cast<float>((x * 7 + y * 13 + c * 5) % 17) / 16.0f;
  return image;
}

// The square neighbourhood's extreme, channel by channel.
Image square(const Image& in, int r, const std::function<float(float, float)>& pick) {
  Image out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int c = 0; c < 4; ++c) {
        // Starting from the pixel itself makes radius 0 return the input unchanged.
        float v = in.at(x, y, c);
        for (int j = -r; j <= r; ++j)
          for (int i = -r; i <= r; ++i) v = pick(v, in.at(mirror(x + i, in.width), mirror(y + j, in.height), c));
        out.at(x, y, c) = v;
      }
  return out;
}

// Launches run in shuffled block order, as a GPU gives blocks no order.
class MorphModule : public testing::Test {
 protected:
  void SetUp() override {
    queue = test::make_queue();
    test::shuffle_blocks(true);
  }
  // The setting is not tied to this queue, so it is switched off again for the tests that follow.
  void TearDown() override { test::shuffle_blocks(false); }
  const void* queue = nullptr;
};

TEST_F(MorphModule, DilateAndErodeTakeTheSquaresExtremes) {
  const Image in = pattern(13, 9);
  const auto max = [](float a, float b) { return std::max(a, b); };
  const auto min = [](float a, float b) { return std::min(a, b); };
  // Iterations add up: two of radius 2 reach as far as one square of radius 4, which is what the
  // second case expects. Radius 0 must leave the picture as it was.
  const struct {
    const char* kernel;
    std::size_t radius, iterations;
    Image expected;
  } cases[] = {
      {"kernel_dilate", 1, 1, square(in, 1, max)},
      {"kernel_dilate", 2, 2, square(in, 4, max)},
      {"kernel_erode", 2, 1, square(in, 2, min)},
      {"kernel_erode", 0, 1, in},
  };
  for (const auto& c : cases) {
    const Texture source = upload(queue, in);
    const Texture out = test::make_texture(queue, 13, 9);
    // The run into a separate texture comes first, because the in-place run below overwrites
    // source.
    MorphKernel(queue, c.kernel, source, out, c.radius, c.iterations).process();
    EXPECT_EQ(download(out).values(), c.expected.values()) << c.kernel << " " << c.radius << " " << c.iterations;
    // In place gives the same picture.
    MorphKernel(queue, c.kernel, source, source, c.radius, c.iterations).process();
    EXPECT_EQ(download(source).values(), c.expected.values()) << c.kernel << " in place";
  }
}

TEST_F(MorphModule, SaturationAverageEvensChromaAndKeepsLuminance) {
  Image in{6, 5, std::vector<Pixel>(30, Pixel{0.5f, 0.5f, 0.5f, 0.5f})};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // Red runs from 0.25 to 0.5 while green stays at 0.5 and is never exceeded, so chroma is 0.5
      // less the smaller of red and 0.375, between 0.125 and 0.25.
      in.at(x, y, 0) = 0.25f + 0.0625f * static_cast<float>((x + 2 * y) % 5);
      in.at(x, y, 2) = 0.375f;
    }
  // Its chroma is 0, so it has no colour to scale up and must come through unchanged.
  in.at(2, 2, 0) = in.at(2, 2, 1) = in.at(2, 2, 2) = 0.5f;  // a grey pixel
  const Texture source = upload(queue, in);
  const Texture out = test::make_texture(queue, 6, 5);
  SaturationAverage(queue, source, out, 1, 1).process();
  const Image result = download(out);
  auto chroma = [](const Image& i, int x, int y) {
    const float r = i.at(x, y, 0), g = i.at(x, y, 1), b = i.at(x, y, 2);
    return std::max({r, g, b}) - std::min({r, g, b});
  };
  auto luma = [](const Image& i, int x, int y) {
    return 0.2126f * i.at(x, y, 0) + 0.7152f * i.at(x, y, 1) + 0.0722f * i.at(x, y, 2);
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      if (x == 2 && y == 2) {
        EXPECT_EQ(result.at(2, 2, 0), 0.5f);
        continue;
      }
      // The row pass sets each coloured pixel's chroma to its row mean (grey stays grey); the
      // column pass averages those.
      float mean = 0;
      for (int j = -1; j <= 1; ++j) {
        const int yj = mirror(y + j, 5);
        // The grey pixel still has no chroma after the row pass, so it adds nothing here, yet the
        // division by 3 below still counts it.
        if (x == 2 && yj == 2) continue;
        float row = 0;
        // Grey counts as 0 in its neighbours' means too: around x 1, y 2 the chromas are 0.125,
        // 0.25 and 0, and the row mean is 0.125.
        for (int i = -1; i <= 1; ++i) row += chroma(in, mirror(x + i, 6), yj);
        mean += row / 3;
      }
      mean /= 3;
      // The tolerance leaves room for thirds and luma weights, which the half-float scratch cannot
      // hold exactly; alpha is only carried through and must match exactly.
      EXPECT_NEAR(chroma(result, x, y), mean, 2e-3f) << x << "," << y;
      EXPECT_NEAR(luma(result, x, y), luma(in, x, y), 2e-3f) << x << "," << y;
      EXPECT_EQ(result.at(x, y, 3), 0.5f);
    }
}

}  // namespace
}  // namespace korvanta
