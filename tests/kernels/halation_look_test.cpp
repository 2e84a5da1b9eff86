// The look of halation on small synthetic frames: each channel glows from its own light, a film's
// reach around bright sources, sliders that act, nothing where nothing is bright, the same at every
// render scale. The frames' basic size is their height, so a pixel of them stands for a line of a
// frame 1080 rows high.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include <gmock/gmock.h>

#include <korvanta/kernels/halation_kernel.h>
#include <korvanta/presets/profile_repository.h>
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

// A disc of `radius` of linear light `light` centred in a frame of `background`.
Frame lamp_frame(std::size_t width, std::size_t height, float radius, Pixel light,
                 Pixel background = {0, 0, 0, 1}) {
  Frame f{width, height, flat(width, height, background)};
  const float cx = width / 2.0f, cy = height / 2.0f;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= radius) f.pixels[y * width + x] = light;
  return f;
}

// The working frame of these tests: 384 x 216, a line of it one line of a 1080-row frame.
constexpr std::size_t W = 384, H = 216;

Frame run(const void* queue, const State& state, const Frame& in) {
  auto source = make_texture(queue, in.width, in.height, in.pixels);
  auto destination = make_texture(queue, in.width, in.height);
  HalationKernel kernel(queue, state, nullptr, nullptr);
  kernel.process(source, destination);
  return {in.width, in.height, read(destination)};
}

State halation(float basic_size = H) {
  State s;
  s.halation_options.basic_size = basic_size;
  s.halation_options.enabled = true;
  return s;
}

// The linear light added along the row through the centre, at each distance from the centre.
struct Profile {
  std::vector<float> red, green, blue;
};

Profile profile(const Frame& in, const Frame& out) {
  Profile p;
  const std::size_t y = in.height / 2;
  for (std::size_t x = in.width / 2; x < in.width; ++x) {
    p.red.push_back(dec(out.at(x, y).r) - dec(in.at(x, y).r));
    p.green.push_back(dec(out.at(x, y).g) - dec(in.at(x, y).g));
    p.blue.push_back(dec(out.at(x, y).b) - dec(in.at(x, y).b));
  }
  return p;
}

// A very bright small source: a lamp 3 lines across.
Frame bright_spot(Pixel light = encoded(500, 500, 500)) { return lamp_frame(W, H, 1.5f, light); }

class HalationLook : public testing::Test {
 protected:
  const void* queue = make_queue();
};

TEST_F(HalationLook, EachChannelGlowsFromItsOwnLight) {
  const State s = halation();
  const Profile white = profile(bright_spot(), run(queue, s, bright_spot()));
  const struct {
    const char* what;
    Pixel light;
    bool red, green, blue;
  } cases[] = {
      {"red", encoded(500, 0, 0), true, false, false},
      {"cyan", encoded(0, 500, 500), false, true, true},
      {"blue", encoded(0, 0, 500), false, false, true},
      {"magenta", encoded(500, 0, 500), true, false, true},
  };
  ASSERT_GT(white.red[6], 1e-3f);
  ASSERT_GT(white.green[6], 1e-4f);
  ASSERT_GT(white.blue[6], 1e-4f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Frame in = bright_spot(c.light);
    const Profile p = profile(in, run(queue, s, in));
    for (std::size_t d : {4u, 6u, 12u, 20u}) {
      SCOPED_TRACE(d);
      // Red glows as in white light of the same red; a channel without light gets at most 15% of
      // the glow white light gives it, one with light a glow of its own.
      if (c.red) EXPECT_NEAR(p.red[d], white.red[d], 0.02f * white.red[d]);
      else EXPECT_LE(p.red[d], 0.15f * white.red[d]);
      if (c.green) EXPECT_GT(p.green[d], 0.25f * white.green[d]);
      else EXPECT_LE(p.green[d], 0.15f * white.green[d]);
      if (c.blue) EXPECT_GT(p.blue[d], 0.25f * white.blue[d]);
      else EXPECT_LE(p.blue[d], 0.15f * white.blue[d]);
    }
  }
  // White light glows warm: red strongest and widest.
  EXPECT_GT(white.red[6], white.green[6]);
  EXPECT_GT(white.green[6], 0.0f);
  EXPECT_GT(white.red[20] / white.red[6], white.green[20] / white.green[6]);
}

TEST_F(HalationLook, ColouredTubesKeepTheirColourInsideAGlowOfTheirOwn) {
  // A vertical tube two lines wide on a dark wall.
  auto tube_frame = [](float r, float g, float b) {
    Frame in{W, H, flat(W, H, encoded(0.012f, 0.01f, 0.012f))};
    for (std::size_t y = 0; y < H; ++y) in.pixels[y * W + W / 2 - 1] = in.pixels[y * W + W / 2] = encoded(r, g, b);
    return in;
  };
  auto added = [](const Frame& in, const Frame& out, float Pixel::*channel) {
    return dec(out.at(W / 2 + 6, H / 2).*channel) - dec(in.at(W / 2 + 6, H / 2).*channel);
  };
  const struct {
    const char* what;
    float r, g, b;
  } tubes[] = {{"cyan", 0.3f, 12, 14}, {"magenta", 16, 0.4f, 12}, {"pink", 18, 1.2f, 6}};
  for (const auto& t : tubes) {
    SCOPED_TRACE(t.what);
    const Frame in = tube_frame(t.r, t.g, t.b);
    const Frame out = run(queue, halation(), in);
    const float top = std::max({t.r, t.g, t.b});
    const Frame white_in = tube_frame(top, top, top);
    const Frame white_out = run(queue, halation(), white_in);
    const Pixel tube = out.at(W / 2, H / 2);
    const float brightest = std::max({dec(tube.r), dec(tube.g), dec(tube.b)});
    for (auto [name, channel, light] : {std::tuple{"red", &Pixel::r, t.r}, std::tuple{"green", &Pixel::g, t.g},
                                        std::tuple{"blue", &Pixel::b, t.b}}) {
      SCOPED_TRACE(name);
      EXPECT_NEAR(dec(tube.*channel) / brightest, light / top, 0.1f * light / top + 0.01f) << "the tube changes colour";
      // Beside it each channel glows by the tube's light in it: a dim channel at most 15% of what
      // a white tube as bright gives.
      const float white = added(white_in, white_out, channel);
      ASSERT_GT(white, 1e-3f);
      if (light > 1) EXPECT_GT(added(in, out, channel), 0.5f * white * light / top);
      else EXPECT_LE(added(in, out, channel), 0.15f * white);
    }
  }
}

// The distances at which a glow has fallen to `fraction` of its value at 6 lines.
std::size_t reach(const std::vector<float>& glow, float fraction) {
  std::size_t d = 6;
  while (d + 1 < glow.size() && glow[d] > fraction * glow[6]) ++d;
  return d;
}

// Smooth: never rises again from the source out (no ring) and bends gently everywhere (no flat
// band that ends in an edge, no step).
void expect_smooth(const std::vector<float>& glow) {
  const float peak = glow[4];
  ASSERT_GT(peak, 1e-4f);
  for (std::size_t d = 4; d + 1 < glow.size(); ++d) {
    SCOPED_TRACE(d);
    EXPECT_LE(glow[d + 1], glow[d] + 1e-3f * peak) << "a ring";
    EXPECT_LE(std::fabs(glow[d + 1] - 2 * glow[d] + glow[d - 1]), 0.05f * peak) << "an edge";
  }
  EXPECT_LT(glow[40], glow[4]) << "a plateau";
}

TEST_F(HalationLook, ABrightSourceGlowsOverAFilmsReachAndFades) {
  const Frame in = bright_spot();
  const Profile p = profile(in, run(queue, halation(), in));
  for (const auto* glow : {&p.red, &p.green}) {
    EXPECT_GE((*glow)[20], 0.05f * (*glow)[6]);
    EXPECT_LE((*glow)[120], 0.02f * (*glow)[6]);
    expect_smooth(*glow);
  }
}

std::vector<states::detail::ProfileItem<states::Halation>> bundled_presets() {
  std::ifstream file(KORVANTA_SOURCE_DIR "/bundle/Contents/Resources/profiles/halation/index_film.json");
  states::detail::HalationProfileList list;
  EXPECT_FALSE(states::detail::read_profile_list(file, list));
  return list.profiles;
}

TEST_F(HalationLook, EveryPresetIsSmoothAndTheWideOnesReachFurther) {
  const Frame in = bright_spot();
  std::vector<std::pair<std::string, std::size_t>> reaches;
  const auto presets = bundled_presets();
  ASSERT_FALSE(presets.empty());
  for (const auto& preset : presets) {
    SCOPED_TRACE(preset.id);
    State s = halation();
    s.halation_options = preset.profile;
    s.halation_options.basic_size = H;
    s.halation_options.enabled = true;
    const Profile p = profile(in, run(queue, s, in));
    expect_smooth(p.red);
    expect_smooth(p.green);
    reaches.emplace_back(preset.id, reach(p.red, 0.05f));
  }
  auto reach_of = [&](const std::string& id) {
    for (const auto& [name, d] : reaches)
      if (name == id) return d;
    ADD_FAILURE() << "no preset " << id;
    return std::size_t{0};
  };
  EXPECT_LT(reach_of("faint-rim"), reach_of("soft-red-halo"));
  EXPECT_LT(reach_of("soft-red-halo"), reach_of("wide-soft-spread"));
  EXPECT_LT(reach_of("wide-soft-spread"), reach_of("blown-highlights"));
}

TEST_F(HalationLook, LooksTheSameAtEveryRenderScale) {
  // The same scene at 1080 lines and at 4K: the working height is the smaller frame's.
  const State s = halation(H);
  const Frame small = lamp_frame(W, H, 2, encoded(200, 120, 60));
  const Frame large = lamp_frame(2 * W, 2 * H, 4, encoded(200, 120, 60));
  const Profile a = profile(small, run(queue, s, small));
  const Profile b = profile(large, run(queue, s, large));
  for (auto [name, of_a, of_b] : {std::tuple{"red", &a.red, &b.red}, std::tuple{"green", &a.green, &b.green}}) {
    SCOPED_TRACE(name);
    const float peak = (*of_a)[3];
    ASSERT_GT(peak, 1e-3f);
    // Line d of the small frame covers pixels 2d and 2d + 1 of the large one.
    for (std::size_t d = 3; 2 * d + 1 < of_b->size() && d < of_a->size(); ++d)
      EXPECT_NEAR(0.5f * ((*of_b)[2 * d] + (*of_b)[2 * d + 1]), (*of_a)[d], 0.1f * peak) << d;
  }
}

TEST_F(HalationLook, TheOnsetSlidersActOverTheirWholeRange) {
  // A highlight a little above white.
  const Frame in = lamp_frame(W, H, 3, encoded(1.6f, 1.3f, 1.0f), encoded(0.01f, 0.01f, 0.01f));
  auto glow = [&](float low, float high) {
    State s = halation();
    s.halation_options.exposure.low.value = low;
    s.halation_options.exposure.high.value = high;
    return profile(in, run(queue, s, in)).red[8];
  };
  // Background Gain lowers the onset: more glow at every step down, none above the highlight.
  float previous = -1;
  for (float high : {100.0f, 80.0f, 60.0f, 40.0f, 20.0f, 0.0f}) {
    SCOPED_TRACE(high);
    const float g = glow(0, high);
    EXPECT_GT(g, previous + 1e-5f);
    previous = g;
  }
  // Source Limiter calms the source: less glow at every step up.
  previous = 1e9f;
  for (float low : {0.0f, 20.0f, 40.0f, 60.0f, 80.0f, 95.0f}) {
    SCOPED_TRACE(low);
    const float g = glow(low, 100);
    EXPECT_LT(g, previous);
    EXPECT_GT(g, 0.0f);
    previous = g;
  }
}

TEST_F(HalationLook, APictureWithNothingAboveTheOnsetStaysAsItIs) {
  std::mt19937 random(7);
  const struct {
    float high, below;  // slider, and the encoded value every pixel stays under
  } cases[] = {{80, 0.8f}, {50, 0.52f}, {0, 0.05f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.high);
    std::uniform_real_distribution<float> below(0.0f, c.below);
    Frame in{W, H, {}};
    for (std::size_t i = 0; i < W * H; ++i) in.pixels.push_back({below(random), below(random), below(random), 1});
    State s = halation();
    s.halation_options.exposure.high.value = c.high;
    const Frame out = run(queue, s, in);
    for (std::size_t i = 0; i < in.pixels.size(); ++i) {
      ASSERT_NEAR(out.pixels[i].r, in.pixels[i].r, 1e-4f) << i;
      ASSERT_NEAR(out.pixels[i].g, in.pixels[i].g, 1e-4f) << i;
      ASSERT_NEAR(out.pixels[i].b, in.pixels[i].b, 1e-4f) << i;
    }
  }
}

TEST_F(HalationLook, GrowsWithPowerAndOpacityAtEveryDistance) {
  const Frame in = bright_spot();
  auto with = [](float power, float opacity) {
    State s = halation();
    s.halation_options.power.value = power;
    s.halation_options.opacity.value = opacity;
    return s;
  };
  const struct {
    const char* what;
    State weaker, stronger;
  } cases[] = {
      {"power", with(20, 80), with(60, 80)},
      {"power to its maximum", with(60, 80), with(100, 80)},
      {"opacity", with(40, 30), with(40, 90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Profile a = profile(in, run(queue, c.weaker, in));
    const Profile b = profile(in, run(queue, c.stronger, in));
    for (std::size_t d = 3; d < 60; ++d) {
      EXPECT_GE(b.red[d], a.red[d] - 1e-6f) << d;
      EXPECT_GE(b.green[d], a.green[d] - 1e-6f) << d;
    }
    EXPECT_GT(b.red[6], a.red[6]);
  }
}

TEST_F(HalationLook, OpacityZeroIsAnExactIdentity) {
  const Frame in = bright_spot();
  State s = halation();
  s.halation_options.opacity.value = 0;
  const Frame out = run(queue, s, in);
  for (std::size_t i = 0; i < in.pixels.size(); ++i) {
    ASSERT_EQ(out.pixels[i].r, in.pixels[i].r) << i;
    ASSERT_EQ(out.pixels[i].g, in.pixels[i].g) << i;
    ASSERT_EQ(out.pixels[i].b, in.pixels[i].b) << i;
    ASSERT_EQ(out.pixels[i].a, in.pixels[i].a) << i;
  }
}

TEST_F(HalationLook, ASmallFrameStillGlows) {
  // Frames too small for the reduced spread keep a glow of their own size.
  for (auto [w, h] : {std::pair<std::size_t, std::size_t>{96, 54}, {300, 100}, {40, 200}}) {
    SCOPED_TRACE(w);
    const Frame in = lamp_frame(w, h, 2, encoded(80, 80, 80));
    const Profile p = profile(in, run(queue, halation(static_cast<float>(h)), in));
    EXPECT_GT(p.red[4], 1e-3f);
    EXPECT_GT(p.green[4], 0.0f);
    for (float v : p.red) ASSERT_TRUE(std::isfinite(v));
  }
}

TEST(HalationInPlace, GivesTheSameResultInAnyBlockOrder) {
  // Everything the kernel writes in place (the layer pass over its source, the blends over their
  // working texture) reads only the pixel it writes, so no block order can change the result.
  const void* queue = make_queue(8, true);
  const Frame in = lamp_frame(W, H, 5, encoded(40, 30, 20));
  const Frame expected = run(queue, halation(), in);
  auto image = make_texture(queue, in.width, in.height, in.pixels);
  HalationKernel kernel(queue, halation(), nullptr, nullptr);
  kernel.process(image, image);
  const auto out = read(image);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i].r, expected.pixels[i].r) << i;
    ASSERT_EQ(out[i].g, expected.pixels[i].g) << i;
    ASSERT_EQ(out[i].b, expected.pixels[i].b) << i;
  }
  make_queue();  // back to the launch order for the other tests
}

TEST(HalationRows, TheRowFormGivesEveryPixelWhatTheBodyGives) {
  // The launch order runs the layer pass eight pixels at a time; the shuffled block order runs its
  // per-pixel body. Widths that leave every count of pixels for a row's last vector, lit and unlit
  // pixels, and negative light; with the smoothing pass (rows of its own) and without, and with a
  // working image sampled from the source at a smaller size.
  State smoothed = halation();
  smoothed.halation_options.smoothness.value = 60;
  for (const State& state : {halation(), smoothed, halation(H * 0.6f)}) {
    for (const std::size_t width : {std::size_t{W}, std::size_t{389}, std::size_t{45}}) {
      Frame in = lamp_frame(width, H, 6, encoded(60, 25, 90), encoded(0.02f, 0.05f, 0.01f));
      for (std::size_t x = 0; x < width / 3; ++x) in.pixels[(H / 2 + 2) * width + x] = {-0.3f, 0.2f, -0.01f, 1};
      const Frame rows = run(make_queue(8, false), state, in);
      const Frame bodies = run(make_queue(8, true), state, in);
      for (std::size_t i = 0; i < rows.pixels.size(); ++i) {
        ASSERT_EQ(rows.pixels[i].r, bodies.pixels[i].r) << width << " " << i;
        ASSERT_EQ(rows.pixels[i].g, bodies.pixels[i].g) << width << " " << i;
        ASSERT_EQ(rows.pixels[i].b, bodies.pixels[i].b) << width << " " << i;
        ASSERT_EQ(rows.pixels[i].a, bodies.pixels[i].a) << width << " " << i;
      }
    }
  }
  make_queue();  // back to the launch order for the other tests
}

TEST_F(HalationLook, MaskViewIsAGreyMatteOfTheHighlights) {
  State s = halation(36);
  s.halation_options.mask_view.mode = true;
  const Frame in = lamp_frame(64, 36, 2, {1, 1, 1, 1});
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
  State s = halation(0);
  const Frame in = bright_spot();
  const Profile p = profile(in, run(queue, s, in));
  for (float v : p.red) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(p.red[4], 1e-3f);
}

}  // namespace
}  // namespace korvanta::test
