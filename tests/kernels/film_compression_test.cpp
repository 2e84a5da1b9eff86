/*
 * Checks the highlight compression against a reference written out on the CPU. The settings tests
 * record the arguments that setup hands over, while the picture tests push a one-row image through
 * a fresh kernel and read it back. The reference decodes a pixel to linear light, bends what lies
 * above the knee towards white, mixes two ways of doing so, and encodes again.
 */
#include <algorithm>
#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/kernels/film_compression.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

// The sign is handled apart because std::pow gives NaN for a negative base with a fractional
// exponent.
float decode(float v) { return v < 0 ? -std::pow(-v, 2.2f) : std::pow(v, 2.2f); }
float encode(float l) { return l < 0 ? -std::pow(-l, 1 / 2.2f) : std::pow(l, 1 / 2.2f); }

// The shoulder of the kernel's header in linear light.
float shoulder(float light, float knee, float white) {
  // Light up to the knee passes; above it the curve starts with slope 1 and nears white without
  // reaching it. With a knee of 0.5 and white at 1, light 1 gives t = 1 and 0.75, and light 2
  // gives t = 3 and 0.875. A knee at or above white would make the division meaningless, so the
  // result is then white itself.
  if (light <= knee) return light;
  if (white <= knee) return white;
  const float t = (light - knee) / (white - knee);
  return knee + (white - knee) * t / (1 + t);
}

Pixel reference(Pixel in, float impact, float range, float white_point, float density) {
  const float white = decode(white_point), knee = decode(white_point * (1 - range));
  float l[3] = {decode(in.r), decode(in.g), decode(in.b)};
  const float peak = std::max({l[0], l[1], l[2]});
  // One factor taken from the brightest channel keeps the ratios between channels, while the
  // shoulder applied per channel pulls them together. Density mixes the two. The knee test also
  // keeps a black pixel from dividing by its zero peak.
  const float scale = peak > knee ? shoulder(peak, knee, white) / peak : 1.0f;
  float out[3];
  for (int c = 0; c < 3; ++c) {
    const float compressed = (1 - density) * shoulder(l[c], knee, white) + density * l[c] * scale;
    out[c] = encode(l[c] + impact * (compressed - l[c]));
  }
  return {out[0], out[1], out[2], in.a};
}

class FilmCompressionTest : public testing::Test {
 protected:
  void SetUp() override { queue = make_queue(); }

  std::vector<Pixel> run(const State& state, const std::vector<Pixel>& pixels,
                         TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
    const auto source = make_texture(queue, pixels.size(), 1, pixels, format);
    const auto destination = make_texture(queue, pixels.size(), 1, {}, format);
    FilmCompression(queue, state, nullptr, nullptr).process(source, destination);
    return read(destination);
  }

  const void* queue = nullptr;
};

TEST_F(FilmCompressionTest, DefaultArguments) {
  FilmCompression kernel(queue, State{}, nullptr, nullptr);
  RecordingEncoder e;
  kernel.setup(e);
  EXPECT_FLOAT_EQ(e.get<float>(2), 0.6f);
  EXPECT_FLOAT_EQ(e.get<float>(3), 0.27f);
  EXPECT_FLOAT_EQ(e.get<float>(4), 1.0f);
  EXPECT_FLOAT_EQ(e.get<float>(5), 0.5f);
  // Four values at positions 2 to 5 and no others; the positions must match the kernel's parameter
  // order.
  EXPECT_EQ(e.values.size(), 4u);
}

TEST_F(FilmCompressionTest, OnlyTheFilmCompressionSettingsReachTheKernel) {
  FilmCompression kernel(queue, State{}, nullptr, nullptr);
  State state;
  state.film_compression.impact.value = 20;
  state.film_compression.white_point.value = 110;
  state.input.ca_reduction.amount.value = 99;
  state.halation_options.enabled = true;
  kernel.set_state(state);
  RecordingEncoder e;
  kernel.setup(e);
  EXPECT_FLOAT_EQ(e.get<float>(2), 0.2f);
  EXPECT_FLOAT_EQ(e.get<float>(4), 1.1f);

  State other = state;
  other.input.wb.temperature.value = 50;
  other.grain_options.enabled = !state.grain_options.enabled;
  kernel.set_state(other);
  RecordingEncoder again;
  kernel.setup(again);
  EXPECT_EQ(again.values, e.values);
}

// At the default range of 0.27 and white point of 1 the encoded knee is 0.73, which the last pixel
// straddles. The others add black, a negative channel, values above 1 and varied alpha.
const std::vector<Pixel> ramp = {{0.0f, 0.1f, 0.2f, 1.0f},  {0.5f, 0.6f, 0.7f, 0.5f},  {0.8f, 0.85f, 0.9f, 1.0f},
                                 {0.95f, 1.0f, 1.2f, 0.0f}, {1.0f, 0.3f, 0.1f, 1.0f},  {2.0f, 1.5f, 0.9f, 1.0f},
                                 {-0.2f, 0.5f, 1.1f, 0.25f}, {0.72f, 0.74f, 0.76f, 1.0f}};

TEST_F(FilmCompressionTest, ImpactZeroIsTheIdentity) {
  State state;
  state.film_compression.impact.value = 0;
  for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half}) {
    const auto out = run(state, ramp, format);
    // Half floats round values such as 0.1, so the output is compared with the stored source, not
    // with the ramp.
    const auto stored = read(make_texture(queue, ramp.size(), 1, ramp, format));
    for (std::size_t i = 0; i < ramp.size(); ++i) {
      EXPECT_EQ(out[i].r, stored[i].r);
      EXPECT_EQ(out[i].g, stored[i].g);
      EXPECT_EQ(out[i].b, stored[i].b);
      EXPECT_EQ(out[i].a, stored[i].a);
    }
  }
}

TEST_F(FilmCompressionTest, MatchesTheShoulderAcrossSettings) {
  struct Case {
    float impact, range, white, density;
  };
  // Range 0 puts the knee at white and so exercises the shoulder's fallback.
  for (const Case c : {Case{60, 30, 100, 50}, Case{100, 30, 100, 0}, Case{100, 30, 100, 100}, Case{100, 0, 100, 50},
                       Case{40, 100, 80, 20}}) {
    State state;
    state.film_compression.impact.value = c.impact;
    state.film_compression.range.value = c.range;
    state.film_compression.white_point.value = c.white;
    state.film_compression.color_density.value = c.density;
    const auto out = run(state, ramp);
    const float range = state.film_compression.range.map();
    for (std::size_t i = 0; i < ramp.size(); ++i) {
      const Pixel expected = reference(ramp[i], c.impact / 100, range, c.white / 100, c.density / 100);
      EXPECT_NEAR(out[i].r, expected.r, 1e-5f) << i;
      EXPECT_NEAR(out[i].g, expected.g, 1e-5f) << i;
      EXPECT_NEAR(out[i].b, expected.b, 1e-5f) << i;
      EXPECT_EQ(out[i].a, ramp[i].a);
    }
  }
}

TEST_F(FilmCompressionTest, HighlightsStayBelowWhiteAndShadowsAreUntouched) {
  State state;
  state.film_compression.impact.value = 100;
  const auto out = run(state, ramp);
  EXPECT_EQ(out[0].r, ramp[0].r);  // far below the knee
  EXPECT_EQ(out[0].b, ramp[0].b);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    EXPECT_LT(out[i].r, 1.0f) << i;
    EXPECT_LT(out[i].g, 1.0f) << i;
    EXPECT_LT(out[i].b, 1.0f) << i;
    EXPECT_LE(out[i].b, std::max(ramp[i].b, 0.0f) + 1e-6f) << i;
  }
  // Red is the peak in both pixels. With the knee near 0.5 in light, red 1.0 comes out at about
  // 0.88 and red 2.0 at about 0.97.
  EXPECT_GT(out[5].r, out[4].r);  // brighter stays brighter
}

}  // namespace
}  // namespace korvanta::test
