// The halation, bloom, blend and mixer kernels against small CPU references of their arithmetic.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <korvanta/module/halation_layout.h>

#include "fixture.h"

namespace korvanta::module::testing {
namespace {

// Negative values keep their sign, as std::pow would return NaN for them. As a scale for the
// numbers below, 0.5 decodes to about 0.218.
float dec(float v) { return v >= 0 ? std::pow(v, 2.2f) : -std::pow(-v, 2.2f); }
float enc(float v) { return v >= 0 ? std::pow(v, 1 / 2.2f) : -std::pow(-v, 1 / 2.2f); }
// A smoothstep from a to b. When b is not above a it becomes a hard step at b, which also avoids a
// division by zero. For example ramp(0.2, 0.6, 0.3) has t = 0.25 and returns 0.0625 * 2.5, about
// 0.156.
float ramp(float a, float b, float v) {
  if (!(b > a)) return v >= b ? 1.0f : 0.0f;
  const float t = std::clamp((v - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
// The highlight matte of linear light for the onset E(high).
float matte(float light, float high) {
  const float onset = dec(high);
  // The upper edge is at least 1 and stays above the onset for bright settings, so the ramp keeps
  // a positive width. For high = 0.81 the onset is about 0.629 and the edge 1; an onset of 1.5
  // would get the edge 1.501.
  return ramp(onset, std::max(1.0f, onset + 1e-3f), light);
}
float brightest(float4 c) { return std::max({c.x, c.y, c.z}); }

// Pixels are stored row by row, so pixel (x, y) is at index y * w + x. The tests that pick single
// pixels rely on this order.
std::vector<float4> image(int w, int h, const std::function<float4(int, int)>& f) {
  std::vector<float4> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(f(x, y));
  return out;
}
std::vector<float4> flat(int w, int h, float4 c) {
  return image(w, h, [&](int, int) { return c; });
}

// A failed ASSERT leaves this helper, not the test that called it, so the caller's remaining steps
// still run. Unlike the colours, alpha gets the same tolerance here, since the blends mix it too.
void expect_near(const std::vector<float4>& actual, const std::vector<float4>& expected, float tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    ASSERT_NEAR(actual[i].x, expected[i].x, tolerance) << "pixel " << i;
    ASSERT_NEAR(actual[i].y, expected[i].y, tolerance) << "pixel " << i;
    ASSERT_NEAR(actual[i].z, expected[i].z, tolerance) << "pixel " << i;
    ASSERT_NEAR(actual[i].w, expected[i].w, tolerance) << "pixel " << i;
  }
}

void expect_equal(const std::vector<float4>& actual, const std::vector<float4>& expected) {
  // A tolerance of 0 accepts equal values, including 0 against -0, and fails on NaN.
  expect_near(actual, expected, 0.0f);
}

struct BlendArgs {
  bool has_mask = true;
  float opacity = 0.5f;
  // In the cases below 0 mixes in linear light and 1 mixes the stored values.
  int first = 0;
  // In the cases below the mask weighs the opacity when this is 1 and has_mask is true; otherwise
  // the opacity counts alone.
  int second = 1;
};

class Effects : public ModuleTest {
 protected:
  // The arguments come by value so that their addresses stay valid during the launch. The launch
  // covers the destination's size; the mask may be smaller, as the 1 x 1 masks below show.
  CUresult run_blend(Texture& src, Texture& dst, Texture& overlay, Texture& mask, BlendArgs a) {
    return launch("kernel_blend",
                  {src.record(), dst.record(), overlay.record(), &a.has_mask, &a.opacity, &a.first, &a.second,
                   mask.record()},
                  dst.width(), dst.height());
  }
};

TEST_F(Effects, BlendMixesInLinearLightOrInStoredValues) {
  const int w = 6, h = 4;
  const auto a = image(w, h, [](int x, int y) { return make_float4(0.1f * x, 0.2f + 0.1f * y, 0.5f, 1.0f); });
  const auto b = image(w, h, [](int x, int) { return make_float4(0.9f, 0.05f * x, 0.25f, 0.5f); });
  Texture src(w, h, Format::Float), overlay(w, h, Format::Float), dst(w, h, Format::Float), mask(1, 1, Format::Float);
  src.upload(a);
  overlay.upload(b);
  // Only x is 0.5, so the masked weight is 0.8 * 0.5 = 0.4. A kernel that read another channel of
  // the mask would blend with 0.8 and fail.
  mask.upload({make_float4(0.5f, 1, 1, 1)});
  struct Case {
    const char* what;
    BlendArgs args;
    float weight;
    bool linear;
  } cases[] = {
      {"linear light, masked", {true, 0.8f, 0, 1}, 0.4f, true},
      {"stored values, masked", {true, 0.8f, 1, 1}, 0.4f, false},
      {"mask ignored", {true, 0.8f, 0, 0}, 0.8f, true},
      {"no mask bound", {false, 0.8f, 0, 1}, 0.8f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run_blend(src, dst, overlay, mask, c.args), CUDA_SUCCESS);
    std::vector<float4> expected;
    for (size_t i = 0; i < a.size(); ++i) {
      auto mix = [&](float p, float q) {
        return c.linear ? enc(dec(p) + (dec(q) - dec(p)) * c.weight) : p + (q - p) * c.weight;
      };
      // Alpha is mixed without the power curve in both modes: from 1 to 0.5 at weight 0.4 it
      // becomes 0.8.
      expected.push_back(make_float4(mix(a[i].x, b[i].x), mix(a[i].y, b[i].y), mix(a[i].z, b[i].z),
                                     a[i].w + (b[i].w - a[i].w) * c.weight));
    }
    expect_near(dst.download(), expected, 1e-5f);
  }
}

TEST_F(Effects, BlendAtOpacityZeroIsExactAndRunsInPlace) {
  const int w = 5, h = 3;
  const auto a = test_image(w, h);
  Texture img(w, h, Format::Float), overlay(w, h, Format::Float), mask(1, 1, Format::Float);
  img.upload(a);
  overlay.upload(flat(w, h, make_float4(1, 0, 0, 1)));
  mask.upload({make_float4(1, 1, 1, 1)});
  // Source and destination are the same texture. At opacity 0 the pixels must come back unchanged,
  // which a trip through dec and enc would not ensure.
  ASSERT_EQ(run_blend(img, img, overlay, mask, {true, 0.0f, 0, 1}), CUDA_SUCCESS);
  expect_equal(img.download(), a);
  // The overlay may be the destination itself: each pixel reads only itself.
  Texture other(w, h, Format::Float);
  other.upload(flat(w, h, make_float4(0.5f, 0.5f, 0.5f, 1)));
  // Full opacity on stored values must yield the overlay, which is the destination and still holds
  // a. Any grey from other in the result would show that the weight was not exactly 1.
  ASSERT_EQ(run_blend(other, img, img, mask, {true, 1.0f, 1, 1}), CUDA_SUCCESS);
  expect_equal(img.download(), a);
}

TEST_F(Effects, OutputBlendKeepsItsEndsExact) {
  const int w = 4, h = 4;
  const auto processed = test_image(w, h);
  const auto frame = flat(w, h, make_float4(0.3f, 0.6f, 0.9f, 1.0f));
  Texture src(w, h, Format::Float), original(w, h, Format::Float), dst(w, h, Format::Float);
  src.upload(processed);
  original.upload(frame);
  // Factor 1 must return the processed image and 0 the original frame, both without rounding from
  // the power curve. Between them the reference mixes from the frame towards the processed image,
  // so 0.25 stays nearer to the frame.
  for (float factor : {1.0f, 0.0f, 0.25f}) {
    SCOPED_TRACE(factor);
    ASSERT_EQ(launch("kernel_korvanta_output_blend", {src.record(), dst.record(), original.record(), &factor}, w, h),
              CUDA_SUCCESS);
    if (factor == 1.0f) {
      expect_equal(dst.download(), processed);
    } else if (factor == 0.0f) {
      expect_equal(dst.download(), frame);
    } else {
      std::vector<float4> expected;
      for (size_t i = 0; i < processed.size(); ++i) {
        auto mix = [&](float p, float f) { return enc(dec(f) + (dec(p) - dec(f)) * factor); };
        expected.push_back(make_float4(mix(processed[i].x, frame[i].x), mix(processed[i].y, frame[i].y),
                                       mix(processed[i].z, frame[i].z),
                                       frame[i].w + (processed[i].w - frame[i].w) * factor));
      }
      expect_near(dst.download(), expected, 1e-5f);
    }
  }
}

TEST_F(Effects, HalationMaskKeepsTheBrightestTexelOfItsFootprint) {
  // 8 x 8 into 2 x 2: one bright texel in the top-left quarter only.
  const float low = 0.0f, high = 0.81f;
  auto pixels = flat(8, 8, make_float4(0.2f, 0.2f, 0.2f, 1));
  // This is pixel (2, 1), inside the 4 x 4 block behind mask texel (0, 0). An average over that
  // block would be about 0.08 in linear light, far under the onset of 0.629, so a mask that
  // averaged would come out black.
  pixels[1 * 8 + 2] = make_float4(0.95f, 0.9f, 0.3f, 1);
  Texture src(8, 8, Format::Float), mask(2, 2, Format::Float);
  src.upload(pixels);
  float lo = low, hi = high;
  ASSERT_EQ(launch("kernel_halation_mask", {src.record(), mask.record(), &lo, &hi}, 2, 2), CUDA_SUCCESS);
  // The matte follows the brightest channel: 0.95 decodes to about 0.893, which lies 0.71 of the
  // way from 0.629 to 1 and gives about 0.80.
  const float m = matte(dec(0.95f), high);
  ASSERT_GT(m, 0.0f);
  expect_near(mask.download(), {make_float4(m, m, m, 1), make_float4(0, 0, 0, 1), make_float4(0, 0, 0, 1),
                                make_float4(0, 0, 0, 1)},
              1e-6f);
}

// The working image of two launches against the resampling, erosion and blend it replaces: a
// bilinear sample at each working pixel's centre, the smallest value of each 3 x 3 neighbourhood
// (edges repeated), and a mix in linear light by the smoothness.
TEST_F(Effects, HalationWorkingImageIsTheResampledErodedAndBlendedSource) {
  const int w = 16, h = 12, ww = 8, wh = 6;
  const auto source = image(w, h, [](int x, int y) {
    return make_float4(0.05f * x + 0.02f * y, 0.9f - 0.04f * x, (x * 7 + y * 3) % 5 * 0.3f, 1 - 0.01f * y);
  });
  Texture src(w, h, Format::Float), base(ww, wh, Format::Float), smoothed(ww, wh, Format::Float);
  src.upload(source);
  ASSERT_EQ(launch("kernel_halation_base", {src.record(), base.record()}, ww, wh), CUDA_SUCCESS);
  // Resampled: each working pixel's centre lies between four source pixels.
  std::vector<float4> resampled;
  for (int y = 0; y < wh; ++y)
    for (int x = 0; x < ww; ++x) {
      auto at = [&](int i, int j) { return source[static_cast<size_t>(j * w + i)]; };
      const float4 a = at(2 * x, 2 * y), b = at(2 * x + 1, 2 * y), c = at(2 * x, 2 * y + 1), d = at(2 * x + 1, 2 * y + 1);
      // At half size the centre of working pixel x falls at 2x + 1 in source coordinates, on the
      // border of pixels 2x and 2x + 1, so each of the four bilinear weights is 1/4. The mean is
      // taken over the stored values, before any decoding.
      resampled.push_back(make_float4((a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4,
                                      (a.z + b.z + c.z + d.z) / 4, (a.w + b.w + c.w + d.w) / 4));
    }
  for (float smoothness : {0.0f, 0.35f, 1.0f}) {
    SCOPED_TRACE(smoothness);
    float amount = smoothness;
    ASSERT_EQ(launch("kernel_halation_smooth", {base.record(), smoothed.record(), &amount}, ww, wh), CUDA_SUCCESS);
    std::vector<float4> expected;
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) {
        // The minimum is taken for each channel on its own, alpha included, so the eroded pixel
        // can combine values from different neighbours.
        float4 low = resampled[static_cast<size_t>(y * ww + x)];
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            const float4 t = resampled[static_cast<size_t>(std::clamp(y + j, 0, wh - 1) * ww + std::clamp(x + i, 0, ww - 1))];
            low = make_float4(std::min(low.x, t.x), std::min(low.y, t.y), std::min(low.z, t.z), std::min(low.w, t.w));
          }
        const float4 p = resampled[static_cast<size_t>(y * ww + x)];
        // The result is left in linear light: there is no enc, and at smoothness 0 the expected
        // value is dec of the resampled pixel rather than the pixel itself. Alpha is mixed as
        // stored.
        auto mix = [&](float a, float b) { return dec(a) + (dec(b) - dec(a)) * smoothness; };
        expected.push_back(make_float4(mix(p.x, low.x), mix(p.y, low.y), mix(p.z, low.z), p.w + (low.w - p.w) * smoothness));
      }
    expect_near(smoothed.download(), expected, 2e-4f);
  }
}

TEST_F(Effects, HalationContrastSpreadsEachChannelsOwnLightAboveTheOnset) {
  // A texture too small to be reduced: each texel holds the light of its own pixel.
  const int w = 7, h = 2;
  // Red is the brightest channel of each pixel and runs from 0.6 to 1.2. The onset is about 0.629,
  // so column 0 must spread nothing and the other columns must spread light.
  const auto base = image(w, h, [](int x, int y) { return make_float4(0.6f + 0.1f * x, 0.3f * y, 0.1f, 1); });
  Texture src(w, h, Format::Float), spread(w, h, Format::Float);
  src.upload(base);
  auto run = [&](float low, float high) {
    EXPECT_EQ(launch("kernel_halation_contrast", {src.record(), spread.record(), &low, &high}, w, h), CUDA_SUCCESS);
    return spread.download();
  };
  const auto out = run(0.0f, 0.81f);
  const auto limited = run(0.5f, 0.81f);
  for (size_t i = 0; i < base.size(); ++i) {
    SCOPED_TRACE(i);
    const float4 c = base[i];
    if (matte(brightest(c), 0.81f) == 0.0f) {  // the working image holds linear light
      EXPECT_EQ(out[i].x, 0.0f);
      EXPECT_EQ(out[i].y, 0.0f);
      EXPECT_EQ(out[i].z, 0.0f);
      continue;
    }
    // The light keeps the pixel's colour: red, the neutral part of the light and the blue beyond it.
    ASSERT_GT(out[i].x, 0.0f);
    // Ratios to red are compared because they cancel the matte and any common scale. In row 0
    // green is 0, so the neutral part is 0 and all of blue lies beyond it. In row 1 the neutral
    // part is 0.1 and no blue is left: at x = 4 the ratios are 0.1 and 0.
    const float n = std::min({c.x, c.y, c.z});
    EXPECT_NEAR(out[i].y / out[i].x, n / c.x, 1e-4f);
    EXPECT_NEAR(out[i].z / out[i].x, (c.z - n) / c.x, 1e-4f);
    // The source limiter takes light away.
    EXPECT_LT(limited[i].x, out[i].x);
  }
}

TEST_F(Effects, HalationContrastReducesTheLightOfALargeTextureAndKeepsItsSum) {
  const int w = 256, h = 144;
  // The neutral part is 0.6, which leaves 0.3 of blue beyond it. Green is the smallest channel, so
  // it adds nothing of its own and the green sum below is the neutral light alone.
  const float4 c = make_float4(1.2f, 0.6f, 0.9f, 1);  // no green beyond the neutral light
  float low = 0.0f, high = 0.81f;
  // A 1 x 1 texture is not reduced, so this run gives the light of one pixel of this colour. The
  // large run is measured against it.
  Texture small_src(1, 1, Format::Float), small(1, 1, Format::Float);
  small_src.upload({c});
  ASSERT_EQ(launch("kernel_halation_contrast", {small_src.record(), small.record(), &low, &high}, 1, 1), CUDA_SUCCESS);
  const float4 light = small.download()[0];
  Texture src(w, h, Format::Float), spread(w, h, Format::Float);
  src.upload(flat(w, h, c));
  ASSERT_EQ(launch("kernel_halation_contrast", {src.record(), spread.record(), &low, &high}, w, h), CUDA_SUCCESS);
  // The sums run over all 256 x 144 texels of the texture, including those outside the regions, so
  // stray light anywhere would show. Doubles keep the summing itself from adding noticeable
  // rounding.
  double red = 0, green = 0, blue = 0;
  for (const float4& t : spread.download()) {
    red += t.x;
    green += t.y;
    blue += t.z;
    EXPECT_EQ(t.w, 1.0f);
  }
  // One texel for 8 x 8 pixels; the blue beyond the neutral light moves into the red channel of a
  // region of its own, where the blur is as wide as red's.
  const double texels = w * h / 64.0;
  EXPECT_NEAR(red, texels * (light.x + light.z), 1e-3 * texels * light.x);
  EXPECT_NEAR(green, texels * light.y, 1e-3 * texels * light.y);
  EXPECT_EQ(blue, 0.0);
}

// A plane of width x height float4 values in device memory, as the row-filtered spread light.
class Plane {
 public:
  Plane(int width, int height) : width_(width), height_(height) {
    // A constructor cannot use ASSERT_EQ, so a failed allocation is only recorded and data_ may
    // then be unusable.
    EXPECT_EQ(cudaMalloc(&data_, static_cast<size_t>(width) * height * sizeof(float4)), cudaSuccess);
  }
  ~Plane() { EXPECT_EQ(cudaFree(data_), cudaSuccess); }
  // The destructor frees data_, so a copy would free the same memory twice.
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;
  // launch takes the address of each argument's value. For a pointer argument that is the address
  // of the pointer, not the pointer itself, and the Plane must outlive the launch that uses it.
  void* arg() { return &data_; }
  int* width() { return &width_; }
  int* height() { return &height_; }

 private:
  void* data_ = nullptr;
  int width_;
  int height_;
};

// The light to spread read from the source once (kernel_halation_sums, then kernel_halation_spread)
// against the road it replaces (the working image, its smoothing and the contrast pass, on the
// half-float working textures): the same spread texture, bit for bit. Frames with light far above,
// near and below the onset, NaN, infinities and negative values; at the working size and reduced
// from twice it; small enough for one region and large enough for the reduced two.
TEST_F(Effects, HalationSumsGiveTheSpreadLightOfTheWorkingImageRoad) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const auto pixels = [&](int w, int h) {
    return image(w, h, [&](int x, int y) {
      // A step in x moves k by 940 modulo 997 and a step in y by 44, so neighbouring pixels differ
      // strongly and the erosion has something to remove. The special values of k below are not
      // multiples of 61, so none of them displaces another.
      const unsigned k = static_cast<unsigned>(x * 7919 + y * 104729) % 997u;
      float v = 0.02f + 0.0008f * static_cast<float>(k);  // 0.02 .. 0.82 around the onsets
      if (k % 61 == 0) v = 1.7f;
      if (k == 5) v = nan;
      if (k == 17) v = inf;
      if (k == 29) v = -inf;
      if (k == 41) v = -0.4f;
      // Blue is 0, 0.4 or 0.8 times red, while green is 0.9 times red, so for positive light blue
      // is the smallest channel and green exceeds the neutral part.
      return make_float4(v, 0.9f * v, (k % 3) * 0.4f * v, 1.0f);
    });
  };
  const struct {
    int w, h, ww, wh;
    float amount, low, high;
  } cases[] = {
      {40, 24, 40, 24, 0.35f, 0.0f, 0.81f},    {40, 24, 40, 24, 0.0f, 0.2f, 0.81f},
      {80, 48, 40, 24, 1.0f, 0.5f, 0.5f},      {40, 24, 40, 24, 0.35f, 0.0f, 0.0f},
      {264, 120, 264, 120, 0.35f, 0.0f, 0.81f}, {528, 240, 264, 120, 0.6f, 0.3f, 0.7f},
      {264, 120, 264, 120, 0.0f, 0.0f, 0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.ww << "x" << c.wh << ", amount " << c.amount
                                    << ", low " << c.low << ", high " << c.high);
    // The old road rounds to half floats on its way through base and smoothed. The new one has to
    // reach the same bits without these textures, so its arithmetic must account for that
    // rounding.
    Texture src(c.w, c.h, Format::Half), base(c.ww, c.wh, Format::Half), smoothed(c.ww, c.wh, Format::Half);
    src.upload(pixels(c.w, c.h));
    // The layout depends on the working size, not on the source size. It gives both the size of
    // the spread texture and that of the plane of sums.
    const auto l = halation_layout::of(c.ww, c.wh);
    Texture old_spread(l.texture_width, l.texture_height, Format::Half);
    Texture new_spread(l.texture_width, l.texture_height, Format::Half);
    float amount = c.amount, low = c.low, high = c.high;
    ASSERT_EQ(launch("kernel_halation_base", {src.record(), base.record()}, c.ww, c.wh), CUDA_SUCCESS);
    Texture* working = &base;
    // At amount 0 the smoothing pass is left out and the contrast pass reads base directly. The
    // new road receives the same amount and must match that shorter path.
    if (amount != 0.0f) {
      ASSERT_EQ(launch("kernel_halation_smooth", {base.record(), smoothed.record(), &amount}, c.ww, c.wh), CUDA_SUCCESS);
      working = &smoothed;
    }
    ASSERT_EQ(launch("kernel_halation_contrast", {working->record(), old_spread.record(), &low, &high},
                     l.texture_width, l.texture_height),
              CUDA_SUCCESS);
    Plane sums(l.width, l.height);
    int ww = c.ww, wh = c.wh;
    // The sums come first because the spread launch reads the plane they fill. The first launch
    // covers the plane and the second the whole texture, which has its own size.
    ASSERT_EQ(launch("kernel_halation_sums",
                     {src.record(), sums.arg(), sums.width(), sums.height(), &ww, &wh, &amount, &low, &high}, l.width,
                     l.height),
              CUDA_SUCCESS);
    ASSERT_EQ(launch("kernel_halation_spread", {sums.arg(), new_spread.record(), &ww, &wh}, l.texture_width,
                     l.texture_height),
              CUDA_SUCCESS);
    const auto expected = old_spread.download();
    const auto actual = new_spread.download();
    ASSERT_EQ(actual.size(), expected.size());
    // The comparison is of bytes, so it tells 0 from -0 and lets equal NaN patterns pass, which a
    // comparison of floats would not do.
    EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float4)), 0);
    // The frame has light to spread, so the comparison covers the full computation.
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const float4& t) { return t.x > 0.0f; }));
  }
}

// Tests override single fields with designated initialisers, which C++ accepts only in declaration
// order, so moving a field can break them.
struct LayerArgs {
  bool mask_view = false;
  float opacity = 0.8f;
  float threshold = 0.8f;
  float low = 0.0f;
  float high = 0.81f;
  float global = 0.225f;
  float strength = 0.5f;  // 1 / (power - min + 1) at the default power
  float blue = 0.0f;
  float power = 0.5f;
};

class HalationLayer : public Effects {
 protected:
  static constexpr int w = 6, h = 4;
  // The fixed inputs are uploaded once per test, after the base class has set up. run uploads just
  // the spread light, so a test can call it several times with different settings.
  void SetUp() override {
    Effects::SetUp();
    source.upload(pixels);
    base.upload(flat(w, h, make_float4(0, 0, 0, 1)));
    mask.upload(flat(w, h, make_float4(0.25f, 0.25f, 0.25f, 1)));
    no_gate.upload({make_float4(0, 0, 0, 0)});  // a placeholder's content means nothing
  }
  // The rows launch must come first, because the layer launch reads the plane it fills. Without a
  // gate the 1 x 1 placeholder is bound, whose black content does not block light as a black gate
  // of full size does.
  std::vector<float4> run(const std::vector<float4>& spread_pixels, LayerArgs a, Texture* gate = nullptr) {
    spread.upload(spread_pixels);
    Texture& g = gate ? *gate : no_gate;
    EXPECT_EQ(launch("kernel_halation_rows", {spread.record(), rows.arg(), base.record(), rows.width(), rows.height()},
                     w, h),
              CUDA_SUCCESS);
    EXPECT_EQ(launch("kernel_halation_layer",
                     {source.record(), destination.record(), base.record(), rows.arg(), mask.record(), &a.mask_view,
                      &a.opacity, &a.threshold, &a.low, &a.high, &a.global, &a.strength, &a.blue, &a.power,
                      g.record(), rows.width(), rows.height()},
                     w, h),
              CUDA_SUCCESS);
    return destination.download();
  }
  const std::vector<float4> pixels = image(w, h, [](int x, int y) { return make_float4(0.05f * x, 0.1f * y, 0.3f, 1); });
  Texture source{w, h, Format::Float}, destination{w, h, Format::Float}, base{w, h, Format::Float},
      spread{w, h, Format::Float}, mask{w, h, Format::Float}, no_gate{1, 1, Format::Float};
  Plane rows{w, h};
};

TEST_F(HalationLayer, AddsEachChannelsSpreadLightToItInLinearLight) {
  // Decoding both images and subtracting recovers the light the layer added, whatever the source
  // pixel was.
  auto added = [&](const std::vector<float4>& out, size_t i) {
    return make_float4(dec(out[i].x) - dec(pixels[i].x), dec(out[i].y) - dec(pixels[i].y),
                       dec(out[i].z) - dec(pixels[i].z), out[i].w - pixels[i].w);
  };
  // By the reference in the B-spline test, the default settings multiply spread light by 819.2, so
  // this value arrives as 0.32 before the roll-off.
  const float light = 0.4f / 1024;
  const struct {
    const char* what;
    float4 spread;
    // These are the output channels that must gain light. Neutral light reaches green and blue but
    // not red, as the spread texture's red channel already carries the red in full.
    bool red, green, blue;
  } cases[] = {{"red", make_float4(light, 0, 0, 1), true, false, false},
               {"neutral", make_float4(0, light, 0, 1), false, true, true},
               {"blue", make_float4(0, 0, light, 1), false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = run(flat(w, h, c.spread), LayerArgs{});
    // Strength has to be changed along with power: 1 / (0.5 + 0.5 + 1) is the default 0.5, and
    // power 2 gives 1 / (2 + 0.5 + 1) = 1 / 3.5.
    const auto stronger = run(flat(w, h, c.spread), LayerArgs{.strength = 1 / 3.5f, .power = 2.0f});
    for (size_t i = 0; i < out.size(); ++i) {
      const float4 a = added(out, i), b = added(stronger, i);
      EXPECT_EQ(a.w, 0.0f);
      EXPECT_EQ(a.x > 1e-6f, c.red) << i;
      EXPECT_EQ(a.y > 1e-6f, c.green) << i;
      EXPECT_EQ(a.z > 1e-6f, c.blue) << i;
      // The gain grows about 5.4 times, but the logarithmic roll-off cuts the increase of the red
      // glow to about 3 times, which leaves room above the required 1.5.
      EXPECT_GE(b.x + b.y + b.z, 1.5f * (a.x + a.y + a.z)) << "power adds glow";
    }
  }
  // White light glows warm: red more than green, green more than blue; blue compensation adds blue.
  const float4 same = make_float4(light, light, 0, 1);
  const auto white = run(flat(w, h, same), LayerArgs{});
  const auto compensated = run(flat(w, h, same), LayerArgs{.blue = 1.0f});
  const float4 a = added(white, 0), b = added(compensated, 0);
  EXPECT_GT(a.x, a.y);
  EXPECT_GT(a.y, a.z);
  EXPECT_GT(b.z, a.z);
  EXPECT_EQ(b.x, a.x);
}

TEST_F(HalationLayer, IdentitiesAreExact) {
  const auto spread = flat(w, h, make_float4(0.4f, 0.3f, 0.2f, 1));
  // Without added light the source must come back bit for bit in value, so the layer may not send
  // it through the power curve.
  expect_equal(run(spread, LayerArgs{.opacity = 0.0f}), pixels);
  expect_equal(run(flat(w, h, make_float4(0, 0, 0, 1)), LayerArgs{}), pixels);
  // A closed gate lets nothing through.
  Texture closed(w, h, Format::Float);
  closed.upload(flat(w, h, make_float4(0, 0, 0, 1)));
  expect_equal(run(spread, LayerArgs{}, &closed), pixels);
}

// The up-sampling in two launches (rows, then the layer's columns) against the cubic B-spline over
// the 4 x 4 texels of each region that one pass took before, on a working image large enough for
// two regions; the rest of the layer's arithmetic as it stands.
TEST_F(Effects, HalationRowsAndLayerUpsampleAsTheFullBSpline) {
  const int bw = 256, bh = 144, sw = 256, sh = 114, w = 160, h = 90;  // regions of 32 x 18 texels
  const float scale = 0.4f / 1024;
  const auto spread = image(sw, sh, [&](int x, int y) {
    // The two patterns have different periods, so a mistaken offset or a swapped channel changes
    // the result. The product in z is not read by the reference, which takes blue from the second
    // region's x.
    const float a = static_cast<float>((x * 37 + y * 91) % 101) / 100.0f;
    const float b = static_cast<float>((x * 53 + y * 17) % 89) / 88.0f;
    return make_float4(scale * a, scale * b, scale * a * b, 1.0f);
  });
  const auto pixels = image(w, h, [](int x, int y) { return make_float4(0.004f * x, 0.008f * y, 0.3f, 1); });
  Texture source(w, h, Format::Float), destination(w, h, Format::Float), base(bw, bh, Format::Float),
      spread_texture(sw, sh, Format::Float), mask(1, 1, Format::Float), gate(1, 1, Format::Float);
  // The plane is as wide as the output and as high as the spread texture: the first launch filters
  // along x only, and the layer filters the columns.
  Plane rows(w, sh);
  source.upload(pixels);
  spread_texture.upload(spread);
  mask.upload({make_float4(0, 0, 0, 1)});
  gate.upload({make_float4(0, 0, 0, 0)});
  ASSERT_EQ(launch("kernel_halation_rows",
                   {spread_texture.record(), rows.arg(), base.record(), rows.width(), rows.height()}, w, sh),
            CUDA_SUCCESS);
  LayerArgs a;
  ASSERT_EQ(launch("kernel_halation_layer",
                   {source.record(), destination.record(), base.record(), rows.arg(), mask.record(), &a.mask_view,
                    &a.opacity, &a.threshold, &a.low, &a.high, &a.global, &a.strength, &a.blue, &a.power,
                    gate.record(), rows.width(), rows.height()},
                   w, h),
            CUDA_SUCCESS);

  // Cubic B-spline weights for four neighbouring texels at fraction t. They add up to 1; at t = 0
  // they are 1/6, 4/6, 1/6 and 0, so the spline smooths even at texel centres.
  auto weights = [](double t, double* wt) {
    const double s = 1 - t;
    wt[0] = s * s * s / 6;
    wt[1] = (3 * t * t * t - 6 * t * t + 4) / 6;
    wt[2] = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6;
    wt[3] = t * t * t / 6;
  };
  // Reflects an index at the border with the edge texel repeated: -1 becomes 0, -2 becomes 1 and n
  // becomes n - 1. The loop covers indices that need more than one reflection.
  auto mirror = [](int i, int n) {
    while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
    return i;
  };
  // Across, a margin of 48, a region of 32, a gap of 96, the second region of 32 and a margin of
  // 48 make 256. Down, 48 + 18 + 48 make 114.
  const int ax = 48, ay = 48, bx = 3 * 48 + 32;  // the layout of a 256 x 144 working image
  const double p = a.power + 1;
  // At the defaults p is 1.5, so (1 + p * p) / 3.25 is 1 and the gain is 0.8 * 0.5 * 1024 * 2 =
  // 819.2.
  const double gain = a.opacity * 0.5 * 1024 * (1 / a.strength) * (1 + p * p) / 3.25;
  // Its slope at 0 is 1, so faint light passes nearly unchanged while strong light is compressed:
  // 0.32 becomes about 0.25.
  auto rolloff = [](double l) { return 0.5 * std::log1p(std::max(l, 0.0) / 0.5); };
  std::vector<float4> expected;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Maps the output pixel's centre to region texels, with texel centres on whole numbers. For
      // x = 0 px is 0.1 - 0.5 = -0.4, so fx is -1, the fraction is 0.6 and the texels read are 46
      // to 49. The floor matters here: a plain cast would round towards 0. The first two of these
      // texels lie in the margin.
      const double px = (x + 0.5) / w * bw / 8 - 0.5, py = (y + 0.5) / h * bh / 8 - 0.5;
      const double fx = std::floor(px), fy = std::floor(py);
      double wx[4], wy[4];
      weights(px - fx, wx);
      weights(py - fy, wy);
      double red = 0, neutral = 0, blue = 0, green = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const int row = mirror(ay + static_cast<int>(fy) - 1 + j, sh);
          const float4 ta = spread[static_cast<size_t>(row * sw + mirror(ax + static_cast<int>(fx) - 1 + i, sw))];
          const float4 tb = spread[static_cast<size_t>(row * sw + mirror(bx + static_cast<int>(fx) - 1 + i, sw))];
          red += wx[i] * wy[j] * ta.x;
          neutral += wx[i] * wy[j] * ta.y;
          blue += wx[i] * wy[j] * tb.x;
          green += wx[i] * wy[j] * tb.y;
        }
      // The neutral light enters green with 0.24 and blue with 0.16, while red enters in full,
      // which makes white light glow warm. The roll-off comes after the mixing, on each output
      // channel.
      const double r = rolloff(gain * red), g = rolloff(gain * (0.24 * neutral + 0.3 * green)),
                   b = rolloff(gain * (0.16 * neutral + 0.6 * blue));
      const float4 s = pixels[static_cast<size_t>(y * w + x)];
      // A plain power is enough because the source pixels of this test are not negative.
      auto add = [](float v, double l) { return static_cast<float>(std::pow(std::pow(v, 2.2) + l, 1 / 2.2)); };
      expected.push_back(make_float4(add(s.x, r), add(s.y, g), add(s.z, b), s.w));
    }
  expect_near(destination.download(), expected, 2e-5f);
}

TEST_F(HalationLayer, MaskViewShowsTheMatteInGrey) {
  // The 0.25 is the mask uploaded in SetUp. Neither the source nor the spread light may show in
  // this view.
  const auto out = run(flat(w, h, make_float4(0.4f, 0.3f, 0.2f, 1)), LayerArgs{.mask_view = true});
  expect_near(out, flat(w, h, make_float4(0.25f, 0.25f, 0.25f, 1)), 1e-6f);
}

TEST_F(Effects, MixerCombinesTheLayersItIsTold) {
  const int w = 3, h = 2;
  const float4 s = make_float4(0.2f, 0.3f, 0.4f, 1), hl = make_float4(0.5f, 0.35f, 0.4f, 1),
               bl = make_float4(0.1f, 0.1f, 0.1f, 1);
  Texture src(w, h, Format::Float), dst(w, h, Format::Float), bloom(w, h, Format::Float), halation(w, h, Format::Float);
  src.upload(flat(w, h, s));
  bloom.upload(flat(w, h, bl));
  halation.upload(flat(w, h, hl));
  auto add = [](float4 a, float4 b) {
    return make_float4(enc(dec(a.x) + dec(b.x)), enc(dec(a.y) + dec(b.y)), enc(dec(a.z) + dec(b.z)), a.w);
  };
  // The halation layer already contains the source, so its own light is the difference of the two.
  // Red gains most, 0.218 - 0.029 = 0.189, which encodes to a grey of about 0.47.
  const float added = enc(std::max({dec(hl.x) - dec(s.x), dec(hl.y) - dec(s.y), dec(hl.z) - dec(s.z)}));
  const struct Case {
    const char* what;
    // A view counts only while its effect is on, and the bloom view wins when both are asked for.
    // Without a view, halation replaces the source and bloom is added on top of whichever is used.
    bool bloom_on, halation_on, bloom_view, halation_view;
    float4 expected;
  } cases[] = {
      {"both off", false, false, false, false, s},
      {"halation only", false, true, false, false, hl},
      {"bloom only", true, false, false, false, add(s, bl)},
      {"both", true, true, false, false, add(hl, bl)},
      {"bloom view", true, true, true, true, bl},
      {"halation view", true, true, false, true, make_float4(added, added, added, 1)},
      {"views of effects that are off", false, false, true, true, s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool a = c.bloom_on, b = c.halation_on, v = c.bloom_view, u = c.halation_view;
    ASSERT_EQ(launch("kernel_halation_bloom_mixer",
                     {src.record(), dst.record(), bloom.record(), halation.record(), &a, &b, &v, &u}, w, h),
              CUDA_SUCCESS);
    expect_near(dst.download(), flat(w, h, c.expected), 1e-5f);
  }
}

TEST_F(Effects, GlowThresholdKeepsLinearLightAboveItsKnee) {
  const int w = 8, h = 1;
  const auto pixels = image(w, h, [](int x, int) { return make_float4(0.5f + 0.08f * x, 0.4f, 0.2f, 1); });
  Texture src(w, h, Format::Float), dst(w, h, Format::Float);
  src.upload(pixels);
  float threshold = 0.6f, falloff = 0.3f;
  ASSERT_EQ(launch("kernel_glowUpperThreshold", {src.record(), dst.record(), &threshold, &falloff}, w, h), CUDA_SUCCESS);
  std::vector<float4> expected;
  for (const float4& p : pixels) {
    // The knee is measured on the stored brightness, but the light kept is linear. It runs from
    // 0.6 to 0.6 + 0.3 * 0.4 = 0.72, so red 0.58 gives 0, 0.66 gives half and 0.74 gives the full
    // light.
    const float k = ramp(threshold, threshold + falloff * (1 - threshold), brightest(p));
    expected.push_back(make_float4(dec(p.x) * k, dec(p.y) * k, dec(p.z) * k, 1));
  }
  expect_near(dst.download(), expected, 1e-6f);
}

TEST_F(Effects, GlowBlenderAtImpactZeroIsTheSourceAndItsViewIsTheAddedLight) {
  const int w = 4, h = 4;
  const auto pixels = test_image(w, h);
  Texture glow(2, 2, Format::Float), dst(w, h, Format::Float), src(w, h, Format::Float), emitter(2, 2, Format::Float),
      gate(1, 1, Format::Float);
  // Flat textures make the enlargement from 2 x 2 to 4 x 4 irrelevant to the values.
  glow.upload(flat(2, 2, make_float4(0.3f, 0.2f, 0.1f, 1)));
  emitter.upload(flat(2, 2, make_float4(0.5f, 0.5f, 0.5f, 1)));
  src.upload(pixels);
  gate.upload({make_float4(0, 0, 0, 0)});
  auto run = [&](bool view, float level, float impact, float saturation) {
    EXPECT_EQ(launch("kernel_glowBlender",
                     {glow.record(), dst.record(), src.record(), emitter.record(), &view, &level, &impact, &saturation,
                      gate.record()},
                     w, h),
              CUDA_SUCCESS);
    return dst.download();
  };
  expect_equal(run(false, 1.0f, 0.0f, 1.0f), pixels);
  // Saturation 0: neutral light of the glow's luminance, times the impact.
  const float l = 0.5f * (0.2126f * 0.3f + 0.7152f * 0.2f + 0.0722f * 0.1f);
  const auto view = run(true, 1.0f, 0.5f, 0.0f);
  for (size_t i = 0; i < view.size(); ++i) {
    EXPECT_NEAR(view[i].x, enc(l), 1e-5f);
    EXPECT_NEAR(view[i].z, enc(l), 1e-5f);
    EXPECT_EQ(view[i].w, pixels[i].w);
  }
}

TEST_F(Effects, ReversedEdgesAreOneInsideSmoothLight) {
  const int w = 9, h = 9;
  Texture src(w, h, Format::Float), dst(w, h, Format::Float);
  // The light fills columns 0 to 3, so column 4, checked below, is the first dark one and touches
  // the edge.
  src.upload(image(w, h, [](int x, int) { return x < 4 ? make_float4(1, 1, 1, 1) : make_float4(0, 0, 0, 1); }));
  bool reversed = true;
  ASSERT_EQ(launch("kernel_glowReveresedEdges", {src.record(), dst.record(), &reversed}, w, h), CUDA_SUCCESS);
  const auto out = dst.download();
  EXPECT_FLOAT_EQ(out[4 * w + 1].x, 1.0f);  // inside the light
  EXPECT_LT(out[4 * w + 4].x, 0.5f);        // at its rim
}

}  // namespace
}  // namespace korvanta::module::testing
