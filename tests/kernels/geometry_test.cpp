// Film geometry: the transform, gate weave, the gate assembly and overlays, the gates cache and the
// overscan kernel with its mask publication.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <tuple>

#include <opencv2/imgcodecs.hpp>

#include "kernels/fixture.h"

#include <korvanta/assets/gate_repository.h>
#include <korvanta/common/hash.h>
#include <korvanta/kernels/gate_weave_kernel.h>
#include <korvanta/kernels/gates_cache.h>
#include <korvanta/kernels/overscan_assembler.h>
#include <korvanta/kernels/overscan_kernel.h>
#include <korvanta/kernels/overscan_overlay_kernel.h>
#include <korvanta/kernels/transform_kernel.h>
#include <korvanta/kernels/vignette_kernel.h>
#include <korvanta/states/state.h>

namespace korvanta::test {
namespace {

float encode(float v) { return std::pow(v, 1.0f / 2.2f); }

// The configuration is replaced for the whole process, so it must be set before the new device
// cache is built, and a test that compares two worker counts or block orders has to ask for a new
// queue for each of them.
const void* queue_with_workers(unsigned workers, bool shuffle = false) {
  cuda_host::Config config = cuda_host::default_config();
  config.shuffle_blocks = shuffle;
  config.workers = workers;
  cuda_host::configure(config);
  // The returned pointer is a bare queue owned by a cache in this vector. With a local cache the
  // queue would be gone by the time the caller makes its first texture.
  static std::vector<std::unique_ptr<gpu_device_cache>> caches;
  caches.push_back(std::make_unique<gpu_device_cache>());
  return caches.back()->get_default_command_queue();
}

// A smooth picture, a function of the position in fractions of the frame.
std::vector<Pixel> smooth(std::size_t w, std::size_t h) {
  std::vector<Pixel> p(w * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      // Sampling at pixel centres makes the picture the same function at every size. At width 64,
      // pixel 0 sits at 0.5/64 = 0.0078; at width 256, pixels 0 to 3 average (0.5 + 1.5 + 2.5 +
      // 3.5)/4/256, also 0.0078. Without the half pixel the comparisons between two render sizes
      // would carry a shift.
      const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
      p[y * w + x] = {0.5f + 0.4f * std::sin(6.0f * u), 0.5f + 0.4f * std::cos(5.0f * v), u * v, 1.0f};
    }
  return p;
}

// Distinct values everywhere, exact in half floats.
std::vector<Pixel> pattern(std::size_t w, std::size_t h) {
  std::vector<Pixel> p(w * h);
  // The divisors 16, 4 and 2 are powers of two, so the values survive a trip through half floats
  // unchanged. The periods 17, 5 and 3 share no factor, so a colour comes back only after 17 * 5 *
  // 3 = 255 pixels, and a picture moved by a few pixels cannot pass for the original.
  for (std::size_t i = 0; i < p.size(); ++i)
    p[i] = {static_cast<float>(i % 17) / 16.0f, static_cast<float>(i % 5) / 4.0f, static_cast<float>(i % 3) / 2.0f, 1.0f};
  return p;
}

// The mean of each factor x factor block, channel by channel.
std::vector<Pixel> reduce(const std::vector<Pixel>& p, std::size_t w, std::size_t h, std::size_t factor) {
  // Integer division drops a remainder: columns and rows past the last whole block are not read.
  // The callers use exact multiples, such as 256 x 144 by 4, which gives 64 x 36.
  const std::size_t rw = w / factor, rh = h / factor;
  std::vector<Pixel> out(rw * rh, Pixel{0, 0, 0, 0});
  for (std::size_t y = 0; y < rh * factor; ++y)
    for (std::size_t x = 0; x < rw * factor; ++x) {
      Pixel& o = out[(y / factor) * rw + x / factor];
      const Pixel& s = p[y * w + x];
      // One pixel's share of its block, 1/16 for a factor of 4. The mean is taken over encoded
      // values, not over linear light, which is one reason why the callers compare with a
      // tolerance.
      const float k = 1.0f / static_cast<float>(factor * factor);
      o.r += s.r * k, o.g += s.g * k, o.b += s.b * k, o.a += s.a * k;
    }
  return out;
}

// Stricter than comparing floats: 0.0 and -0.0 differ here, while two NaNs with the same bits are
// equal. The size is checked first, so memcmp never reads past the shorter picture.
bool same_bytes(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel)) == 0;
}

// ---- transform ----

TEST(TransformKernel, IdentityIsAnExactCopyInPlaceOrNot) {
  const void* queue = queue_with_workers(4, true);
  for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half}) {
    SCOPED_TRACE(format);
    const auto picture = pattern(24, 13);
    auto source = make_texture(queue, 24, 13, picture, format);
    auto destination = make_texture(queue, 24, 13, {}, format);
    TransformKernel(queue, {}, source, destination).process();
    EXPECT_TRUE(same_bytes(read(destination), read(source)));
    // The in-place run comes second, and its result is compared with the destination, which still
    // holds the copy from the first run. Comparing the source with itself would prove nothing.
    TransformKernel(queue, {}, source, source).process();
    EXPECT_TRUE(same_bytes(read(source), read(destination)));
  }
}

// The transform's shift moves the point that is sampled, not the picture, so its sign is the
// reverse of the visible motion: with -2/32 and -1/16, destination pixel (2, 1) reads source pixel
// (0, 0). Running it in place also shows that no pixel is read after it was overwritten.
TEST(TransformKernel, MovesByFractionsOfTheFrameAndClearsWhatItUncovers) {
  const void* queue = queue_with_workers(4, true);
  const auto picture = pattern(32, 16);
  auto texture = make_texture(queue, 32, 16, picture);
  // Two pixels to the right and one down, in place.
  TransformKernel(queue, {-2.0f / 32, -1.0f / 16, 0, 1, 1}, texture, texture).process();
  const auto out = read(texture);
  for (std::size_t y = 0; y < 16; ++y)
    for (std::size_t x = 0; x < 32; ++x) {
      const Pixel& o = out[y * 32 + x];
      // Here the sampled point lies outside the source: columns 0 and 1 would need columns -2 and
      // -1. Only alpha is checked, as zero.
      if (x < 2 || y < 1) {
        EXPECT_EQ(o.a, 0.0f) << x << "," << y;
        continue;
      }
      const Pixel& s = picture[(y - 1) * 32 + x - 2];
      // Equality rather than a tolerance: a move by whole pixels must return the texel itself,
      // with no rounding from decoding and encoding it.
      EXPECT_EQ(o.r, s.r);
      EXPECT_EQ(o.g, s.g);
    }
  EXPECT_NO_THROW(TransformKernel(queue, {}, texture, nullptr).process()) << "no destination: nothing runs";
}

// A quarter of a two-pixel frame is half a pixel, so destination pixel 1 samples midway between
// black and white. The mean light is 0.5, which encodes to about 0.73; mixing the encoded values
// directly would give 0.5 and fail.
TEST(TransformKernel, MixesNeighboursInLinearLight) {
  const void* queue = queue_with_workers(2);
  auto source = make_texture(queue, 2, 1, {{0, 0, 0, 1}, {1, 1, 1, 1}});
  auto destination = make_texture(queue, 2, 1);
  TransformKernel(queue, {-0.25f, 0, 0, 1, 1}, source, destination).process();  // half a pixel
  EXPECT_NEAR(read(destination)[1].r, encode(0.5f), 1e-4f);
}

// Shifts along one axis mix two texels, others four: each as a CPU bilinear mix in linear light.
TEST(TransformKernel, ShiftsMatchABilinearMixInLinearLight) {
  const void* queue = queue_with_workers(2);
  constexpr std::size_t w = 6, h = 5;
  std::vector<Pixel> picture(w * h);
  for (std::size_t i = 0; i < picture.size(); ++i)
    picture[i] = {0.05f + 0.9f * static_cast<float>(i % 7) / 6.0f, static_cast<float>(i % 4) / 3.0f,
                  1.5f * static_cast<float>(i % 5) / 4.0f - 0.25f, static_cast<float>(i % 3) / 2.0f};
  // pow of a negative base with a fractional exponent is NaN, and the blue channel runs from -0.25
  // to 1.25. The curve is therefore applied to the magnitude and the sign is put back, in both
  // directions.
  const auto decode = [](float v) { return std::copysign(std::pow(std::fabs(v), 2.2f), v); };
  const auto to_code = [](float v) { return std::copysign(std::pow(std::fabs(v), 1.0f / 2.2f), v); };
  const struct {
    float dx, dy;  // pixels the source is sampled away from each destination pixel
  } cases[] = {{0.5f, 0.0f}, {0.0f, 0.5f}, {0.25f, 0.75f}, {-0.375f, 0.0f}, {0.0f, -0.625f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    auto source = make_texture(queue, w, h, picture);
    auto destination = make_texture(queue, w, h);
    TransformKernel(queue, {c.dx / w, c.dy / h, 0, 1, 1}, source, destination).process();
    const auto out = read(destination);
    // The outermost pixels are left out because their samples can fall beyond the last texel
    // centre. With 6 x 5 pixels and shifts below one pixel, the samples taken from columns 1 to 4
    // and rows 1 to 3 stay between texels of the picture, so the rule for edges plays no part
    // here.
    for (std::size_t y = 1; y + 1 < h; ++y)
      for (std::size_t x = 1; x + 1 < w; ++x) {
        const float xs = static_cast<float>(x) + c.dx, ys = static_cast<float>(y) + c.dy;
        // For x = 1 and dx = -0.375 the sample is at 0.625, so i = 0 and a = 0.625: the result
        // takes 0.375 of texel 0 and 0.625 of texel 1.
        const auto i = static_cast<std::size_t>(std::floor(xs)), j = static_cast<std::size_t>(std::floor(ys));
        const float a = xs - std::floor(xs), b = ys - std::floor(ys);
        const auto at = [&](std::size_t u, std::size_t v) { return picture[std::min(v, h - 1) * w + std::min(u, w - 1)]; };
        // The channel is picked by a member pointer, so one function serves all four. Colour is
        // decoded before the mix and encoded after it; alpha is not light and is mixed as stored.
        const auto mixed = [&](float Pixel::*channel, bool linear) {
          const auto value = [&](std::size_t u, std::size_t v) {
            const float t = at(u, v).*channel;
            return linear ? decode(t) : t;
          };
          const float top = value(i, j) + (value(i + 1, j) - value(i, j)) * a;
          const float bottom = value(i, j + 1) + (value(i + 1, j + 1) - value(i, j + 1)) * a;
          const float m = top + (bottom - top) * b;
          return linear ? to_code(m) : m;
        };
        const Pixel& o = out[y * w + x];
        EXPECT_NEAR(o.r, mixed(&Pixel::r, true), 2e-5f) << x << "," << y;
        EXPECT_NEAR(o.g, mixed(&Pixel::g, true), 2e-5f) << x << "," << y;
        EXPECT_NEAR(o.b, mixed(&Pixel::b, true), 2e-5f) << x << "," << y;
        // Alpha goes through no power function, so it is held to a much tighter bound than the
        // colours.
        EXPECT_NEAR(o.a, mixed(&Pixel::a, false), 1e-6f) << x << "," << y;
      }
  }
}

TEST(TransformKernel, ResamplesASourceOfAnotherSize) {
  const void* queue = queue_with_workers(2);
  auto source = make_texture(queue, 8, 4, flat(8, 4, {0.3f, 0.6f, 0.9f, 1}));
  auto destination = make_texture(queue, 32, 16);
  TransformKernel(queue, {}, source, destination).process();
  for (const Pixel& p : read(destination)) {
    EXPECT_NEAR(p.r, 0.3f, 1e-5f);
    EXPECT_NEAR(p.b, 0.9f, 1e-5f);
  }
}

// ---- gate weave ----

State weave(float scale, float tx, float ty, float angle) {
  // The arguments are in the order scale, horizontal shift, vertical shift, angle, with the shifts
  // in fractions of the frame. weave(1, 0, 0, 0) is therefore no motion at all.
  State s;
  s.gate_weave.scale = scale;
  s.gate_weave.translate_x = tx;
  s.gate_weave.translate_y = ty;
  s.gate_weave.angle = angle;
  return s;
}

TEST(GateWeaveKernel, NoWeaveIsAnExactCopyInPlaceOrFromAnotherFormat) {
  const void* queue = queue_with_workers(4, true);
  const auto picture = pattern(20, 11);
  auto source = make_texture(queue, 20, 11, picture);
  auto half = make_texture(queue, 20, 11, {}, TextureDesc::rgba_half);
  GateWeaveKernel(queue, weave(1, 0, 0, 0), source, half).process();
  auto back = make_texture(queue, 20, 11);
  // The way back to float makes the comparison possible: source and result are then in the same
  // format, and both conversions have been used.
  GateWeaveKernel(queue, weave(1, 0, 0, 0), half, back).process();
  EXPECT_TRUE(same_bytes(read(back), read(source)));  // the pattern is exact in half floats
  GateWeaveKernel(queue, weave(1, 0, 0, 0), source, source).process();
  EXPECT_TRUE(same_bytes(read(source), picture));
}

// The weave's shift has the sign of the visible motion, the reverse of the transform's: 3/32 puts
// source column 0 into column 3. Two textures start with the same picture, so the in-place run on
// one cannot disturb the reference made from the other.
TEST(GateWeaveKernel, InPlaceGivesTheWeavedPictureAndMovesByItsFractions) {
  const void* queue = queue_with_workers(4, true);
  const auto picture = pattern(32, 16);
  auto a = make_texture(queue, 32, 16, picture);
  auto b = make_texture(queue, 32, 16, picture);
  auto out = make_texture(queue, 32, 16);
  const State s = weave(1, 3.0f / 32, 0, 0);
  GateWeaveKernel(queue, s, a, out).process();
  GateWeaveKernel(queue, s, b, b).process();
  EXPECT_TRUE(same_bytes(read(b), read(out)));
  const auto moved = read(out);
  for (std::size_t x = 3; x < 32; ++x) EXPECT_EQ(moved[5 * 32 + x].r, picture[5 * 32 + x - 3].r) << x;
}

// Shifts are fractions of the frame, so one state describes the same motion at 64 x 36 and at 256
// x 144, where the shift of 0.01 is 0.64 and 2.56 pixels. A shift taken in pixels would put the
// two pictures apart.
TEST(GateWeaveKernel, TheSameWeaveAtTwoRenderSizesMatchesAfterReduction) {
  const void* queue = queue_with_workers(4);
  const State s = weave(0.9f, 0.01f, -0.012f, 0.03f);
  auto render = [&](std::size_t w, std::size_t h) {
    auto source = make_texture(queue, w, h, smooth(w, h));
    auto destination = make_texture(queue, w, h);
    GateWeaveKernel(queue, s, source, destination).process();
    return read(destination);
  };
  const auto small = render(64, 36);
  const auto large = reduce(render(256, 144), 256, 144, 4);
  // The largest difference is kept, not the mean, so one misplaced region cannot hide among many
  // good pixels.
  float worst = 0;
  for (std::size_t i = 0; i < small.size(); ++i) worst = std::max({worst, std::fabs(small[i].r - large[i].r),
                                                                    std::fabs(small[i].g - large[i].g)});
  EXPECT_LT(worst, 0.01f);
}

// The weave mixes texels decoded once per frame: the same bytes as a transform of the same motion,
// which decodes them where it mixes them; on values below 0 and above 1 too, at the edges, and in
// half floats; in the rows the stand-in runs as vectors and in shuffled blocks.
TEST(GateWeaveKernel, MixesTheSameBytesAsATransformOfTheSameMotion) {
  constexpr std::size_t w = 32, h = 16;
  std::vector<Pixel> picture = pattern(w, h);
  // Red now runs from -1 to 2, green from 0 to 2.5 and blue from -0.25 to 0.75. The braces are
  // evaluated in full before the assignment, so alpha is built from the old red and stays between
  // 0.5 and 1.
  for (Pixel& p : picture) p = {3.0f * p.r - 1.0f, 2.5f * p.g, p.b - 0.25f, 0.5f + 0.5f * p.r};
  const struct {
    const char* name;
    float scale, tx, ty, angle;
  } cases[] = {
      {"along x", 1.0f, 3.5f / w, 0.0f, 0.0f},
      {"along y", 1.0f, 0.0f, -1.25f / h, 0.0f},
      {"both", 1.0f, 0.3f / w, 0.7f / h, 0.0f},
      {"turned and enlarged", 0.9f, 0.004f, -0.006f, 0.03f},
      {"shrunk past the edges", 1.3f, 0.02f, 0.01f, -0.05f},
  };
  for (const bool shuffled : {false, true}) {
    const void* queue = queue_with_workers(4, shuffled);
    for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << format << " " << c.name << (shuffled ? " shuffled" : ""));
        auto source = make_texture(queue, w, h, picture, format);
        auto weaved = make_texture(queue, w, h, {}, format);
        GateWeaveKernel(queue, weave(c.scale, c.tx, c.ty, c.angle), source, weaved).process();
        // The transform describes where to sample, so it takes the negated shifts and angle and
        // the reciprocal of the scale: 0.9 becomes about 1.111. As the comparison is of bytes, a
        // different rounding of these arguments could already make it fail.
        const float zoom = 1.0f / c.scale;
        auto moved = make_texture(queue, w, h, {}, format);
        TransformKernel(queue, {-c.tx, -c.ty, -c.angle, zoom, zoom}, source, moved).process();
        EXPECT_TRUE(same_bytes(read(weaved), read(moved)));
      }
    }
  }
}

TEST(GateWeaveKernel, RendersTheSameBytesAtEveryWorkerCount) {
  const State s = weave(0.97f, 0.004f, 0.006f, 0.002f);
  std::vector<std::vector<Pixel>> results;
  // One worker runs the blocks in order and eight run them shuffled. A result that depended on
  // which block finished first would differ, all the more as both runs write the texture they
  // read.
  for (const unsigned workers : {1u, 8u}) {
    const void* queue = queue_with_workers(workers, workers > 1);
    auto texture = make_texture(queue, 40, 23, smooth(40, 23));
    GateWeaveKernel(queue, s, texture, texture).process();
    results.push_back(read(texture));
  }
  EXPECT_TRUE(same_bytes(results[0], results[1]));
}

// ---- gate assembly and overlays ----

OverscanBundleDefinition sided(bool left, bool right, float exposure_offset = 0) {
  // Both kinds of perforation get the same sides, so the expected weights of a row do not depend
  // on which kind its mode selects.
  OverscanBundleDefinition bundle;
  bundle.negative_perforation.left_side = bundle.positive_perforation.left_side = left;
  bundle.negative_perforation.right_side = bundle.positive_perforation.right_side = right;
  bundle.exposure_offset = exposure_offset;
  return bundle;
}

// The weights are switches, 1 where a side shows its perforations and 0 where it does not. A flip
// exchanges the sides, which is visible only when they differ, so the one-sided rows carry that
// check.
TEST(OverscanAssembler, OptionBlockFollowsSidesFlipModeAndExposure) {
  struct Row {
    const char* what;
    bool left, right, flip;
    int mode;
    float user_exposure, gate_exposure;
    float left_weight, right_weight, exposure;
  } rows[] = {
      {"left only", true, false, false, 0, 0, 0, 1, 0, 0},
      {"left only, flipped: the right side", true, false, true, 0, 0, 0, 0, 1, 0},
      {"right only, flipped: the left side", false, true, true, 1, 0, 0, 1, 0, 0},
      {"both, flipped: both", true, true, true, 0, 0, 0, 1, 1, 0},
      {"neither, flipped: neither", false, false, true, 0, 0, 0, 0, 0, 0},
      {"perforations off", true, true, false, 2, 0, 0, 0, 0, 0},
      {"exposure adds the gate's offset", true, true, false, 0, 0.5f, -0.25f, 1, 1, 0.25f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    states::Overscan overscan;
    overscan.flip = r.flip;
    overscan.perforation_mode = r.mode;
    overscan.exposure = r.user_exposure;
    // A strip 250 wide in a picture 1000 wide starts on the right at 1 - 250/1000 = 0.75. That
    // start does not change with the row, flipped or not.
    const auto o = OverscanAssembler::make_options(sided(r.left, r.right, r.gate_exposure), overscan, 1000, 250);
    EXPECT_EQ(o.perforation_left_weight, r.left_weight);
    EXPECT_EQ(o.perforation_right_weight, r.right_weight);
    EXPECT_FLOAT_EQ(o.exposure, r.exposure);
    EXPECT_FLOAT_EQ(o.perforation_right_start, 0.75f);
    EXPECT_EQ(o.reserved_d, 1.0f);
  }
}

// The strips cover columns 0 to 3 and 12 to 15, the bands rows 0, 1, 6 and 7, which leaves an
// opening of columns 4 to 11 and rows 2 to 5. In the mask 0 stands for gate material and 1 for the
// opening.
TEST(OverscanAssembleKernel, AssemblesThePiecesAndReusesItsMask) {
  const void* queue = queue_with_workers(2);
  // A 16 x 8 gate picture: strips 4 wide, bands 2 high; opaque grey gate, an opaque white hole.
  auto strip = make_texture(queue, 4, 8, flat(4, 8, {0.5f, 0.5f, 0.5f, 1}));
  auto band = make_texture(queue, 8, 2, flat(8, 2, {0.5f, 0.5f, 0.5f, 1}));
  auto hole = make_texture(queue, 2, 8, flat(2, 8, {1, 1, 1, 0}));
  std::vector<Pixel> with_hole = flat(2, 8, {1, 1, 1, 0});
  // Index 3 * 2 is row 3, column 0 of the two-pixel-wide strip. This single opaque texel must end
  // up over the grey at row 3, column 0 of the layer, where red is expected to be 1 and not 0.5.
  with_hole[3 * 2] = {1, 1, 1, 1};
  auto holes = make_texture(queue, 2, 8, with_hole);
  OverscanAssembleKernel::Options options;
  // The perforation strip is 2 of 16 pixels wide, so the right one starts at 0.875 of the width,
  // pixel 14.
  options.perforation_right_start = 1.0f - 2.0f / 16.0f;
  auto image = make_texture(queue, 16, 8);
  OverscanAssembleKernel kernel(queue, image, image, strip, strip, band, band, holes, hole, options);
  kernel.process();
  const auto mask = kernel.get_mask();
  const auto first_buffer = kernel.get_options_buffer();
  const auto layer = read(image), m = read(mask);
  EXPECT_EQ(layer[0].a, 1.0f);                     // gate material
  EXPECT_EQ(m[0].r, 0.0f);
  EXPECT_EQ(layer[3 * 16 + 8].a, 0.0f);            // inside the opening
  EXPECT_EQ(m[3 * 16 + 8].r, 1.0f);
  EXPECT_EQ(layer[3 * 16].r, 1.0f);                // the perforation hole over the left strip
  kernel.process();
  // A second run writes into the same mask texture, so a holder of the mask keeps a valid one,
  // while the options go into a new buffer.
  EXPECT_EQ(kernel.get_mask(), mask);
  EXPECT_NE(kernel.get_options_buffer(), first_buffer);
}

// The exposure scales the layer's light; the stand-in's rows assemble the same bytes as single
// threads in shuffled blocks.
TEST(OverscanAssembleKernel, ExposesTheLayerAlikeInRowsAndInShuffledBlocks) {
  std::vector<Pixel> gate_picture = pattern(5, 9);
  // Alpha follows red from 0.25 to 1, so the gate is partly transparent and the layers really
  // blend. With opaque pictures a difference between the two ways of running could stay hidden.
  for (Pixel& p : gate_picture) p.a = 0.25f + 0.75f * p.r;
  for (const float exposure : {0.0f, 1.5f}) {
    SCOPED_TRACE(exposure);
    std::vector<std::vector<Pixel>> results;
    for (const bool shuffled : {false, true}) {
      const void* queue = queue_with_workers(4, shuffled);
      auto strip = make_texture(queue, 5, 9, gate_picture);
      auto band = make_texture(queue, 30, 3, flat(30, 3, {0.5f, 0.25f, 0.75f, 1}));
      auto holes = make_texture(queue, 3, 9, pattern(3, 9));
      OverscanAssembleKernel::Options options;
      options.perforation_right_start = 1.0f - 3.0f / 40.0f;
      options.exposure = exposure;
      auto image = make_texture(queue, 40, 9);
      OverscanAssembleKernel kernel(queue, image, image, strip, strip, band, band, holes, holes, options);
      kernel.process();
      results.push_back(read(image));
      const auto mask = read(kernel.get_mask());
      // The mask is appended to the layer so that one byte comparison covers both outputs.
      results.back().insert(results.back().end(), mask.begin(), mask.end());
    }
    EXPECT_TRUE(same_bytes(results[0], results[1]));
    // Row 1, column 20 lies in the top band, which fills rows 0 to 2 and columns 5 to 34, well
    // away from the strips and perforations.
    const Pixel band_pixel = results[0][1 * 40 + 20];
    // Exposure is in stops of light, and a factor of 2^e on light is 2^(e/2.2) on encoded values.
    // With 1.5 the green of 0.25 becomes about 0.401; with 0 it is unchanged.
    EXPECT_NEAR(band_pixel.g, 0.25f * std::exp2(exposure / 2.2f), 1e-6f);
  }
}

// The offset is half the difference in size: (1920 - 1800)/2 = 60. For an overlay larger than the
// destination it turns negative, (1920 - 2000)/2 = -40, and must not be clamped to zero. Only the
// setup is recorded, so no pixels are needed.
TEST(OverscanOverlayKernel, CentresEachOverlayOnTheDestination) {
  const void* queue = queue_with_workers(2);
  auto destination = make_texture(queue, 1920, 1080);
  const struct {
    std::size_t w, h;
    float x, y;
  } rows[] = {{1920, 1080, 0, 0}, {1800, 1080, 60, 0}, {2000, 1100, -40, -10}};
  OverscanOverlayKernel kernel(queue, nullptr, destination, nullptr, {});
  for (const auto& r : rows) {
    SCOPED_TRACE(r.w);
    kernel.set_overlay(make_texture(queue, r.w, r.h));
    RecordingEncoder encoder;
    kernel.setup(encoder);
    const auto offset = encoder.get<std::array<float, 2>>(6);
    EXPECT_EQ(offset[0], r.x);
    EXPECT_EQ(offset[1], r.y);
  }
}

// The overlay is 4 rows high on a frame of 6, so it is centred on rows 1 to 4 and rows 0 and 5 lie
// outside it. The frame must show through both there and under the transparent gate.
TEST(OverscanOverlayKernel, TheMaskRunDefinesEveryPixelAndTheGateRunKeepsTheFrame) {
  const void* queue = queue_with_workers(4, true);
  auto frame = make_texture(queue, 8, 6, flat(8, 6, {0.2f, 0.4f, 0.6f, 1}));
  auto gate = make_texture(queue, 8, 4, flat(8, 4, {0, 0, 0, 0}));  // transparent, shorter
  auto result = make_texture(queue, 8, 6);
  OverscanOverlayKernel kernel(queue, nullptr, nullptr, gate, {});
  kernel.process(frame, result);
  EXPECT_TRUE(same_bytes(read(result), read(frame)));
  auto mask = make_texture(queue, 8, 6);  // strict mode fills it with NaN
  kernel.set_overlay(make_texture(queue, 8, 4, flat(8, 4, {0.5f, 0.5f, 0.5f, 1})));
  kernel.process(mask, mask);
  // NaN equals neither value, so a pixel the run left unwritten fails here. The accepted values
  // are the overlay's 0.5 and the 1 that stands for no gate.
  for (const Pixel& p : read(mask)) EXPECT_TRUE(p.r == 0.5f || p.r == 1.0f) << p.r;
}

// The offset is the picture's top left corner in canvas pixels, with no centring: a 2 x 2 picture
// at (3, 1) covers columns 3 and 4 and rows 1 and 2, and the rest of the canvas keeps its black.
TEST(ViewportOverlayKernel, PlacesThePictureAtItsOffset) {
  const void* queue = queue_with_workers(2);
  auto canvas = make_texture(queue, 6, 4, flat(6, 4, {0, 0, 0, 1}));
  auto picture = make_texture(queue, 2, 2, flat(2, 2, {1, 1, 1, 1}));
  ViewportOverlayKernel(queue, canvas, canvas, picture, math::float2{3, 1}).process();
  const auto out = read(canvas);
  for (std::size_t y = 0; y < 4; ++y)
    for (std::size_t x = 0; x < 6; ++x)
      EXPECT_EQ(out[y * 6 + x].r, (x >= 3 && x < 5 && y >= 1 && y < 3) ? 1.0f : 0.0f) << x << "," << y;
}

// ---- gates cache ----

const std::shared_ptr<const OverscanBundleDefinition>& super35() {
  // The comparison of the overscan kernel with separate launches pairs this bundle with a default
  // state, so it holds only while that state's gate id names the same gate.
  return get_gate_repository().get(default_gate_id_hash());
}

impl::gates_cache::Request request_for(const std::shared_ptr<const OverscanBundleDefinition>& bundle,
                                       const states::Overscan& overscan, double time = 0) {
  return {bundle, overscan, time};
}

// The pieces tile the gate picture: 480 + 960 + 480 = 1920 across, and each band is a quarter of
// 1056, 264, high. A request without a bundle must come back empty rather than fail.
TEST(GatesCache, Super35At1080pCutsItsStripsAndPerforations) {
  const void* queue = queue_with_workers(8);
  impl::gates_cache cache;
  TextureDesc frame;
  frame.width = 1920;
  frame.height = 1080;
  EXPECT_FALSE(cache.get_gate_texture(queue, frame, false, request_for(nullptr, {})));
  const states::Overscan overscan;
  const auto split = cache.get_gate_texture(queue, frame, false, request_for(super35(), overscan));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->desc.width, 1920u);
  EXPECT_EQ(split->desc.height, 1056u);
  for (const auto& [strip, w, h] : {std::tuple{split->left, 480u, 1056u}, std::tuple{split->right, 480u, 1056u},
                                    std::tuple{split->top, 960u, 264u}, std::tuple{split->bottom, 960u, 264u}}) {
    EXPECT_EQ(strip->get_width(), w);
    EXPECT_EQ(strip->get_height(), h);
  }
  const auto perforation = cache.get_perforation_texture(queue, split->left->get_desc(), true,
                                                         request_for(super35(), overscan), 0);
  ASSERT_TRUE(perforation && perforation->texture);
  EXPECT_EQ(perforation->texture->get_width(), 370u);
  EXPECT_EQ(perforation->texture->get_height(), 1056u);
  // Cut once: the next frame finds them.
  EXPECT_EQ(cache.get_gate_texture(queue, frame, false, request_for(super35(), overscan, 1)), split);
  // The second request differs only in time, and with the default settings time does not choose
  // another picture, so it adds no entry; neither did the request without a bundle.
  EXPECT_EQ(cache.gate_count(), 1u);
}

// A key is a number made of fields at fixed decimal places, so the differences can be stated
// exactly: the flag is worth 1000, and the last argument of a perforation key 10,000,000,000.
// Changing a field's place changes these numbers. The queue address is made up, which works only
// because a key uses it as a number and never follows it.
TEST(GatesCache, KeysSeparateFittingAndPerforationMode) {
  const auto& bundle = *super35();
  TextureDesc d;
  d.width = 480;
  d.height = 1056;
  const void* q = reinterpret_cast<const void*>(0x1000);
  EXPECT_EQ(impl::gates_cache::gate_key(q, d, bundle, true, 3, 500) - impl::gates_cache::gate_key(q, d, bundle, false, 3, 500),
            1000u);
  EXPECT_EQ(impl::gates_cache::perforation_key(q, d, bundle, true, 3, 500, 0) -
                impl::gates_cache::perforation_key(q, d, bundle, true, 3, 500, 1),
            10'000'000'000u);
  EXPECT_NE(impl::gates_cache::gate_key(q, d, bundle, false, 3, 500), impl::gates_cache::gate_key(q, d, bundle, false, 4, 500));
}

TEST(GatesCache, FrameChoiceNeverRepeatsAndDependsOnlyOnFrameAndSeed) {
  for (const int count : {1, 2, 3, 10}) {
    SCOPED_TRACE(count);
    std::vector<int> seen(static_cast<std::size_t>(count), 0);
    // Frames below zero are included because % in C++ keeps the sign of the dividend, so a plain
    // remainder could give a negative index.
    for (std::int64_t f = -50; f < 500; ++f) {
      const int k = impl::gates_cache::frame_index(77, f, count);
      ASSERT_GE(k, 0);
      ASSERT_LT(k, count);
      ++seen[static_cast<std::size_t>(k)];
      EXPECT_EQ(k, impl::gates_cache::frame_index(77, f, count));
      // With one picture a repeat cannot be avoided. With two, never repeating means strict
      // alternation.
      if (count > 1) {
        EXPECT_NE(k, impl::gates_cache::frame_index(77, f + 1, count)) << f;
      }
    }
    // Not repeating is not enough: ten pictures of which two alternate would pass the checks
    // above, so each must also turn up at least once.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n > 0; }));
  }
}

TEST(GatesCache, StaticGateKeepsOnePictureAndPerforationStripsDiffer) {
  const void* queue = queue_with_workers(8);
  impl::gates_cache cache;
  TextureDesc frame;
  frame.width = 96;
  frame.height = 54;
  states::Overscan overscan;
  const auto first = cache.get_gate_texture(queue, frame, false, request_for(super35(), overscan, 0));
  for (double t : {1.0, 2.0, 7.5}) EXPECT_EQ(cache.get_gate_texture(queue, frame, false, request_for(super35(), overscan, t)), first);
  // From here on the time chooses the picture. Neighbouring times must give different strips, and
  // at one time the left and right perforations, sides 0 and 1, must not share a texture.
  overscan.static_gate = false;
  for (double t = 0; t < 4; ++t) {
    const auto now = cache.get_gate_texture(queue, frame, false, request_for(super35(), overscan, t));
    const auto next = cache.get_gate_texture(queue, frame, false, request_for(super35(), overscan, t + 1));
    EXPECT_NE(now->left, next->left) << t;
    const auto l = cache.get_perforation_texture(queue, now->left->get_desc(), true, request_for(super35(), overscan, t), 0);
    const auto r = cache.get_perforation_texture(queue, now->right->get_desc(), true, request_for(super35(), overscan, t), 1);
    EXPECT_NE(l->texture, r->texture);
  }
}

TEST(GatesCache, ConcurrentResetsNeverHandOutAnotherSettingsTexture) {
  // Two instances, each rendering on a queue of its own.
  cuda_host::configure(cuda_host::default_config());
  static gpu_device_cache devices;
  const void* queue = devices.get_command_queue(0);
  const void* other_queue = devices.get_command_queue(0);
  ASSERT_NE(queue, other_queue);
  impl::gates_cache cache;
  TextureDesc frame;
  frame.width = 64;
  frame.height = 36;
  // Two settings that give pictures of different widths: scale enlarges the gate picture.
  states::Overscan narrow, wide;
  wide.scale.value = 100;
  // The expected widths are measured before the threads start, while nothing else touches the
  // cache. They must differ, or a texture cut for the other settings could not be recognised by
  // its width.
  const std::size_t narrow_width =
      cache.get_gate_texture(queue, frame, false, request_for(super35(), narrow))->desc.width;
  const std::size_t wide_width = cache.get_gate_texture(queue, frame, false, request_for(super35(), wide))->desc.width;
  ASSERT_NE(narrow_width, wide_width);
  std::atomic<int> wrong{0};
  auto run = [&](const void* q, const states::Overscan& settings, std::size_t width) {
    for (int i = 0; i < 12; ++i) {
      const auto split = cache.get_gate_texture(q, frame, false, request_for(super35(), settings, i));
      // The null test comes first, so an empty result counts as wrong instead of being
      // dereferenced. Both threads count in one atomic, which is read only after both joins.
      if (!split || split->desc.width != width) ++wrong;
      // Each thread empties the shared cache at i = 0, 4 and 8, so the other may be looking up or
      // cutting a gate at that moment.
      if (i % 4 == 0) cache.reset();
    }
  };
  std::thread a(run, queue, narrow, narrow_width), b(run, other_queue, wide, wide_width);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ---- overscan ----

State overscan_on(int orientation = 0) {
  State s;
  s.overscan.enabled = true;
  s.overscan.film_orientation = orientation;
  return s;
}

// The listeners must run in the order they were added, once each, and find the mask already in
// place, the same texture that the kernel still returns afterwards. For turned film the mask has
// the size of the frame, 96 x 54, not of the turned picture.
TEST(OverscanKernel, FramesThePictureAndPublishesOneMaskToEveryListenerInOrder) {
  for (const int orientation : {0, 1}) {
    SCOPED_TRACE(orientation);
    const void* queue = queue_with_workers(8);
    auto source = make_texture(queue, 96, 54, flat(96, 54, {0.8f, 0.8f, 0.8f, 1}));
    auto destination = make_texture(queue, 96, 54);
    OverscanKernel kernel(queue, overscan_on(orientation), source, destination);
    std::vector<int> calls;
    std::vector<TextureHolder*> seen;
    for (int i = 0; i < 3; ++i)
      kernel.add_listener([&, i] {
        calls.push_back(i);
        seen.push_back(kernel.get_mask().get());
      });
    kernel.process();
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(kernel.get_mask());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), kernel.get_mask().get()), 3);
    EXPECT_EQ(kernel.get_mask()->get_width(), 96u);
    EXPECT_EQ(kernel.get_mask()->get_height(), 54u);
    // The pixel checks below assume film that is not turned, so the turned run ends with the
    // order, the identity and the size of the mask.
    if (orientation == 1) continue;
    const auto out = read(destination), mask = read(kernel.get_mask());
    const std::size_t edge = 27 * 96;
    EXPECT_LT(out[edge].r, 0.1f) << "the gate covers the left edge";
    EXPECT_LT(mask[edge].r, 0.01f);
    const std::size_t centre = 27 * 96 + 48;
    EXPECT_NEAR(out[centre].r, 0.8f, 1e-5f) << "the picture shows inside the opening";
    EXPECT_EQ(mask[centre].r, 1.0f);
  }
}

// Without a vignette one launch assembles the gate, draws the frame itself and the mask: the
// picture of a transform into a frame texture with the assembled gate layer laid over it, and the
// layer's mask laid into a mask texture, in launches of their own. The same bytes in float (the
// mask in half too), within one half-float rounding of the frame in half; in the rows the stand-in
// runs as vectors (rows of several chunks too) and in shuffled blocks.
TEST(OverscanKernel, TheGateRunDrawsTheFrameAsATransformAndAnOverlayWould) {
  const struct {
    std::size_t w, h;
    float lens_zoom, exposure;
  } cases[] = {{96, 54, 100, 0}, {96, 54, 60, 0}, {96, 54, 100, 1.5f}, {288, 162, 80, -1}};
  for (const bool shuffled : {false, true}) {
    const void* queue = queue_with_workers(4, shuffled);
    for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << format << " " << c.w << "x" << c.h << " lens zoom " << c.lens_zoom
                                        << " exposure " << c.exposure << (shuffled ? " shuffled" : ""));
        const std::size_t w = c.w, h = c.h;
        State s = overscan_on();
        s.overscan.lens_zoom.value = c.lens_zoom;
        s.overscan.exposure = c.exposure;
        // By the scale of 100 to half a frame, 7 is a shift of 0.035, or 3.36 pixels at a width of
        // 96. Because it is not a whole number of pixels, the sampling really has to mix texels.
        s.overscan.offset_x.value = 7;
        auto source = make_texture(queue, w, h, smooth(w, h), format);
        auto destination = make_texture(queue, w, h, {}, format);
        OverscanKernel kernel(queue, s, source, destination);
        kernel.process();

        const auto p = OverscanKernel::place(s, source->get_desc());
        auto frame = make_texture(queue, w, h, {}, format);
        // The placement gives the motion of the picture and the transform wants the motion of the
        // sampled point, hence the minus signs.
        TransformKernel(queue, {-p.tx, -p.ty, 0.0f, p.inverse_zoom, p.inverse_zoom}, source, frame).process();
        const auto layer = OverscanAssembler(frame, super35(), s.overscan, s.overscan.time).make_layer();
        ASSERT_TRUE(layer);
        ASSERT_LE(layer->image->get_width(), w);
        ASSERT_LE(layer->image->get_height(), h);
        auto expected = make_texture(queue, w, h, {}, format);
        OverscanOverlayKernel overlay(queue, nullptr, nullptr, layer->image, {});
        overlay.process(frame, expected);
        auto mask = make_texture(queue, w, h, {}, format);
        overlay.set_overlay(layer->mask);
        // The mask is drawn by the same overlay object with only its picture exchanged. Giving one
        // texture as both source and destination selects the mask run, so its empty contents do
        // not matter.
        overlay.process(mask, mask);
        ASSERT_TRUE(kernel.get_mask());
        EXPECT_TRUE(same_bytes(read(kernel.get_mask()), read(mask)));
        const auto out = read(destination), ref = read(expected);
        if (format == TextureDesc::rgba_float) {
          EXPECT_TRUE(same_bytes(out, ref));
          continue;
        }
        // In half floats the reference rounds the frame when it is stored and reads it back for
        // the overlay, a step the single launch does not have. The bound grows with values above
        // 1, as the spacing of half floats does.
        for (std::size_t i = 0; i < out.size(); ++i) {
          ASSERT_NEAR(out[i].r, ref[i].r, 2e-3f * std::max(1.0f, std::fabs(ref[i].r))) << i;
          ASSERT_NEAR(out[i].b, ref[i].b, 2e-3f * std::max(1.0f, std::fabs(ref[i].b))) << i;
        }
      }
    }
  }
}

// In place the frame is drawn into a texture of its own first: never sampled while it is written.
TEST(OverscanKernel, InPlaceFramesAsIntoAnotherTexture) {
  const void* queue = queue_with_workers(8, true);
  constexpr std::size_t w = 96, h = 54;
  State s = overscan_on();
  s.overscan.offset_x.value = 7;
  auto source = make_texture(queue, w, h, smooth(w, h));
  auto destination = make_texture(queue, w, h);
  // This run has to come first, because the next one overwrites the source both of them start
  // from.
  OverscanKernel(queue, s, source, destination).process();
  OverscanKernel(queue, s, source, source).process();
  EXPECT_TRUE(same_bytes(read(source), read(destination)));
}

// With overscan off, an unknown gate or an unknown gate shape there is nothing to frame. The
// destination must still be written, as an exact copy, while no listener is called and the mask
// stays null, so callers of get_mask have to allow for that.
TEST(OverscanKernel, CopiesTheSourceWithoutPublishingWhenOffOrTheGateIsUnknown) {
  const void* queue = queue_with_workers(4);
  State off;
  State unknown = overscan_on();
  unknown.overscan.id = "no_such_gate";
  State no_shape = overscan_on();
  no_shape.overscan.gate_shape_id = "no_such_shape";
  for (const State* s : {&off, &unknown, &no_shape}) {
    const auto picture = smooth(20, 12);
    auto source = make_texture(queue, 20, 12, picture);
    auto destination = make_texture(queue, 20, 12);
    OverscanKernel kernel(queue, *s, source, destination);
    int calls = 0;
    kernel.add_listener([&] { ++calls; });
    kernel.process();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(kernel.get_mask());
    EXPECT_TRUE(same_bytes(read(destination), picture));
  }
}

// Inside the gate the vignette darkens the picture once, to its full depth beyond its hard edge,
// and never the gate; without a gate it darkens the whole frame as the vignette kernel does.
TEST(OverscanKernel, DrawsTheVignetteOnceInsideTheGateOrOverTheWholeFrame) {
  const void* queue = queue_with_workers(4);
  constexpr std::size_t w = 96, h = 54;
  auto run = [&](const State& s) {
    auto source = make_texture(queue, w, h, flat(w, h, {0.8f, 0.8f, 0.8f, 1}));
    auto destination = make_texture(queue, w, h);
    OverscanKernel kernel(queue, s, source, destination);
    kernel.process();
    // A run without a gate publishes no mask, and an empty vector stands in for it. The loop below
    // indexes the mask of the plain run, which has a gate.
    return std::make_pair(read(destination), kernel.get_mask() ? read(kernel.get_mask()) : std::vector<Pixel>{});
  };
  State plain = overscan_on();
  State vignetted = overscan_on();
  vignetted.vignette_options.enabled = true;
  vignetted.vignette_options.exposure.value = -2;
  vignetted.vignette_options.gradient.value = 10;
  vignetted.vignette_options.gradient_feather.value = 0;
  const auto [framed, mask] = run(plain);
  const auto [darkened, unused] = run(vignetted);
  // Two stops down in light is a factor of 2^(-2/2.2) on the encoded value, so 0.8 becomes about
  // 0.426. A vignette applied twice would give about 0.227 and fail.
  const float full_depth = 0.8f * std::exp2(-2.0f / 2.2f);
  int deep = 0;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t i = y * w + x;
      // The distance from the centre in half heights of the frame: about 0.03 at pixel (48, 27)
      // and about 2 in the corners. Past 0.3 the vignette is expected at its full depth.
      const float d = std::hypot(x + 0.5f - w / 2.0f, y + 0.5f - h / 2.0f) / (h / 2.0f);
      if (mask[i].r == 0.0f) {
        ASSERT_EQ(darkened[i].r, framed[i].r) << "the gate itself at " << x << "," << y;
      } else if (mask[i].r == 1.0f && std::abs(framed[i].r - 0.8f) < 1e-5f && d > 0.3f) {
        ASSERT_NEAR(darkened[i].r, full_depth, 1e-4f) << x << "," << y;
        ++deep;
      }
    }
  // The loop asserts only on pixels that pass its conditions, so without this count it could
  // succeed after checking none.
  EXPECT_GT(deep, 100);
  EXPECT_NEAR(darkened[27 * w + 48].r, 0.8f, 1e-6f) << "the centre keeps its light";

  State no_gate = vignetted;
  no_gate.overscan.enabled = false;
  auto source = make_texture(queue, w, h, flat(w, h, {0.8f, 0.8f, 0.8f, 1}));
  auto expected = make_texture(queue, w, h);
  VignetteKernel(queue, no_gate, source, expected).process();
  EXPECT_TRUE(same_bytes(run(no_gate).first, read(expected)));
}

// The same state is changed step by step. The last comparison still has the flip on, which is
// harmless because the flip leaves the vertical shift alone.
TEST(OverscanKernel, PlacementFollowsTheGateCentreAndKeepsAFitOfOneFinite) {
  State s = overscan_on();
  TextureDesc frame;
  frame.width = 1920;
  frame.height = 1080;
  const auto p = OverscanKernel::place(s, frame);
  s.overscan.flip = true;
  const auto flipped = OverscanKernel::place(s, frame);
  EXPECT_FLOAT_EQ(flipped.tx, -p.tx);  // only the horizontal centre term mirrors
  EXPECT_FLOAT_EQ(flipped.ty, p.ty);
  s.overscan.offset_x.value = 100;  // +0.5 of the frame
  s.overscan.film_orientation = 1;  // the offsets change axes with the turned film
  EXPECT_FLOAT_EQ(OverscanKernel::place(s, frame).ty, p.ty + 0.5f);
  EXPECT_TRUE(std::isfinite(p.tx));
  EXPECT_FLOAT_EQ(p.inverse_zoom, 1.0f);
}

TEST(OverscanKernel, TheCentreShiftScalesFromTheGateToTheFrameAndIsNoneAtAFitOfOne) {
  struct Case {
    float fit, zoom, factor;
  };
  // The finite rows with a fit above 1 agree with (fit - zoom)/(fit - 1): for 1.5 and 1.25 that is
  // 0.25/0.5 = 0.5. At a fit of 1 this would be 0/0, so that row and the ones for infinity and NaN
  // require a plain 0 that cannot spread into the placement.
  const Case cases[] = {
      {2.0f, 1.0f, 1.0f},   // the picture at its own size: the whole offset
      {2.0f, 2.0f, 0.0f},   // zoomed to the gate: centred
      {1.5f, 1.25f, 0.5f},  // half way
      {1.0f, 1.0f, 0.0f},   // a gate of the frame's shape
      {std::numeric_limits<float>::infinity(), 1.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(OverscanKernel::shift_factor(c.fit, c.zoom), c.factor) << c.fit << " " << c.zoom;
  }
}

// The mean difference is bounded here, not the largest as for the weave: at the sharp edges of the
// gate single pixels may differ a good deal between 480 x 270 and 960 x 540, while a shifted or
// rescaled frame would raise the mean.
TEST(OverscanKernel, TheSameFrameAtTwoRenderSizesMatchesAfterReduction) {
  const void* queue = queue_with_workers(8);
  auto render = [&](std::size_t w, std::size_t h) {
    auto source = make_texture(queue, w, h, smooth(w, h));
    auto destination = make_texture(queue, w, h);
    OverscanKernel(queue, overscan_on(), source, destination).process();
    return read(destination);
  };
  const auto small = render(480, 270);
  const auto large = reduce(render(960, 540), 960, 540, 2);
  double total = 0;
  for (std::size_t i = 0; i < small.size(); ++i) total += std::fabs(small[i].r - large[i].r);
  EXPECT_LT(total / static_cast<double>(small.size()), 0.01);
}

TEST(OverscanKernel, RendersTheSameBytesAtEveryWorkerCount) {
  std::vector<std::vector<Pixel>> results;
  State s = overscan_on();
  // With a changing gate the time also takes part in choosing the picture. That choice must be the
  // same on both queues, whatever the number of workers, or the bytes would differ.
  s.overscan.static_gate = false;
  s.overscan.time = 5;
  for (const unsigned workers : {1u, 8u}) {
    const void* queue = queue_with_workers(workers, workers > 1);
    auto source = make_texture(queue, 64, 36, smooth(64, 36));
    auto destination = make_texture(queue, 64, 36);
    OverscanKernel(queue, s, source, destination).process();
    results.push_back(read(destination));
  }
  EXPECT_TRUE(same_bytes(results[0], results[1]));
}

}  // namespace
}  // namespace korvanta::test
