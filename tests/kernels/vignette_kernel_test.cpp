// The vignette: what its host side encodes from the state (the frame's orientation, the preview),
// and what the module's kernel does to the light of a small frame.

#include <algorithm>
#include <array>
#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/kernels/vignette_kernel.h>
#include <korvanta/module/args/vignette.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

namespace arg = module::vignette;

// What the host side should pass for a state. The settings are on scales of their own: a position
// of -1 to 1 becomes 0 to 1, percentages are divided by 100, and the exposure passes as it is.
struct Encoded {
  float centre_x, centre_y, inner, outer, exposure, ratio, opacity;
};

TEST(VignetteKernel, EncodesTheArgumentTable) {
  const void* queue = make_queue();
  // The edges lie on either side of the size. The default size of 50 gives 0.5, and the default
  // feather moves the edges 1 away, to -0.5 and 1.5. Without feather a small gap is kept, so the
  // ramp never divides by zero.
  const struct {
    const char* what;
    std::size_t width, height;
    void (*change)(states::Vignette&);
    Encoded expected;
  } cases[] = {
      {"defaults, landscape", 48, 27, [](states::Vignette&) {}, {0.5f, 0.5f, -0.5f, 1.5f, -0.25f, 0.0f, 1.0f}},
      // 27 x 48 has the proportions of 1080 x 1920: the size 50 passes as 50 * 1080 / 1920 / 100.
      {"portrait shrinks the size", 27, 48, [](states::Vignette&) {},
       {0.5f, 0.5f, 0.28125f - 1.0f, 0.28125f + 1.0f, -0.25f, 0.0f, 1.0f}},
      {"mask view: hard edge, -3 stops, whole", 48, 27, [](states::Vignette& v) { v.mask_view.mode = true; },
       {0.5f, 0.5f, 0.5f - 0.0001f, 0.5f + 0.001f, -3.0f, 0.0f, 1.0f}},
      {"dragging the centre previews too", 48, 27,
       [](states::Vignette& v) {
         // The opacity of 30 must not show: while the centre is dragged, the preview passes full
         // opacity and -3 stops whatever the state says.
         v.position.in_progress = true;
         v.opacity.value = 30;
       },
       {0.5f, 0.5f, 0.5f - 0.0001f, 0.5f + 0.001f, -3.0f, 0.0f, 1.0f}},
      {"feather 0 without preview", 48, 27, [](states::Vignette& v) { v.gradient_feather.value = 0; },
       {0.5f, 0.5f, 0.5f - 0.0001f, 0.5f + 0.001f, -0.25f, 0.0f, 1.0f}},
      {"centre at the frame's origin", 48, 27, [](states::Vignette& v) { v.position.coord = {-1, -1}; },
       {0.0f, 0.0f, -0.5f, 1.5f, -0.25f, 0.0f, 1.0f}},
      {"centre at the far corner, ratio and opacity", 48, 27,
       [](states::Vignette& v) {
         v.position.coord = {1, 1};
         v.ratio.value = -50;
         v.opacity.value = 40;
         v.exposure.value = 1.5f;
       },
       {1.0f, 1.0f, -0.5f, 1.5f, 1.5f, -0.5f, 0.4f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    State s;
    c.change(s.vignette_options);
    // The texture serves as source and destination, since this test only records the arguments and
    // starts no launch. Its size matters, because it decides the orientation.
    auto source = make_texture(queue, c.width, c.height);
    VignetteKernel kernel(queue, s, source, source);
    RecordingEncoder encoder;
    kernel.setup(encoder);
    const auto centre = encoder.get<std::array<float, 2>>(arg::centre);
    EXPECT_FLOAT_EQ(centre[0], c.expected.centre_x);
    EXPECT_FLOAT_EQ(centre[1], c.expected.centre_y);
    EXPECT_FLOAT_EQ(encoder.get<float>(arg::inner_edge), c.expected.inner);
    EXPECT_FLOAT_EQ(encoder.get<float>(arg::outer_edge), c.expected.outer);
    EXPECT_FLOAT_EQ(encoder.get<float>(arg::exposure), c.expected.exposure);
    EXPECT_FLOAT_EQ(encoder.get<float>(arg::ratio), c.expected.ratio);
    EXPECT_FLOAT_EQ(encoder.get<float>(arg::opacity), c.expected.opacity);
    // The reserved arguments must still be set, and to 0. They are part of the count checked
    // below.
    for (const arg::Arg reserved : {arg::reserved_a, arg::reserved_b, arg::reserved_c, arg::reserved_d})
      EXPECT_EQ(encoder.get<std::int32_t>(reserved), 0);
    EXPECT_EQ(encoder.get<std::int32_t>(arg::width), static_cast<std::int32_t>(c.width));
    // The horizontal scale of the ellipse, 2^-ratio: 1 for a circle, sqrt(2) at a ratio of -0.5.
    EXPECT_FLOAT_EQ(encoder.get<float>(arg::aspect), std::exp2(-c.expected.ratio));
    EXPECT_EQ(encoder.count(), static_cast<std::size_t>(arg::count) - 2);  // the two textures are Kernel's
  }
}

// The power works on the magnitude and keeps the sign, because frame() contains negative values
// and a fractional power of those would be NaN. enc() undoes dec() up to rounding.
float dec(float v) { return v >= 0 ? std::pow(v, 2.2f) : -std::pow(-v, 2.2f); }
float enc(float v) { return v >= 0 ? std::pow(v, 1 / 2.2f) : -std::pow(-v, 1 / 2.2f); }

// The Part's sequence in plain arithmetic: distance in half heights, the ratio's stretch, a smooth
// ramp between the edges, the light scaled in linear light and mixed by opacity.
Pixel reference(const Pixel& p, int x, int y, int w, int h, float cx, float cy, float inner, float outer,
                float exposure, float ratio, float opacity) {
  // Measured from the pixel's centre, hence the half. In a frame of 24 x 16 centred at 0.5, the
  // pixel (0, 0) has dx = -11.5 * 0.125 = -1.4375 and dy = -0.9375, a distance of about 1.72. A
  // positive ratio shrinks dx and so widens the ellipse.
  const float dx = ((x + 0.5f) - cx * w) * (2.0f / h) * std::exp2(-ratio);
  const float dy = ((y + 0.5f) - cy * h) * (2.0f / h);
  // With the default edges of -0.5 and 1.5 the inner edge lies below any distance, so even the
  // middle darkens a little. That corner pixel is past the outer edge: t is 1 and the gain is
  // 2^-0.25, about 0.84.
  const float t = std::clamp((std::hypot(dx, dy) - inner) / (outer - inner), 0.0f, 1.0f);
  const float weight = t * t * (3 - 2 * t);
  const float gain = std::exp2(exposure * weight);
  // The opacity mixes the two lights before they are encoded. Mixing encoded values would give
  // another result at partial opacity.
  auto channel = [&](float v) { return enc(dec(v) + (dec(v) * gain - dec(v)) * opacity); };
  return {channel(p.r), channel(p.g), channel(p.b), p.a};
}

std::vector<Pixel> frame(std::size_t w, std::size_t h) {
  std::vector<Pixel> pixels;
  // Red rises along x and green falls along y, so a pixel taken from the wrong place shows. Each
  // third column has a negative blue, which has to pass through the signed power.
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      pixels.push_back({0.1f + 0.02f * x, 0.8f - 0.03f * y, x % 3 == 0 ? -0.05f : 0.5f, 0.75f});
  return pixels;
}

// Looks of the vignette: its state's changes from the defaults.
const struct {
  const char* what;
  void (*change)(states::Vignette&);
} looks[] = {
    {"defaults", [](states::Vignette&) {}},
    {"off centre, wide, half opacity, brighter",
     [](states::Vignette& v) {
       // By the mapping of the argument table this puts the centre at (0.7, 0.35), so the frame's
       // four sides lie at different distances.
       v.position.coord = {0.4f, -0.3f};
       v.ratio.value = 60;
       v.opacity.value = 50;
       v.exposure.value = 1.0f;
       v.gradient.value = 30;
       v.gradient_feather.value = 20;
     }},
    {"mask view: a hard edge", [](states::Vignette& v) { v.mask_view.mode = true; }},
    {"inner edge inside the frame",
     [](states::Vignette& v) {
       v.gradient.value = 80;
       v.gradient_feather.value = 10;
     }},
};

TEST(VignetteKernel, ScalesTheLightTowardsTheEdgesAsTheReferenceDoes) {
  constexpr std::size_t W = 24, H = 16;
  const std::vector<Pixel> in = frame(W, H);
  const auto& cases = looks;
  for (const bool shuffled : {false, true}) {
    const void* queue = make_queue(8, shuffled);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (shuffled ? ", in place, shuffled blocks" : ""));
      State s;
      c.change(s.vignette_options);
      auto source = make_texture(queue, W, H, in);
      // The shuffled round also writes over its own source. The expected values come from the
      // vector in, which still has the original pixels after that.
      auto destination = shuffled ? source : make_texture(queue, W, H);
      VignetteKernel kernel(queue, s, source, destination);
      // The reference takes the edges, exposure, ratio and opacity that the kernel itself encodes.
      // A wrong encoding would thus go unnoticed here; the argument table test covers that, and
      // this one the arithmetic on the pixels.
      RecordingEncoder encoder;
      kernel.setup(encoder);
      const auto centre = encoder.get<std::array<float, 2>>(arg::centre);
      kernel.process();
      const std::vector<Pixel> out = read(destination);
      for (int y = 0; y < static_cast<int>(H); ++y)
        for (int x = 0; x < static_cast<int>(W); ++x) {
          const Pixel& p = in[y * W + x];
          const Pixel e = reference(p, x, y, W, H, centre[0], centre[1], encoder.get<float>(arg::inner_edge),
                                    encoder.get<float>(arg::outer_edge), encoder.get<float>(arg::exposure),
                                    encoder.get<float>(arg::ratio), encoder.get<float>(arg::opacity));
          const Pixel& o = out[y * W + x];
          ASSERT_NEAR(o.r, e.r, 2e-5f) << x << "," << y;
          ASSERT_NEAR(o.g, e.g, 2e-5f) << x << "," << y;
          ASSERT_NEAR(o.b, e.b, 2e-5f) << x << "," << y;
          // Alpha must be untouched, so it has no tolerance, unlike the colours, which go through
          // two powers.
          ASSERT_EQ(o.a, p.a);
        }
    }
  }
}

TEST(VignetteKernel, NoExposureOrNoOpacityIsAnExactIdentity) {
  const void* queue = make_queue();
  constexpr std::size_t W = 12, H = 8;
  const std::vector<Pixel> in = frame(W, H);
  // The gain is 2^0 = 1 in one case, and nothing is mixed in in the other. Still, decoding and
  // encoding could change the last bit, so the exact comparison requires that the pixels do not
  // take that way.
  for (const bool no_exposure : {true, false}) {
    SCOPED_TRACE(no_exposure ? "exposure 0" : "opacity 0");
    State s;
    (no_exposure ? s.vignette_options.exposure.value : s.vignette_options.opacity.value) = 0;
    auto source = make_texture(queue, W, H, in);
    auto destination = make_texture(queue, W, H);
    VignetteKernel(queue, s, source, destination).process();
    const std::vector<Pixel> out = read(destination);
    for (std::size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(out[i].r, in[i].r) << i;
      ASSERT_EQ(out[i].g, in[i].g) << i;
      ASSERT_EQ(out[i].b, in[i].b) << i;
    }
  }
}

// Inside the inner edge the light is kept exactly, at full and at partial opacity; beyond it, it
// falls off.
TEST(VignetteKernel, InsideTheInnerEdgeThePixelsKeepTheirValues) {
  const void* queue = make_queue();
  constexpr int W = 48, H = 27;
  const std::vector<Pixel> in = frame(W, H);
  for (const float opacity : {100.0f, 40.0f}) {
    SCOPED_TRACE(opacity);
    State s;
    // In a landscape frame these settings put the edges at about 0.7 and 0.9 half heights. The
    // corners are at about 2, so there are pixels on both sides.
    s.vignette_options.gradient.value = 80;
    s.vignette_options.gradient_feather.value = 10;
    s.vignette_options.opacity.value = opacity;
    auto source = make_texture(queue, W, H, in);
    auto destination = make_texture(queue, W, H);
    VignetteKernel kernel(queue, s, source, destination);
    RecordingEncoder encoder;
    kernel.setup(encoder);
    const float inner = encoder.get<float>(arg::inner_edge);
    ASSERT_GT(inner, 0.3f);
    kernel.process();
    const std::vector<Pixel> out = read(destination);
    int kept = 0, darker = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The state keeps the default centre and a ratio of 0, so the distance needs neither an
        // offset centre nor a stretch.
        const float dx = ((x + 0.5f) - 0.5f * W) * (2.0f / H), dy = ((y + 0.5f) - 0.5f * H) * (2.0f / H);
        const float d = std::hypot(dx, dy);
        const Pixel& p = in[y * W + x];
        const Pixel& o = out[y * W + x];
        // The margin leaves out pixels so close to the edge that rounding in this distance and in
        // the kernel's could place them on different sides.
        if (d < inner - 1e-4f) {
          ++kept;
          ASSERT_EQ(std::memcmp(&o, &p, sizeof o), 0) << x << "," << y;
        } else if (d > encoder.get<float>(arg::outer_edge) && p.g > 0.0f) {
          ++darker;
          EXPECT_LT(o.g, p.g) << x << "," << y;
        }
      }
    // Without these counts the test would pass even if one of the two regions held no pixels.
    EXPECT_GT(kept, 0);
    EXPECT_GT(darker, 0);
  }
}

// The launch order runs eight pixels at a time through the row form; the shuffled block order runs
// the per-pixel body. Widths that leave every count of pixels for a row's last vector.
TEST(VignetteKernel, TheRowFormGivesEveryPixelWhatTheBodyGives) {
  const auto& cases = looks;
  // 45 and 389 leave five pixels over after whole groups of eight, while 64 leaves none.
  for (const std::size_t width : {std::size_t{45}, std::size_t{389}, std::size_t{64}}) {
    const std::size_t height = 23;
    const std::vector<Pixel> in = frame(width, height);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", width " << width);
      State s;
      c.change(s.vignette_options);
      std::vector<Pixel> outs[2];
      for (const bool shuffled : {false, true}) {
        const void* queue = make_queue(8, shuffled);
        auto frame_texture = make_texture(queue, width, height, in);
        // The same texture is read and written, so it is made anew from in for each order;
        // otherwise the second run would start from the first one's result.
        VignetteKernel(queue, s, frame_texture, frame_texture).process();
        outs[shuffled] = read(frame_texture);
      }
      ASSERT_EQ(outs[0].size(), outs[1].size());
      EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), outs[0].size() * sizeof(Pixel)), 0);
    }
  }
  make_queue();  // back to the launch order for the other tests
}

}  // namespace
}  // namespace korvanta::test
