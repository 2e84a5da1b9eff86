/*
 * Builds the bloom kernel from hand-set states, checking first the numbers it derives and then the
 * picture it makes. The option tests read its getters without processing anything. The picture
 * tests draw a bright square on flat grey, process it into a second texture or back into its own,
 * and read the pixels back. A state edited after construction reaches the kernel through
 * set_state.
 */
#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/kernels/film_bloom_kernel.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

TextureDesc frame_desc(std::size_t width, std::size_t height) {
  TextureDesc d;
  d.width = width;
  d.height = height;
  d.pixel_format = TextureDesc::rgba_float;
  return d;
}

TEST(FilmBloomKernel, DefaultsOfTheEmitterEdgesAndDiffusion) {
  const void* queue = make_queue();
  FilmBloomKernel bloom(queue, State{}, nullptr, nullptr);
  const auto e = bloom.emitter_options();
  EXPECT_FLOAT_EQ(e.threshold, 0.6f);
  EXPECT_FLOAT_EQ(e.blur_radius, 8.4f);
  EXPECT_FLOAT_EQ(e.brightness, 0.55f);
  EXPECT_FLOAT_EQ(e.inverse_mask_radius, 268.8f);
  EXPECT_FLOAT_EQ(e.falloff, 0.3f);
  const EdgesDetector::Options edges = bloom.edge_options();
  EXPECT_FLOAT_EQ(edges.details, 0.5f);
  EXPECT_EQ(edges.edge_radius, 5.0f);
  EXPECT_EQ(edges.edge_width, 4.0f);
  EXPECT_EQ(edges.edge_strength, 2.0f);
  EXPECT_FLOAT_EQ(bloom.diffusion_radius(), 25.2f);
  // A 2160-row frame is worked on at half size, where the diffusion covers twice the source pixels.
  const TextureDesc half = bloom.working_desc(frame_desc(3840, 2160));
  EXPECT_EQ(half.width, 1920u);
  EXPECT_EQ(half.height, 1080u);
  EXPECT_EQ(half.pixel_format, TextureDesc::rgba_float);
  EXPECT_EQ(half.mem_flags, 8);
  const TextureDesc same = bloom.working_desc(frame_desc(1280, 720));
  EXPECT_EQ(same.width, 1280u);
  EXPECT_EQ(same.height, 720u);
}

TEST(FilmBloomKernel, ThresholdFromTheThresholdRecord) {
  const void* queue = make_queue();
  // The expected values follow 1 - 0.5 * (upper - min) / (max - min): 80 in 0..100 gives 1 - 0.4 =
  // 0.6, and 100 gives 0.5. A higher upper value thus lets more of the picture glow.
  const struct {
    float upper, min, max, threshold;
  } cases[] = {
      {80, 0, 100, 0.6f}, {0, 0, 100, 1.0f}, {100, 0, 100, 0.5f},
      {50, 50, 50, 1.0f},  // equal bounds: no division by zero
  };
  for (const auto& c : cases) {
    State s;
    s.bloom_options.bloom.thresholds = {c.upper, c.min, c.max};
    FilmBloomKernel bloom(queue, s, nullptr, nullptr);
    EXPECT_FLOAT_EQ(bloom.emitter_options().threshold, c.threshold) << c.upper << " in " << c.min << ".." << c.max;
  }
}

TEST(FilmBloomKernel, WorkingSizeNeverDropsToZero) {
  const void* queue = make_queue();
  const struct {
    float basic_size;
    std::size_t height;
  } cases[] = {{0.0f, 360}, {-3.0f, 360}, {NAN, 360}, {0.2f, 1}};
  // Zero, negative and NaN sizes count as no size, and the frame keeps its 360 rows. A size of 0.2
  // is used, but its height is held at one row; the width, 640 / 360 * 0.2 = 0.36, needs the same
  // floor.
  for (const auto& c : cases) {
    State s;
    s.bloom_options.basic_size = c.basic_size;
    FilmBloomKernel bloom(queue, s, nullptr, nullptr);
    const TextureDesc w = bloom.working_desc(frame_desc(640, 360));
    EXPECT_EQ(w.height, c.height) << c.basic_size;
    EXPECT_GE(w.width, 1u) << c.basic_size;
  }
}

float dec(float v) { return v >= 0 ? std::pow(v, 2.2f) : -std::pow(-v, 2.2f); }

std::vector<Pixel> spot(std::size_t w, std::size_t h, std::size_t side, float value) {
  auto p = flat(w, h, {0.05f, 0.05f, 0.05f, 1});
  // In a 96 x 54 frame a side of 8 covers rows 23 to 30 and columns 44 to 51. The arithmetic is
  // unsigned, so a side larger than the frame would wrap around.
  for (std::size_t y = h / 2 - side / 2; y < h / 2 - side / 2 + side; ++y)
    for (std::size_t x = w / 2 - side / 2; x < w / 2 - side / 2 + side; ++x) p[y * w + x] = {value, value, value, 1};
  return p;
}

TEST(FilmBloomKernel, ASoftNeutralGlowThatVanishesAtImpactZero) {
  const void* queue = make_queue();
  const std::size_t w = 96, h = 54;
  const auto pixels = spot(w, h, 8, 1.0f);
  auto source = make_texture(queue, w, h, pixels);
  auto destination = make_texture(queue, w, h);
  State s;
  s.bloom_options.enabled = true;
  s.bloom_options.basic_size = 54;
  FilmBloomKernel bloom(queue, s, nullptr, nullptr);
  bloom.process(source, destination);
  auto out = read(destination);
  // Around the light: more light than before, the same in every channel, less further out.
  const std::size_t y = h / 2;
  float previous = INFINITY;
  // Column 53 lies just past the square's last column, 51. The source is flat grey from there on,
  // so light added here comes from the glow alone.
  for (std::size_t x = w / 2 + 5; x < w / 2 + 20; ++x) {
    const Pixel p = out[y * w + x];
    const float added = dec(p.r) - dec(pixels[y * w + x].r);
    EXPECT_GT(added, 0.0f) << x;
    EXPECT_NEAR(p.r, p.g, 1e-5f) << x;
    EXPECT_NEAR(p.g, p.b, 1e-5f) << x;
    EXPECT_LE(added, previous + 1e-6f) << x;
    previous = added;
  }
  s.bloom_options.impact.value = 0;
  bloom.set_state(s);
  bloom.process(source, destination);
  out = read(destination);
  // Exact equality leaves no room for the rounding of a decode and encode round trip.
  for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(out[i].r, pixels[i].r) << i;
}

TEST(FilmBloomKernel, InPlaceGivesTheSameResultInAnyBlockOrder) {
  const void* queue = make_queue(8, true);
  const std::size_t w = 80, h = 45;
  const auto pixels = spot(w, h, 6, 1.2f);
  State s;
  s.bloom_options.enabled = true;
  s.bloom_options.basic_size = 45;
  auto source = make_texture(queue, w, h, pixels);
  auto separate = make_texture(queue, w, h);
  FilmBloomKernel(queue, s, nullptr, nullptr).process(source, separate);
  auto image = make_texture(queue, w, h, pixels);
  // With one texture as source and destination, a pass that read neighbours already overwritten
  // would depend on the block order. The separate run above supplies the expected pixels.
  FilmBloomKernel(queue, s, nullptr, nullptr).process(image, image);
  const auto expected = read(separate), out = read(image);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i].r, expected[i].r) << i;
    ASSERT_EQ(out[i].b, expected[i].b) << i;
  }
  make_queue();  // back to the launch order for the other tests
}

}  // namespace
}  // namespace korvanta::test
