// The separable blur: its tap generators, the launches of one run, and the result of the built
// module against a CPU reference.

#include <cmath>
#include <cstring>
#include <map>
#include <numeric>

#include <gmock/gmock.h>

#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/module/args/channels.h>

#include "fixture.h"

namespace korvanta {
namespace {

using test::Image;
using test::mirror;
using test::recorded;
using test::recorded_object;
using test::recording_module;
using test::texture_object;
using Texture = std::shared_ptr<TextureHolder>;
using testing::ElementsAre;

// What a radius turns into: the number of taps, and the size of the blurred plane relative to the
// image. A scale of 0.25 means one plane pixel for each 4x4 block of the source.
struct Taps {
  std::size_t count;
  float scale;
};

Taps taps(float radius, float accuracy = 0.001f) {
  std::any data = GaussianBlurOptions{make_float4(radius, 0, 0, 0), accuracy};
  // Only the x radius is filled in, which is the one read for channel 0.
  std::vector<float> w;
  const float scale = gaussian_blur_weights(0, w, data);
  return {w.size(), scale};
}

TEST(GaussianWeights, TapCountsAndScales) {
  // Sigma is half the radius. Large radii are halved until the taps stay few, and the plane
  // shrinks along: 17 is kept at full size, 17.5 becomes 8.75 at 0.5, and 40 becomes 10 at 0.25
  // with the same 23 taps as a radius of 10. Zero, negative, infinite and NaN radii give no taps
  // and scale 1, meaning no blur; halving alone would never bring infinity down.
  const struct {
    float radius;
    std::size_t count;
    float scale;
  } cases[] = {
      {10.0f, 23, 1.0f},  {40.0f, 23, 0.25f}, {17.0f, 39, 1.0f}, {17.5f, 23, 0.5f},
      {0.0f, 0, 1.0f},    {0.5f, 7, 1.0f},    {-2.0f, 0, 1.0f},  {INFINITY, 0, 1.0f},
      {NAN, 0, 1.0f},
  };
  for (const auto& c : cases) {
    const Taps t = taps(c.radius);
    EXPECT_EQ(t.count, c.count) << c.radius;
    EXPECT_EQ(t.scale, c.scale) << c.radius;
  }
  // Sigma 1.3 at accuracy 1e-8 reaches 9 taps, the minimum of 11 holds; 20 is halved to 10.
  EXPECT_EQ(taps(2.6f, 1e-8f).count, 11u);
  EXPECT_EQ(taps(20.0f, 1e-8f).count, 33u);
  EXPECT_EQ(taps(20.0f, 1e-8f).scale, 0.5f);
  std::size_t largest = 0;
  // The sweep shows that halving bounds the tap count for any radius up to 300: nothing exceeds
  // the 39 taps of radius 17.
  for (float r = 0.25f; r < 300.0f; r += 0.25f) largest = std::max(largest, taps(r).count);
  EXPECT_EQ(largest, 39u);
}

TEST(GaussianWeights, ShapesOfTheTaps) {
  std::vector<float> w;
  make_gaussian_weights(w, 3, 1.0f);
  // With sigma 1 the neighbours of the peak weigh exp(-1/2) before the division by the sum, which
  // gives about 0.274, 0.452 and 0.274.
  const float e = std::exp(-0.5f), sum = 1 + 2 * e;
  EXPECT_THAT(w, testing::Pointwise(testing::FloatNear(1e-7f), {e / sum, 1 / sum, e / sum}));
  // An even count has the extra tap on the negative side: the peak is at index 2 of 4.
  make_gaussian_weights(w, 4, 1.0f);
  EXPECT_EQ(std::max_element(w.begin(), w.end()) - w.begin(), 2);
  EXPECT_FLOAT_EQ(w[1], w[3]);
  // A sigma of zero has to give a single 1 in the middle, not the result of a division by zero.
  make_gaussian_weights(w, 5, 0.0f);
  EXPECT_THAT(w, ElementsAre(0, 0, 1, 0, 0));

  std::any data = GaussianBlurOptions{make_float4(10, 0, 0, 0), 0.001f};
  gaussian_blur_weights(0, w, data);
  EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 1.0, 1e-6);
  // 23 taps have their centre at index 11, and radius 10 means sigma 5, so the first neighbour is
  // lower by exp(-0.5 / 25).
  EXPECT_FLOAT_EQ(w[12] / w[11], std::exp(-0.5f / 25.0f));
}

TEST(SplineWeights, Taps) {
  std::vector<float> w;
  // A zero radius gives one tap of 1, a blur that changes nothing, where the Gaussian generator
  // returns no taps at all.
  make_spline_weights(0.0f, w);
  EXPECT_THAT(w, ElementsAre(1.0f));
  make_spline_weights(1.0f, w);
  ASSERT_EQ(w.size(), 15u);
  const float sum = 0.125f + 1.3333334f + 0.125f;
  for (std::size_t i = 0; i < 15; ++i) {
    // Only the centre, index 7 of 15, and its two neighbours lie inside the support at radius 1;
    // dividing by the sum gives about 0.842 and 0.079. The outer taps are present but zero.
    const float expected = i == 7 ? 1.3333334f / sum : (i == 6 || i == 8) ? 0.125f / sum : 0.0f;
    EXPECT_FLOAT_EQ(w[i], expected) << i;
  }
  // Radius 20: a = 30, b = 15, 19 taps each side, all inside the support.
  make_spline_weights(20.0f, w);
  EXPECT_EQ(w.size(), 39u);
  EXPECT_GT(w.front(), 0.0f);
  EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 1.0, 1e-6);
}

TEST(GaussianWeights, OtherUserDataIsRefused) {
  std::any data = 3;
  std::vector<float> w;
  // Data of a foreign type throws, while an empty any counts as no blur: scale 1 and no taps.
  EXPECT_THROW(gaussian_blur_weights(0, w, data), std::bad_any_cast);
  std::any none;
  EXPECT_EQ(gaussian_blur_weights(0, w, none), 1.0f);
  EXPECT_TRUE(w.empty());
}

// A recorded int4 parameter.
std::array<int, 4> recorded_int4(const std::vector<unsigned char>& param) {
  std::array<int, 4> value{};
  EXPECT_EQ(param.size(), sizeof value);
  // The size check above does not stop the test, so the copy is limited to the shorter of the two
  // sizes.
  std::memcpy(value.data(), param.data(), std::min(param.size(), sizeof value));
  return value;
}

// These tests look at what one run launches, meaning kernel names, bound objects and raw parameter
// bytes, and not at pixels. Taking the launches also empties the record, so each check sees only
// what ran since the previous one.
class GaussianBlurLaunches : public test::QueueTest {
 protected:

  // Launch names with the textures and buffers they bind: S, D for the two textures, a letter per
  // buffer in order of appearance.
  std::vector<std::string> trace(const Texture& s, const Texture& d,
                                 const std::vector<RecordedLaunch>& launches = test::take_launches()) {
    // Per kernel: how many leading parameters are textures or buffers, and where the channel is.
    static const std::map<std::string, std::pair<std::size_t, int>> layout{
        {"kernel_korvanta_pass", {2, -1}},       {"kernel_channels_split", {5, -1}},
        {"kernel_channels_merge", {6, -1}},      {"kernel_convolve_horizontal", {2, 7}},
        {"kernel_convolve_vertical", {2, 7}}};
    // "-" for a channel without a plane.
    std::map<std::uint64_t, std::string> names{{texture_object(s), "S"}, {texture_object(d), "D"}, {0, "-"}};
    // Letters are handed out afresh in each trace, so the same buffer can have different letters
    // in two traces. A texture used as both source and destination is expected to show up as S.
    char next = 'a';
    std::vector<std::string> out;
    for (const RecordedLaunch& launch : launches) {
      // A kernel name absent from the table makes at() throw, so a newly launched kernel needs a
      // row there.
      const auto [objects, channel] = layout.at(launch.name);
      std::string line = launch.name + "(";
      for (std::size_t i = 0; i < objects; ++i) {
        const std::uint64_t object = recorded_object(launch.params[i]);
        if (!names.contains(object)) names[object] = std::string(1, next++);
        line += (i ? "," : "") + names[object];
      }
      // The channel follows a semicolon: "kernel_convolve_vertical(b,c;2)" reads buffer b and
      // writes c for channel 2. Kernels marked -1 print none.
      if (channel >= 0) line += ";" + std::to_string(recorded<int>(launch.params[static_cast<std::size_t>(channel)]));
      out.push_back(line + ")");
    }
    return out;
  }

  Texture texture(std::size_t w, std::size_t h) { return TextureHolder::Make(queue, test::desc_of(w, h)); }

};

TEST_F(GaussianBlurLaunches, TheSplitConvolvesTheRowsAndTheMergeTheColumns) {
  const Texture s = texture(32, 16), d = texture(32, 16), wide = texture(40, 16);
  // Radius 2 blurs R at full size with 7 taps, radius 40 blurs B at a quarter with 23: its plane
  // takes a column pass of its own, since the merge samples it between its pixels.
  GaussianBlur blur(queue, make_float4(2, 0, 40, 0), ChannelsTransform{}, 5, 0.001f, false, recording_module);
  using Counts = std::array<int, 4>;
  const struct {
    const char* what;
    Texture from, to;
    std::vector<std::string> trace;
    // Taps per channel of the column pass that the merge still does itself. Zero stands for a
    // channel without a plane, or for one whose columns were already convolved by a separate
    // launch.
    Counts merged_columns;
  } cases[] = {
      {"out of place: the merge reads the source",
       s,
       d,
       {"kernel_channels_split(S,a,-,b,-)", "kernel_convolve_vertical(b,c;2)", "kernel_channels_merge(S,D,a,-,c,-)"},
       {7, 0, 0, 0}},
      {"in place",
       s,
       s,
       {"kernel_channels_split(S,a,-,b,-)", "kernel_convolve_vertical(b,c;2)", "kernel_channels_merge(S,S,a,-,c,-)"},
       {7, 0, 0, 0}},
      // Planes of another size than the destination take their own column pass; G and A come
      // from the source, copied first since the merge cannot read it at its own pixels.
      {"into another size",
       wide,
       d,
       {"kernel_channels_split(S,a,-,b,-)", "kernel_convolve_vertical(a,c;0)", "kernel_convolve_vertical(b,d;2)",
        "kernel_korvanta_pass(S,D)", "kernel_channels_merge(D,D,c,-,d,-)"},
       {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One blur object serves all cases, so it has to cope with a change of source size and
    // destination between runs.
    blur.process(c.from, c.to);
    // The launches are taken once and passed to trace, because the parameters are needed again
    // below and a second take would find none.
    const auto launches = test::take_launches();
    EXPECT_THAT(trace(c.from, c.to, launches), testing::ElementsAreArray(c.trace));
    // This check has to stop the test, since front() and back() need a launch to exist.
    ASSERT_EQ(launches.size(), c.trace.size());
    // The split gets the taps of both blurred channels, 7 for R and 23 for B, whatever the
    // destination is.
    EXPECT_EQ(recorded_int4(launches.front().params[module::channels_split::counts]), (Counts{7, 0, 23, 0}));
    EXPECT_EQ(recorded_int4(launches.back().params[module::channels_merge::counts]), c.merged_columns);
    // The column pass of B is searched for by name and channel because its position differs:
    // second in the first two cases, third when R needs a pass of its own.
    const auto blue = std::find_if(launches.begin(), launches.end(), [](const RecordedLaunch& l) {
      return l.name == "kernel_convolve_vertical" && recorded<int>(l.params[7]) == 2;
    });
    ASSERT_NE(blue, launches.end());
    const auto& vertical = blue->params;
    // The plane of B is a quarter of the source on each side, 8x4 for the 32x16 source and 10x4
    // for the 40x16 one, regardless of the destination. Parameter 5 is the tap count, and
    // parameter 6 returns the 5 given to the constructor.
    EXPECT_EQ(recorded<int>(vertical[2]), static_cast<int>(c.from->get_width() / 4));
    EXPECT_EQ(recorded<int>(vertical[3]), 4);
    EXPECT_EQ(recorded<int>(vertical[5]), 23);
    EXPECT_EQ(recorded<int>(vertical[6]), 5);
  }
}

TEST_F(GaussianBlurLaunches, RunsKeepTheirBuffersWhileTheLayoutHolds) {
  const Texture s = texture(32, 16), d = texture(32, 16), wide = texture(64, 16);
  GaussianBlur blur(queue, make_float4(2, 0, 0, 0), ChannelsTransform{}, 0, 0.001f, false, recording_module);
  // The plane the split writes, and its width.
  auto planes = [&](const Texture& from) {
    // Each run yields the first plane's object together with the width recorded for channel 0, so
    // equal pairs mean that the buffer was reused.
    blur.process(from, d);
    std::vector<std::pair<std::uint64_t, int>> out;
    for (const RecordedLaunch& l : test::take_launches())
      if (l.name == "kernel_channels_split")
        out.emplace_back(recorded_object(l.params[module::channels_split::plane0]),
                         recorded_int4(l.params[module::channels_split::widths])[0]);
    return out;
  };
  const auto first = planes(s);
  ASSERT_EQ(first.size(), 1u);
  // Same source size and same radius: the second run must bind the very same plane.
  EXPECT_EQ(planes(s), first);
  for (const auto& [plane, width] : planes(wide)) EXPECT_EQ(width, 64);  // another size: buffers remade
  blur.set_radius(make_float4(40, 0, 0, 0));
  // Radius 40 works at a quarter, so the 64 columns shrink to 16.
  for (const auto& [plane, width] : planes(wide)) EXPECT_EQ(width, 16);  // another scale: remade
}

TEST_F(GaussianBlurLaunches, RadiiOfZeroCopyTheSource) {
  const Texture s = texture(8, 8), d = texture(8, 8);
  // This constructor keeps the two textures, which lets process() run without arguments.
  GaussianBlur blur(queue, s, d, 0.0f, ChannelsTransform{}, 0, 0.001f, false, recording_module);
  blur.process();
  EXPECT_THAT(trace(s, d), ElementsAre("kernel_korvanta_pass(S,D)"));
  // Without any blur a copy of a texture onto itself would do nothing, so no launch is expected. A
  // null source below also ends the run before anything is launched.
  blur.process(s, s);
  EXPECT_TRUE(test::take_launches().empty());
  blur.process(nullptr, d);
  EXPECT_TRUE(test::take_launches().empty());
}

TEST_F(GaussianBlurLaunches, RadiusAndTransformChanges) {
  GaussianBlur blur(queue);
  const auto& data = std::any_cast<const GaussianBlurOptions&>(blur.get_options().user_data);
  EXPECT_EQ(data.radius.w, 0.0f);
  EXPECT_EQ(data.accuracy, 0.001f);

  // An empty any is accepted. The next set_radius then has to build new options, with the accuracy
  // back at its default of 0.001.
  blur.set_user_data(std::any{});
  blur.set_radius(make_float4(1, 2, 3, 4));
  // The options are fetched again because the earlier reference pointed into user data that has
  // since been replaced.
  const auto& set = std::any_cast<const GaussianBlurOptions&>(blur.get_options().user_data);
  EXPECT_EQ(set.radius.w, 4.0f);
  EXPECT_EQ(set.accuracy, 0.001f);

  // A float radius never blurs alpha.
  GaussianBlur rgb(queue, nullptr, nullptr, 5.0f, ChannelsTransform{}, 0, 1e-8f, false, "");
  const auto& o = std::any_cast<const GaussianBlurOptions&>(rgb.get_options().user_data);
  EXPECT_EQ(o.radius.z, 5.0f);
  EXPECT_EQ(o.radius.w, 0.0f);
  EXPECT_EQ(o.accuracy, 1e-8f);

  EXPECT_THROW(blur.set_user_data(std::string("other")), std::bad_any_cast);
  // The string is still held after the throw above, so changing the radius finds no blur options
  // and throws as well.
  EXPECT_THROW(blur.set_radius(make_float4(1, 1, 1, 1)), std::bad_any_cast);

  ChannelsTransform t;
  t.direction = 0;
  blur.set_transform(t);
  // None of the setters may launch anything; work starts only with process.
  EXPECT_TRUE(test::take_launches().empty());
}

// ---- the built module against a CPU reference ----


using Plane = std::vector<double>;

Plane convolve(const Plane& in, int w, int h, const std::vector<float>& taps, bool rows) {
  // One pass of a separable convolution, along rows or columns, summed in double so that the
  // reference adds little error of its own. An empty tap list would give zeros rather than a copy,
  // so callers must leave out channels with radius 0.
  Plane out(in.size());
  // Tap k reads the pixel at offset k - half: five taps cover -2 to 2, and four cover -2 to 1, in
  // line with the peak at index 2 of 4. Positions outside the plane are mirrored back.
  const int half = static_cast<int>(taps.size()) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int k = 0; k < static_cast<int>(taps.size()); ++k) {
        const int xi = rows ? mirror(x + k - half, w) : x, yi = rows ? y : mirror(y + k - half, h);
        sum += taps[static_cast<std::size_t>(k)] * in[static_cast<std::size_t>(yi * w + xi)];
      }
      out[static_cast<std::size_t>(y * w + x)] = sum;
    }
  return out;
}

// The reference blur of channel c: reduce by box means, convolve rows and columns, enlarge
// bilinearly with repeated edges; with a highlight weight a, the reduced values are weighted by
// expm1(a v) / a and the enlarged ones brought back by log1p(a v) / a.
Plane reference(const Image& in, int c, float radius, float accuracy, double weight = 0.0) {
  std::any data = GaussianBlurOptions{make_float4(radius, 0, 0, 0), accuracy};
  std::vector<float> taps;
  const float scale = gaussian_blur_weights(0, taps, data);
  const int W = static_cast<int>(in.width), H = static_cast<int>(in.height);
  // The scale is 1, 0.5, 0.25 and so on, so its inverse is a whole number. The image sides should
  // be multiples of it, as in the tests that use this function: 48x28 at a quarter gives 12x7.
  // Columns or rows left over would not enter any mean.
  const int step = static_cast<int>(1 / scale), w = W / step, h = H / step;
  Plane p(static_cast<std::size_t>(w * h), 0.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      for (int j = 0; j < step; ++j)
        for (int i = 0; i < step; ++i) p[y * w + x] += in.at(x * step + i, y * step + j, c);
      p[y * w + x] /= step * step;
    }
  // The weighting is applied after the reduction and before both passes. Since it is not linear,
  // another order would give other values.
  if (weight != 0.0)
    for (double& v : p) v = std::expm1(weight * v) / weight;
  p = convolve(convolve(p, w, h, taps, true), w, h, taps, false);
  Plane out(static_cast<std::size_t>(W * H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Pixel centres are mapped onto the smaller plane. From 40 to 20 columns, x = 0 gives -0.25,
      // clamped to 0, and x = 1 gives 0.25, a mix of 3/4 of plane pixel 0 and 1/4 of pixel 1. At
      // full size fx equals x, so the plane is returned unchanged.
      const double fx = std::clamp((x + 0.5) * w / W - 0.5, 0.0, w - 1.0);
      const double fy = std::clamp((y + 0.5) * h / H - 0.5, 0.0, h - 1.0);
      const int i = static_cast<int>(fx), j = static_cast<int>(fy);
      // On the last row or column the second neighbour would lie outside the plane, so the edge
      // pixel is used twice.
      const int i1 = std::min(i + 1, w - 1), j1 = std::min(j + 1, h - 1);
      const double a = fx - i, b = fy - j;
      const double top = p[j * w + i] + a * (p[j * w + i1] - p[j * w + i]);
      const double bottom = p[j1 * w + i] + a * (p[j1 * w + i1] - p[j1 * w + i]);
      const double v = top + b * (bottom - top);
      out[y * W + x] = weight != 0.0 ? std::log1p(weight * v) / weight : v;
    }
  return out;
}

Image noise(std::size_t w, std::size_t h) {
  Image image{w, h, std::vector<float>(w * h * 4)};
  // The fixed start value makes every run use the same image.
  std::uint32_t state = 12345;
  for (float& v : image.values) {
    state = state * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 and
    // stretching gives values from -0.25 up to just under 1.75, so negative input and values above
    // 1 are both covered.
    v = static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 0.25f;
  }
  return image;
}

using GaussianBlurModule = test::ShuffledQueueTest;

TEST_F(GaussianBlurModule, MatchesTheReferenceAndCopiesUntouchedChannels) {
  const Image in = noise(40, 24);
  const Texture source = test::upload(queue, in);
  // The destination holds other values first: whatever the blur does not write must not survive.
  const Texture destination = test::upload(queue, Image{40, 24, std::vector<float>(40 * 24 * 4, 9.0f)});
  // The four radii take different paths: 3 and 1 blur at full size, 0 must copy, and 20 works at
  // half size. Given as a float4, the radius reaches alpha too.
  const float4 radius = make_float4(3.0f, 0.0f, 20.0f, 1.0f);
  GaussianBlur(queue, source, destination, radius, ChannelsTransform{}, 0, 1e-8f, false, "").process();
  const Image out = test::read(destination);
  const float radii[] = {3.0f, 0.0f, 20.0f, 1.0f};
  for (int c = 0; c < 4; ++c) {
    if (radii[c] == 0.0f) {
      // Channel 1 is the one with radius 0, and its values must come through bit for bit, hence no
      // tolerance.
      for (std::size_t i = 0; i < 40 * 24; ++i) ASSERT_EQ(out.values[4 * i + 1], in.values[4 * i + 1]);
      continue;
    }
    const Plane expected = reference(in, c, radii[c], 1e-8f);
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_NEAR(out.values[4 * i + static_cast<std::size_t>(c)], expected[i], 2e-6) << "channel " << c << " pixel " << i;
  }
}

// The highlight weighting at the halation's factors, at full size and reduced, in place and not.
TEST_F(GaussianBlurModule, TheWeightedBlurMatchesTheReference) {
  const Image in = noise(48, 28);
  ChannelsTransform t;
  t.direction = 0;
  // Each factor is the highlight weight a of its channel; the reference below receives the same
  // number.
  t.factors_a = {9.5f, 6.5f, 4.0f, 0.0f};
  t.int_params = {1, 1, 1, 0};
  // The radii give steps of 1, 2 and 4, and 48x28 divides evenly by all of them. Alpha has radius
  // 0 and must be copied exactly.
  const float radii[] = {2.6f, 20.0f, 40.0f, 0.0f};
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "out of place");
    // The source is uploaded again for each pass of the loop, because the in-place run overwrites
    // it.
    const Texture source = test::upload(queue, in);
    const Texture destination = in_place ? source : TextureHolder::Make(queue, test::desc_of(48, 28));
    GaussianBlur(queue, source, destination, make_float4(radii[0], radii[1], radii[2], radii[3]), t, 0, 1e-8f, false,
                 "")
        .process();
    const Image out = test::read(destination);
    for (int c = 0; c < 3; ++c) {
      const Plane expected = reference(in, c, radii[c], 1e-8f, t.factors_a[static_cast<std::size_t>(c)]);
      // The tolerance grows with the expected value, so errors on bright pixels are judged
      // relative to their size.
      for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(out.values[4 * i + static_cast<std::size_t>(c)], expected[i], 4e-6 * (1.0 + std::abs(expected[i])))
            << "channel " << c << " pixel " << i;
    }
    for (std::size_t i = 0; i < 48 * 28; ++i) ASSERT_EQ(out.values[4 * i + 3], in.values[4 * i + 3]);
  }
}

TEST_F(GaussianBlurModule, InPlaceEqualsOutOfPlace) {
  const Image in = noise(19, 13);
  // Two uploads are needed since the second run overwrites its source. The result must be
  // identical, not merely close, whichever texture the merge reads from.
  const Texture a = test::upload(queue, in), b = test::upload(queue, in);
  const Texture out = TextureHolder::Make(queue, test::desc_of(19, 13));
  GaussianBlur blur(queue, make_float4(2.5f, 1.0f, 0.0f, 4.0f), ChannelsTransform{}, 0, 0.001f, false, "");
  blur.process(a, out);
  blur.process(b, b);
  EXPECT_EQ(test::read(out).values, test::read(b).values);
}

TEST_F(GaussianBlurModule, TheTransformWeightsHighlightsAndKeepsFlatAreas) {
  Image spike{15, 15, std::vector<float>(15 * 15 * 4, 0.1f)};
  // Channels 0 and 1 get the same spike, so any difference between them in the output comes from
  // the transform alone.
  spike.at(7, 7, 0) = spike.at(7, 7, 1) = 2.0f;
  const Texture source = test::upload(queue, spike);
  ChannelsTransform t;
  t.direction = 0;
  // Channel 2 has a factor but its integer parameter is 0, which must leave it untransformed.
  t.factors_a = {6.0f, 0.0f, 6.0f, 0.0f};
  t.int_params = {1, 0, 0, 0};
  const Texture weighted = TextureHolder::Make(queue, test::desc_of(15, 15));
  GaussianBlur(queue, source, weighted, 3.0f, t, 0, 0.001f, false, "").process();
  // At two pixels from the spike the taps multiply to about 0.029. The plain blur gives roughly
  // 0.1 + 1.9 * 0.029 = 0.16, while the weighted one gives log1p(0.029 * expm1(12)) / 6, about
  // 1.4.
  const Image out = test::read(weighted);
  // Channel 0 is transformed, channel 1 blurred plainly, channel 2 (integer 0) also plainly.
  EXPECT_GT(out.at(9, 7, 0), out.at(9, 7, 1) + 0.1f);
  EXPECT_FLOAT_EQ(out.at(9, 7, 2), 0.1f);
  // Far from the spike the area is flat, where the weighting and its inverse cancel out and 0.1
  // must return. Alpha, checked next, is not blurred with a float radius and stays exact.
  EXPECT_NEAR(out.at(0, 0, 0), 0.1f, 1e-5f);
  EXPECT_EQ(out.at(3, 3, 3), 0.1f);
}

}  // namespace
}  // namespace korvanta
