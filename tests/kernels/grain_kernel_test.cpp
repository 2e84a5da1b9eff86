// The host side of the grain kernels: the level helpers, the optical-resolution radius, the grain
// texture's size and its cap, the optical-resolution blur's weights and the random phases.

#include <algorithm>
#include <any>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include <korvanta/kernels/film_grain_kernel.h>
#include <korvanta/kernels/scan_grain_kernel.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

// Checks the two level helpers on plain numbers. A value of 20 in a range from 0 to 100 normalizes
// to 20 / 100 = 0.2, while the response curve maps the same input to 0.3408.
TEST(GrainLevels, NormalizedLevelAndResponseCurve) {
  EXPECT_FLOAT_EQ(grain_normalized_level(states::Bounded{20, 0, 100}), 0.2f);
  EXPECT_FLOAT_EQ(grain_response_curve(states::Bounded{20, 0, 100}), 0.3408f);
  // The minimum is added back after the division: the size's level runs from 1 to 2.
  EXPECT_FLOAT_EQ(grain_normalized_level(states::Grain{}.scale), 1.0f);
  // At the top of its range the fraction is 1, and the minimum of 1 added back gives 2.
  EXPECT_FLOAT_EQ(grain_normalized_level(states::Range{48, 1, 48, 1, 2.5f}), 2.0f);
}

TEST(GrainGeneratorOptions, FollowTheGrainSettings) {
  states::Grain g;
  g.scale.value = 30;
  g.is_colored = false;
  g.rotation = 0.25f;
  g.frame_time = 12;
  const FilmGrainGenerator::Options o = grain_generator_options(g);
  EXPECT_EQ(o.cluster_flag, 1);
  // The flag stays 1 although is_colored is false; the switch shows up in the color amount checked
  // below.
  EXPECT_EQ(o.color_flag, 1);
  EXPECT_FLOAT_EQ(o.scale, 1.4f);
  EXPECT_EQ(o.color, 1.0f);
  EXPECT_FLOAT_EQ(o.cluster_size, 1.6f);
  EXPECT_FLOAT_EQ(o.rotation, 0.25f);
  EXPECT_FALSE(o.is_8bit);
  EXPECT_EQ(o.frame_time, 12);
  // Both settings change before the next calls. The scale option falls from 1.4 to 0.5 as the
  // setting goes from 30 to 0.2.
  g.is_colored = true;
  g.scale.value = 0.2f;
  EXPECT_FLOAT_EQ(grain_generator_options(g).color, 0.5f);
  EXPECT_FLOAT_EQ(grain_generator_options(g).scale, 0.5f);
}

// Googletest builds a new fixture object for each TEST_F, so make_queue() runs before every test
// body and frame() can rely on the queue.
class GrainTexture : public testing::Test {
 protected:
  // A texture of the size without pixels: only its description is read.
  std::shared_ptr<TextureHolder> frame(std::size_t w, std::size_t h) {
    TextureDesc d;
    d.width = w;
    d.height = h;
    d.pixel_format = TextureDesc::rgba_half;
    return d.make(queue);
  }
  const void* queue = make_queue();
};

TEST_F(GrainTexture, TheOpticalRadiusAtTheDefaultsIsAboutHalfAPixel) {
  FilmGrainKernel kernel(queue, State{}, frame(1920, 1080), frame(1920, 1080));
  EXPECT_NEAR(kernel.optical_resolution_radius(), 0.46f, 0.01f);
  State positive;
  positive.grain_options.resolution_type = 1;
  FilmGrainKernel fast(queue, positive, frame(1920, 1080), frame(1920, 1080));
  // Only the resolution type differs between the two kernels, so the ratio isolates its factor:
  // 1.2 / 1.6 = 0.75, or a radius of about 0.35 instead of 0.46.
  EXPECT_FLOAT_EQ(fast.optical_resolution_radius() / kernel.optical_resolution_radius(), 1.2f / 1.6f);
  // Twice the pixels, twice the radius: the same softness relative to the frame.
  FilmGrainKernel large(queue, State{}, frame(3840, 2160), frame(3840, 2160));
  EXPECT_NEAR(large.optical_resolution_radius(), 2 * kernel.optical_resolution_radius(), 1e-4f);
  // Film resolution at its maximum blurs least.
  State sharp;
  sharp.grain_options.resolution_factor.value = 100;
  FilmGrainKernel sharpest(queue, sharp, frame(1920, 1080), frame(1920, 1080));
  EXPECT_LT(sharpest.optical_resolution_radius(), kernel.optical_resolution_radius() / 10);
}

// The expected sizes fit a 5200 x 3100 canvas covered by the larger of the two side ratios. At
// 1920 x 1080 the ratios are 2.71 and 2.87, so 2.87 wins and gives 5511 x 3100; a square image
// needs 5.2 and gives 5200 x 5200.
TEST_F(GrainTexture, CoversTheCanvasAtTheImagesAspect) {
  const struct {
    std::size_t width, height, grain_width, grain_height;
  } cases[] = {{1920, 1080, 5511, 3100}, {3840, 2160, 5511, 3100}, {1000, 1000, 5200, 5200},
               {7680, 4320, 5511, 3100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    FilmGrainKernel kernel(queue, State{}, frame(c.width, c.height), frame(c.width, c.height));
    const TextureDesc d = kernel.grain_texture_desc();
    // One pixel of tolerance, because the exact width is fractional: 3100 x 16 / 9 = 5511.1.
    EXPECT_NEAR(static_cast<double>(d.width), c.grain_width, 1.0);
    EXPECT_NEAR(static_cast<double>(d.height), c.grain_height, 1.0);
    EXPECT_EQ(d.pixel_format, TextureDesc::rgba_half);
    EXPECT_EQ(d.mem_flags, 8);
  }
  // An image larger than the canvas gets a grain texture smaller than itself.
  FilmGrainKernel large(queue, State{}, frame(7680, 4320), frame(7680, 4320));
  // Here the height decides: 3100 / 4320 is about 0.72.
  EXPECT_LT(large.canvas_scale(), 1.0f);
  // Without a source there is no aspect to follow, so the description stays the default one and
  // the constructor must still succeed.
  FilmGrainKernel none(queue, State{}, nullptr, frame(64, 36));
  EXPECT_EQ(none.grain_texture_desc(), TextureDesc{});
}

// The limits differ per direction, so a mixed-up width and height would show. Each side is clamped
// on its own: the width drops from 9000 to 4096 while the height keeps its value, and the aspect
// is not preserved.
TEST_F(GrainTexture, IsCappedAtTheDevicesLargestTextureInEachDirectionAndRenders) {
  cuda_host::Config config = cuda_host::default_config();
  config.devices.front().maxTexture2D[0] = 4096;
  config.devices.front().maxTexture2D[1] = 65536;
  config.workers = 2;
  cuda_host::configure(config);
  // A function-local static is built when control first reaches it, so this cache comes into being
  // after configure() has run. The test uses its queue instead of the fixture's, which was made
  // before the new limits.
  static gpu_device_cache cache;
  const void* capped = cache.get_default_command_queue();
  State s;
  s.grain_options.canvas_size = {9000, 300};
  auto source = make_texture(capped, 64, 36, flat(64, 36, {0.5f, 0.5f, 0.5f, 1}));
  auto destination = make_texture(capped, 64, 36);
  FilmGrainKernel kernel(capped, s, source, destination);
  const TextureDesc d = kernel.grain_texture_desc();
  EXPECT_EQ(d.width, 4096u);
  EXPECT_EQ(d.height, 5062u);  // 36 x 9000 / 64, not capped
  EXPECT_NO_THROW(kernel.process());
  make_queue();
}

TEST(DeresolutionWeights, SplineTapsPerChannel) {
  // Filled beforehand, so that the empty result below proves old weights are cleared.
  std::vector<float> w{9, 9};
  std::any none;
  EXPECT_EQ(deresolution_weights(0, w, none), 1.0f);
  EXPECT_TRUE(w.empty());
  // One radius per channel: channel 0 has 2.5 and gets several taps, channel 1 has 0 and gets a
  // single one.
  std::any options = DeresolutionOptions{{2.5f, 0, 1, 0}};
  EXPECT_EQ(deresolution_weights(0, w, options), 1.0f);
  EXPECT_GT(w.size(), 1u);
  EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), 1.0f, 1e-5f);
  deresolution_weights(1, w, options);
  EXPECT_THAT(w, testing::ElementsAre(1.0f));  // radius 0: the image as it is
  std::any wrong = 3;
  EXPECT_THROW(deresolution_weights(0, w, wrong), std::bad_any_cast);
  // The radii cover channels 0 to 3, so 4 is the first index out of range.
  EXPECT_THROW(deresolution_weights(4, w, options), std::out_of_range);
}

TEST(DeresolutionWeights, DropTheZeroTapsAroundTheSplineAndBlurAsAllOfThemDo) {
  // Radii of the grain's softening at 1080 and 2160 rows, and larger ones; a frame with negative,
  // zero and bright values whose edges the blur mirrors.
  const float radii[] = {0.46f, 0.918f, 1.0f, 2.5f, 7.0f};
  const std::size_t width = 29, height = 17;
  std::vector<Pixel> pixels(width * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Runs from -1 to about 2.14. For i = 1, 37 % 23 = 14 and 14 / 7 - 1 = 1, giving the pixel {1,
    // 2, -1, 0.5}.
    const float v = static_cast<float>((i * 37) % 23) / 7.0f - 1.0f;
    pixels[i] = {v, i % 5 == 0 ? 0.0f : 2.0f * v, -v, 0.5f};
  }
  const void* queue = make_queue();
  for (const float radius : radii) {
    SCOPED_TRACE(radius);
    std::vector<float> all, kept;
    make_spline_weights(radius, all);
    std::any options = DeresolutionOptions{{radius, radius, radius, 0}};
    deresolution_weights(0, kept, options);
    // An odd count keeps a centre tap, and also means the vector is not empty, which front()
    // needs.
    ASSERT_EQ(kept.size() % 2, 1u);
    EXPECT_GT(kept.front(), 0.0f);
    // Taps dropped at each end. With 9 in all and 5 kept it would be 2, and the kept ones must
    // equal the middle of the full list exactly.
    const std::size_t outside = (all.size() - kept.size()) / 2;
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin() + static_cast<std::ptrdiff_t>(outside)));

    auto source = make_texture(queue, width, height, pixels);
    auto trimmed = make_texture(queue, width, height), full = make_texture(queue, width, height);
    OpticalResolution(queue, radius, ChannelsTransform{}, 0, false, "").process(source, trimmed);
    UnaryKernel::Options every;
    // The reference blur uses the untrimmed spline weights for rows and columns alike, reading
    // each channel's radius from user_data.
    every.row_weights = every.column_weights = [](int c, std::vector<float>& w, std::any& data) {
      make_spline_weights(std::any_cast<const DeresolutionOptions&>(data)[static_cast<std::size_t>(c)], w);
      return 1.0f;
    };
    every.user_data = options;
    UnaryKernel(queue, source, full, every, ChannelsTransform{}).process();
    const std::vector<Pixel> a = read(trimmed), b = read(full);
    // Compares bytes, not values, so even a zero of the other sign would fail.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel)), 0);
  }
}

TEST(GrainPhase, LiesInTheUnitIntervalAndNeverRoundsUpToOne) {
  EXPECT_EQ(grain_phase(0, 0), 0.0f);
  // The largest input lies closer to 1 than a float can express, so a plain conversion would round
  // it up to 1.
  EXPECT_LT(grain_phase(0xffffffffu, 0xffffffffu), 1.0f);
  // The second word carries the high bits: 0x80000000 / 2^32 = 0.5.
  EXPECT_FLOAT_EQ(grain_phase(0, 0x80000000u), 0.5f);
  for (int t = 0; t < 2000; ++t) {
    const float p = film_grain_random_source().phase(t);
    ASSERT_GE(p, 0.0f);
    ASSERT_LT(p, 1.0f);
  }
}

TEST(GrainPhase, IsTheFramesOwnOnEveryDrawAndDiffersBetweenFramesAndKinds) {
  GrainRandomSource& film = film_grain_random_source();
  EXPECT_EQ(film.phase(100), film.phase(100));
  // The two zeros compare equal but differ in their bits, so a draw keyed on the raw bits would
  // tell them apart.
  EXPECT_EQ(film.phase(0.0), film.phase(-0.0));
  EXPECT_NE(film.phase(100), film.phase(101));
  EXPECT_NE(film.phase(100), scan_grain_random_source().phase(100));
  GrainRandomSource other(0x66696c6d);  // another source of the same stream draws the same
  EXPECT_EQ(other.phase(100), film.phase(100));
}

TEST(GrainPhase, ConcurrentDrawsNeverMixTheirFrames) {
  std::vector<float> expected;
  // Drawn on one thread first, as the reference for the concurrent draws.
  for (int t = 0; t < 400; ++t) expected.push_back(film_grain_random_source().phase(t));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int n = 0; n < 4; ++n)
    threads.emplace_back([&, n] {
      for (int round = 0; round < 5; ++round)
        for (int t = 0; t < 400; ++t) {
          // 7 and 400 share no factor, so each round visits all 400 frames once, and n shifts the
          // order per thread: at t = 1 thread 0 draws frame 7 and thread 1 frame 20.
          const int frame = (t * 7 + n * 13) % 400;
          if (film_grain_random_source().phase(frame) != expected[frame]) ++wrong;
        }
    });
  // The threads hold references to expected and wrong, so they must finish before the count is
  // read and these locals go away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace korvanta::test
