#include <algorithm>
// The fast blur: its taps and pairs, the reduction factor, the launches of a run, and the result of
// the built module against a direct convolution.

#include <cmath>
#include <map>

#include <gmock/gmock.h>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/kernels/fast_blur.h>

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

std::vector<float> floats(const std::shared_ptr<MemoryHolder>& m) {
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(m->get_bytes(bytes));
  std::vector<float> v(bytes.size() / 4);
  std::memcpy(v.data(), bytes.data(), bytes.size());
  return v;
}

TEST(FastBlurTaps, CountsFactorsAndKinds) {
  const void* queue = test::make_queue();
  const struct {
    float radius;
    int kind;
    float factor;
    int pairs;
  } cases[] = {
      {0.0f, 0, 1.0f, 1},  {24.0f, 0, 1.0f, 17}, {30.0f, 0, 2.0f, 11}, {50.0f, 0, 4.0f, 9},
      {268.8f, 0, 16.0f, 12}, {-3.0f, 0, 1.0f, 1}, {2.1213f, 1, 1.0f, 5}, {10.0f, 1, 1.0f, 15},
  };
  for (const auto& c : cases) {
    FastBlur blur(queue, nullptr, nullptr, c.radius, c.kind, false, "");
    EXPECT_EQ(blur.get_options().factor, c.factor) << c.radius;
    EXPECT_EQ(blur.get_options().pair_count, c.pairs) << c.radius;
    EXPECT_EQ(floats(blur.get_options().weights).size(), static_cast<std::size_t>(c.pairs));
  }
  EXPECT_EQ(FastBlur::make_taps(24.0f / std::sqrt(2.0f), 0).size(), 67u);
  // The spline kind's small radii take gaussian taps of three times the radius.
  std::vector<float> expected;
  make_gaussian_weights(expected, 19, 3.0f);
  EXPECT_EQ(FastBlur::make_taps(1.5f, 1), expected);
  std::vector<float> spline;
  make_spline_weights(23.0f, spline);
  EXPECT_EQ(FastBlur::make_taps(5.5f, 1), spline);
  EXPECT_THAT(FastBlur::make_taps(0.0f, 1), ElementsAre(0.0f, 1.0f, 0.0f));
  EXPECT_THROW(FastBlur(queue, nullptr, nullptr, 1.0f, 2, false, ""), std::invalid_argument);
}

TEST(FastBlurTaps, PairsReadBackAsTheTaps) {
  const std::vector<float> taps = FastBlur::make_taps(5.0f, 0);
  std::vector<float> weights, offsets;
  const int pairs = FastBlur::make_weights(taps, weights, offsets);
  ASSERT_EQ(pairs, 5);
  // Pair j read at +-o_j spreads its weight over taps 2j and 2j + 1 out from the centre (the
  // centre tap counted half on each side).
  std::vector<double> unfolded(taps.size(), 0.0);
  const int centre = static_cast<int>(taps.size()) / 2;
  for (int j = 0; j < pairs; ++j) {
    const double f = offsets[j] - 2 * j;
    for (const int side : {-1, 1}) {
      unfolded[centre + side * 2 * j] += weights[j] * (1 - f);
      unfolded[centre + side * (2 * j + 1)] += weights[j] * f;
    }
  }
  for (std::size_t i = 0; i < taps.size(); ++i) EXPECT_NEAR(unfolded[i], taps[i], 1e-7) << i;
}

TEST(FastBlurTaps, EachRadiusWorksItsFactorOutAnew) {
  FastBlur blur(test::make_queue(), nullptr, nullptr, 50.0f, 0, false, "");
  EXPECT_EQ(blur.get_options().factor, 4.0f);
  blur.set_radius(10.0f);
  EXPECT_EQ(blur.get_options().factor, 1.0f);
  blur.set_radius(50.0f);
  EXPECT_EQ(blur.get_options().factor, 4.0f);
  EXPECT_EQ(blur.get_options().pair_count, 9);
}

class FastBlurLaunches : public testing::Test {
 protected:
  void SetUp() override {
    queue = test::make_queue();
    test::take_launches();
  }

  // "kernel(input,output)" with S and D for the two textures, P and Q for the others in order;
  // per blur pass "pairs:direction:grid width".
  std::vector<std::string> trace(const Texture& s, const Texture& d, std::vector<std::string>* details = nullptr) {
    const auto launches = test::take_launches();
    for (const RecordedLaunch& l : launches) {
      if (!details || l.params.size() != 6) continue;
      float v[2];
      std::memcpy(v, l.params[5].data(), 8);
      details->push_back(std::to_string(recorded<int>(l.params[4])) + ":" + std::to_string(int(v[0])) + "," +
                         std::to_string(int(v[1])) + ":" + std::to_string(l.grid[0]));
    }
    return test::trace(launches, {{texture_object(s), "S"}, {texture_object(d), "D"}}, "PQ");
  }

  const void* queue = nullptr;
};

TEST_F(FastBlurLaunches, ReductionAndEnlargementFollowTheFactor) {
  const Texture s = test::make_texture(queue, 128, 64), d = test::make_texture(queue, 128, 64);
  FastBlur blur(queue, nullptr, nullptr, 0.0f, 0, false, recording_module);
  blur.process(s, d);
  EXPECT_THAT(trace(s, d), ElementsAre("korvanta_pass(S,D)"));

  // Gaussian radii whose sigma the recursion takes run its row and column passes through a plane.
  blur.set_radius(24.0f);
  blur.process(s, d);
  EXPECT_THAT(trace(s, d), ElementsAre("recursive_gaussian_rows(S,P)", "recursive_gaussian_columns(P,D)"));

  blur.set_radius(30.0f);
  blur.process(s, d);
  EXPECT_THAT(trace(s, d), ElementsAre("korvanta_pass(S,P)", "recursive_gaussian_rows(P,Q)",
                                       "recursive_gaussian_columns(Q,P)", "bilinear(P,D)"));

  blur.set_radius(50.0f);
  blur.process(s, d);
  EXPECT_THAT(trace(s, d), ElementsAre("bilinear(S,P)", "recursive_gaussian_rows(P,Q)",
                                       "recursive_gaussian_columns(Q,P)", "bilinear(P,D)"));

  // Smaller radii and the spline kind take the tap passes.
  std::vector<std::string> details;
  blur.set_radius(4.0f);
  blur.process(s, d);
  EXPECT_THAT(trace(s, d, &details), ElementsAre("convolve2_line(S,P)", "convolve2_line(P,D)"));
  EXPECT_THAT(details, ElementsAre("3:1,0:8", "3:0,1:8"));
  FastBlur spline(queue, nullptr, nullptr, 30.0f, 1, false, recording_module);
  spline.process(s, d);
  EXPECT_THAT(trace(s, d),
              ElementsAre("korvanta_pass(S,P)", "convolve2_line(P,Q)", "convolve2_line(Q,P)", "bilinear(P,D)"));

  // In place: the passes never write the texture they read.
  blur.set_radius(10.0f);
  blur.process(s, s);
  EXPECT_THAT(trace(s, d), ElementsAre("recursive_gaussian_rows(S,P)", "recursive_gaussian_columns(P,S)"));
  blur.set_radius(4.0f);
  blur.process(s, s);
  EXPECT_THAT(trace(s, d), ElementsAre("convolve2_line(S,P)", "convolve2_line(P,S)"));
  blur.set_radius(0.0f);
  blur.process(s, s);
  EXPECT_TRUE(test::take_launches().empty());
}

// ---- the built module ----

int mirror(int i, int n) {
  while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
  return i;
}

using Planes = std::vector<std::array<double, 4>>;

Planes convolve(const Planes& in, int w, int h, const std::vector<float>& taps, bool rows) {
  Planes out(in.size());
  const int half = static_cast<int>(taps.size()) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int k = 0; k < static_cast<int>(taps.size()); ++k) {
          const int xi = rows ? mirror(x + k - half, w) : x, yi = rows ? y : mirror(y + k - half, h);
          sum += taps[k] * in[yi * w + xi][c];
        }
        out[y * w + x][c] = sum;
      }
  return out;
}

std::vector<Pixel> noise(int w, int h) {
  std::vector<Pixel> pixels(static_cast<std::size_t>(w * h));
  std::uint32_t state = 777;
  for (Pixel& p : pixels)
    for (float* v : {&p.r, &p.g, &p.b, &p.a}) {
      state = state * 1664525u + 1013904223u;
      *v = static_cast<float>(state >> 8) / 16777216.0f * 1.5f;
    }
  return pixels;
}

// The recursive gaussian of rows or columns, in double: the causal pass, then the anticausal one
// over its result, each starting in the steady state of its line's first value.
Planes recursive(const Planes& in, int w, int h, const math::float4& k, bool rows) {
  Planes out(in.size());
  const int lines = rows ? h : w, n = rows ? w : h;
  for (int l = 0; l < lines; ++l)
    for (int c = 0; c < 4; ++c) {
      auto at = [&](int i) -> std::size_t { return rows ? l * w + i : i * w + l; };
      std::vector<double> v(n);
      double w1 = in[at(0)][c], w2 = w1, w3 = w1;
      for (int i = 0; i < n; ++i) {
        v[i] = k[0] * in[at(i)][c] + k[1] * w1 + k[2] * w2 + k[3] * w3;
        w3 = w2, w2 = w1, w1 = v[i];
      }
      double y1 = w1, y2 = w1, y3 = w1;
      for (int i = n - 1; i >= 0; --i) {
        const double y = k[0] * v[i] + k[1] * y1 + k[2] * y2 + k[3] * y3;
        out[at(i)][c] = y;
        y3 = y2, y2 = y1, y1 = y;
      }
    }
  return out;
}

// The blur of the whole image: reduced by 2x2 means at factor 2, convolved (or filtered
// recursively where the sigma allows it), enlarged bilinearly.
Planes reference(const std::vector<Pixel>& in, int w, int h, float radius) {
  const float c = radius / std::sqrt(2.0f);
  const int step = c > 17 ? 2 : 1;
  const std::vector<float> taps = FastBlur::make_taps(step == 2 ? c / 2 : c, 0);
  const int rw = w / step, rh = h / step;
  Planes p(static_cast<std::size_t>(rw * rh), {0, 0, 0, 0});
  for (int y = 0; y < rh; ++y)
    for (int x = 0; x < rw; ++x)
      for (int j = 0; j < step; ++j)
        for (int i = 0; i < step; ++i) {
          const Pixel& q = in[(y * step + j) * w + x * step + i];
          const float v[] = {q.r, q.g, q.b, q.a};
          for (int k = 0; k < 4; ++k) p[y * rw + x][k] += v[k] / (step * step);
        }
  const float sigma = 2.0f * (step == 2 ? c / 2 : c) / 3.0f;
  if (sigma >= FastBlur::min_recursive_sigma) {
    const math::float4 k = FastBlur::recursive_coefficients(sigma);
    p = recursive(recursive(p, rw, rh, k, true), rw, rh, k, false);
  } else {
    p = convolve(convolve(p, rw, rh, taps, true), rw, rh, taps, false);
  }
  if (step == 1) return p;
  Planes out(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = (x + 0.5) / 2 - 0.5, fy = (y + 0.5) / 2 - 0.5;
      const int i = static_cast<int>(std::floor(fx)), j = static_cast<int>(std::floor(fy));
      const double a = fx - i, b = fy - j;
      for (int k = 0; k < 4; ++k) {
        auto v = [&](int xi, int yi) { return p[mirror(yi, rh) * rw + mirror(xi, rw)][k]; };
        out[y * w + x][k] = (1 - b) * ((1 - a) * v(i, j) + a * v(i + 1, j)) + b * ((1 - a) * v(i, j + 1) + a * v(i + 1, j + 1));
      }
    }
  return out;
}

// Devices below compute capability 5 keep the working textures in float, the others in half floats.
class FastBlurModule : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    queue = test::make_queue(GetParam());
    test::shuffle_blocks(true);
  }
  void TearDown() override { test::shuffle_blocks(false); }
  float tolerance() const { return GetParam() < 5 ? 2e-5f : 4e-3f; }
  const void* queue = nullptr;
};

TEST_P(FastBlurModule, MatchesADirectConvolution) {
  const int w = 48, h = 32;
  const std::vector<Pixel> in = noise(w, h);
  for (const float radius : {0.0f, 3.0f, 14.0f, 30.0f}) {
    const Texture source = test::make_texture(queue, w, h, in);
    const Texture destination = test::make_texture(queue, w, h);
    FastBlur blur(queue, nullptr, nullptr, radius, 0, false, "");
    blur.process(source, destination);
    const std::vector<Pixel> out = test::read(destination);
    if (radius == 0.0f) {
      EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(Pixel)), 0);
      continue;
    }
    const Planes expected = reference(in, w, h, radius);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const float v[] = {out[i].r, out[i].g, out[i].b, out[i].a};
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(v[c], expected[i][c], tolerance()) << radius << " pixel " << i << "/" << c;
    }
    // In place gives the same picture.
    blur.process(source, source);
    const std::vector<Pixel> again = test::read(source);
    EXPECT_EQ(std::memcmp(again.data(), out.data(), out.size() * sizeof(Pixel)), 0) << radius;
  }
}

// The recursive passes against the gaussian they stand for (sigma = radius sqrt(2) / 3), on a
// step edge: within 1.5% of the step everywhere.
TEST_P(FastBlurModule, RecursivePassesFollowTheTrueGaussian) {
  const int w = 160, h = 8;
  std::vector<Pixel> in(static_cast<std::size_t>(w * h));
  for (int i = 0; i < w * h; ++i) {
    const float v = i % w >= w / 2 ? 1.0f : 0.0f;
    in[static_cast<std::size_t>(i)] = Pixel{v, 0.5f * v, 0.25f, 1.0f};
  }
  for (const float radius : {8.0f, 14.0f, 24.0f}) {
    SCOPED_TRACE(radius);
    const double sigma = radius * std::sqrt(2.0) / 3.0;
    const Texture t = test::make_texture(queue, w, h, in);
    FastBlur blur(queue, nullptr, nullptr, radius, 0, false, "");
    ASSERT_NE(blur.get_options().recursive[0], 0.0f);
    blur.process(t, t);
    const std::vector<Pixel> out = test::read(t);
    for (int x = 0; x < w; ++x) {
      // The step blurred by the gaussian, edges repeated.
      double sum = 0, total = 0;
      for (int k = -static_cast<int>(6 * sigma); k <= static_cast<int>(6 * sigma); ++k) {
        const double g = std::exp(-0.5 * k * k / (sigma * sigma));
        sum += g * (std::clamp(x + k, 0, w - 1) >= w / 2 ? 1.0 : 0.0);
        total += g;
      }
      for (int y = 0; y < h; ++y) {
        const Pixel& p = out[static_cast<std::size_t>(y * w + x)];
        ASSERT_NEAR(p.r, sum / total, 0.015 + tolerance()) << x;
        ASSERT_NEAR(p.g, 0.5 * sum / total, 0.01 + tolerance()) << x;
        ASSERT_NEAR(p.b, 0.25f, 1e-4 + tolerance()) << x;
      }
    }
  }
}

// Radii where the image is reduced, against the gaussian they stand for (sigma = radius sqrt(2) / 3
// in pixels of the frame), in double: a step edge across a wide frame, whose blur at distance d past
// the edge is 0.5 erfc(-d / (sigma sqrt 2)). A step with flat sides repeats and mirrors into itself
// beyond the frame, so the frame's edges change nothing. The reduction samples the frame at the
// reduced pixels' centres, so the edge is put at every place on the reduction's grid: where it falls
// between two samples it moves by up to factor / 2 - 1 pixels, the larger part of the error past
// factor 2 (placed on the grid, every radius stays within 1.2%).
TEST_P(FastBlurModule, ReducedRadiiFollowTheTrueGaussian) {
  const int w = 1920, h = 16;
  const struct {
    float radius;
    float factor;
    double step_error;  // of the step, a little above the largest error measured
  } cases[] = {
      {25.0f, 2.0f, 0.013},    // 0.0121 in float, 0.0123 in half
      {50.0f, 4.0f, 0.019},    // 0.0185, 0.0185
      {100.0f, 8.0f, 0.026},   // 0.0255, 0.0256
      {268.8f, 16.0f, 0.023},  // 0.0221, 0.0222
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    const double sigma = c.radius * std::sqrt(2.0) / 3.0;
    FastBlur blur(queue, nullptr, nullptr, c.radius, 0, false, "");
    ASSERT_EQ(blur.get_options().factor, c.factor);
    for (int edge = w / 2; edge < w / 2 + static_cast<int>(c.factor); ++edge) {
      SCOPED_TRACE(edge);
      std::vector<Pixel> in(static_cast<std::size_t>(w * h));
      for (int i = 0; i < w * h; ++i) {
        const float v = i % w >= edge ? 1.0f : 0.0f;
        in[static_cast<std::size_t>(i)] = Pixel{v, 2.0f * (1.0f - v), 0.25f, 1.0f};
      }
      const Texture t = test::make_texture(queue, w, h, in);
      blur.process(t, t);
      const std::vector<Pixel> out = test::read(t);
      for (int x = 0; x < w; ++x) {
        // The edge lies between pixels edge - 1 and edge.
        const double expected = 0.5 * std::erfc(-(x - edge + 0.5) / (sigma * std::sqrt(2.0)));
        for (int y = 0; y < h; ++y) {
          const Pixel& p = out[static_cast<std::size_t>(y * w + x)];
          ASSERT_NEAR(p.r, expected, c.step_error) << x;
          ASSERT_NEAR(p.g, 2.0 * (1.0 - expected), 2.0 * c.step_error) << x;
          ASSERT_NEAR(p.b, 0.25f, 1e-3f) << x;
        }
      }
    }
  }
}

TEST_P(FastBlurModule, AFlatPictureStaysFlatAtEveryFactor) {
  for (const float radius : {60.0f, 268.8f}) {
    const Texture t = test::make_texture(queue, 40, 24, test::flat(40, 24, Pixel{0.25f, 0.5f, 1.5f, 1.0f}));
    FastBlur(queue, t, t, radius, 0, false, "").process();
    for (const Pixel& p : test::read(t)) {
      ASSERT_NEAR(p.r, 0.25f, 1e-3f);
      ASSERT_NEAR(p.b, 1.5f, 2e-3f);
      ASSERT_NEAR(p.a, 1.0f, 1e-3f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, FastBlurModule, testing::Values(3, 8),
                         [](const auto& info) { return info.param < 5 ? "Float" : "Half"; });

}  // namespace
}  // namespace korvanta
