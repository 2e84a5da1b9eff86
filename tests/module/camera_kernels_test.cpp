// The source boost and white balance kernels against small CPU references of their arithmetic.

#include <cmath>
#include <cstring>
#include <vector>

#include "fixture.h"

namespace korvanta::module::testing {
namespace {

// The curve is odd: a negative value is powered by its magnitude and gets its sign back, because
// std::pow of a negative base with a fractional exponent is NaN. enc undoes dec up to rounding, so
// the round trip is not bit-exact.
float dec(float v) { return v >= 0 ? std::pow(v, 2.2f) : -std::pow(-v, 2.2f); }
float enc(float v) { return v >= 0 ? std::pow(v, 1 / 2.2f) : -std::pow(-v, 1 / 2.2f); }
float luma(float4 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

struct Boost {
  float exposure = 0, contrast = 0, midtone = 0, color_contrast = 1, color_boost = 0;
  bool developer = false;
};

// The steps run in a fixed order, each on the result of the one before: exposure in linear light,
// then contrast and colour boost on the encoded values. Exposure applies even with developer off;
// the other two do not.
float4 boost_reference(float4 c, const Boost& b) {
  if (b.exposure != 0) {
    const float g = std::exp2(b.exposure);
    c = {enc(dec(c.x) * g), enc(dec(c.y) * g), enc(dec(c.z) * g), c.w};
  }
  if (!b.developer) return c;
  if (b.contrast != 0) {
    const float k = 1 + b.contrast, p = 0.5f + b.midtone;
    // shift is what the contrast does to the luma, and tone moves all channels by it, keeping
    // their differences. color_contrast 0 gives tone, 1 gives full. With k = 1.4, p = 0.6, y = 0.5
    // the shift is -0.04; v = 0.7 has tone 0.66 and full 0.74, and color_contrast 0.3 gives 0.684.
    const float y = luma(c), shift = p + (y - p) * k - y;
    const auto channel = [&](float v) {
      const float full = p + (v - p) * k, tone = v + shift;
      return tone + b.color_contrast * (full - tone);
    };
    c = {channel(c.x), channel(c.y), channel(c.z), c.w};
  }
  if (b.color_boost != 0) {
    // At color_boost -1 the scale s is 0, so each channel becomes the luma and the pixel turns
    // grey.
    const float y = luma(c), s = 1 + b.color_boost;
    c = {y + (c.x - y) * s, y + (c.y - y) * s, y + (c.z - y) * s, c.w};
  }
  return c;
}

float4 white_balance_reference(float4 c, float t, float m) {
  // Neutral settings return early because even gains of 1 would pass through dec and enc and lose
  // the last bits.
  if (t == 0 && m == 0) return c;
  const float r = std::exp2(0.5f * t + 0.25f * m), g = std::exp2(-0.5f * m), b = std::exp2(-0.5f * t + 0.25f * m);
  // The luma weights add up to 1, so dividing by the weighted gains keeps the linear luma of a
  // grey pixel.
  const float n = 1 / (0.2126f * r + 0.7152f * g + 0.0722f * b);
  return {enc(dec(c.x) * r * n), enc(dec(c.y) * g * n), enc(dec(c.z) * b * n), c.w};
}

void expect_near(const std::vector<float4>& actual, const std::vector<float4>& expected, float tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    ASSERT_NEAR(actual[i].x, expected[i].x, tolerance) << "pixel " << i;
    ASSERT_NEAR(actual[i].y, expected[i].y, tolerance) << "pixel " << i;
    ASSERT_NEAR(actual[i].z, expected[i].z, tolerance) << "pixel " << i;
    ASSERT_EQ(actual[i].w, expected[i].w) << "pixel " << i;
  }
}

class CameraKernels : public ModuleTest {
 protected:
  // launch receives the addresses of b's fields, so b is a copy that lives until the call returns.
  // The check is EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value.
  std::vector<float4> run_boost(const std::vector<float4>& pixels, Boost b) {
    Texture src(w, h, Format::Float), dst(w, h, Format::Float);
    src.upload(pixels);
    EXPECT_EQ(launch("kernel_korvanta_source_boost",
                     {src.record(), dst.record(), &b.exposure, &b.contrast, &b.midtone, &b.color_contrast, &b.color_boost,
                      &b.developer},
                     w, h),
              CUDA_SUCCESS);
    return dst.download();
  }
  std::vector<float4> run_white_balance(const std::vector<float4>& pixels, float t, float m) {
    Texture src(w, h, Format::Float), dst(w, h, Format::Float);
    src.upload(pixels);
    EXPECT_EQ(launch("kernel_white_balance", {src.record(), dst.record(), &t, &m}, w, h), CUDA_SUCCESS);
    return dst.download();
  }
  const int w = 7, h = 5;
};

TEST_F(CameraKernels, SourceBoostMatchesItsReference) {
  const auto pixels = test_image(w, h);
  const Boost cases[] = {
      {.exposure = 1.0f},
      {.exposure = -0.5f, .contrast = 0.4f, .midtone = 0.1f, .color_contrast = 0.3f, .developer = true},
      {.contrast = -0.6f, .color_contrast = 1.0f, .color_boost = 0.5f, .developer = true},
      {.color_boost = -1.0f, .developer = true},
      // The developer's values are ignored while it is off.
      {.contrast = 0.9f, .color_boost = 0.9f, .developer = false},
  };
  for (const Boost& b : cases) {
    std::vector<float4> expected;
    for (const float4& p : pixels) expected.push_back(boost_reference(p, b));
    expect_near(run_boost(pixels, b), expected, 2e-5f);
  }
  // A full stop doubles linear light.
  const auto brighter = run_boost(std::vector<float4>(w * h, make_float4(0.5f, 0.5f, 0.5f, 1)), {.exposure = 1.0f});
  EXPECT_NEAR(dec(brighter[0].x), 2 * dec(0.5f), 1e-5f);
}

TEST_F(CameraKernels, IdentitySettingsAreExact) {
  const auto pixels = test_image(w, h);
  // With contrast and color_boost at 0, midtone and color_contrast have nothing to act on, so even
  // with developer on the output must equal the input.
  expect_near(run_boost(pixels, {.midtone = 0.3f, .color_contrast = 0.2f, .developer = true}), pixels, 0.0f);
  expect_near(run_boost(pixels, {}), pixels, 0.0f);
  expect_near(run_white_balance(pixels, 0, 0), pixels, 0.0f);
}

TEST_F(CameraKernels, WhiteBalanceScalesLinearLightAndKeepsGreys) {
  const auto pixels = test_image(w, h);
  const std::pair<float, float> cases[] = {{0.8f, 0}, {0, -0.8f}, {-0.3f, 0.5f}};
  for (const auto& [t, m] : cases) {
    std::vector<float4> expected;
    for (const float4& p : pixels) expected.push_back(white_balance_reference(p, t, m));
    const auto rows = run_white_balance(pixels, t, m);
    expect_near(rows, expected, 2e-5f);
    // The launch order takes the gains once per row; the shuffled block order per pixel.
    cuda_host::Config config = cuda_host::current_config();
    config.shuffle_blocks = true;
    cuda_host::configure(config);
    const auto bodies = run_white_balance(pixels, t, m);
    // The configuration is set back before the next case, whose first run needs the launch order
    // again.
    config.shuffle_blocks = false;
    cuda_host::configure(config);
    EXPECT_EQ(std::memcmp(rows.data(), bodies.data(), rows.size() * sizeof(float4)), 0);
  }
  // The exponents are 0.475 for red, -0.15 for green and -0.325 for blue, so the gains are about
  // 1.39, 0.90 and 0.80 before normalising: red rises and blue falls while the linear luma stays.
  const auto grey = run_white_balance(std::vector<float4>(w * h, make_float4(0.5f, 0.5f, 0.5f, 1)), 0.8f, 0.3f);
  EXPECT_GT(grey[0].x, 0.5f);
  EXPECT_LT(grey[0].z, 0.5f);
  EXPECT_NEAR(0.2126f * dec(grey[0].x) + 0.7152f * dec(grey[0].y) + 0.0722f * dec(grey[0].z), dec(0.5f), 1e-5f);
}

}  // namespace
}  // namespace korvanta::module::testing
