// The working encoding's power, on the stand-in's scalar and lane arithmetic.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <korvanta/module/light.h>

namespace {

using namespace korvanta::module;

constexpr float inf = std::numeric_limits<float>::infinity();

TEST(WorkingEncoding, DecodeAndEncodeFollowPowWithinSixMillionths) {
  double worst = 0.0;
  // The step of 1/4096 is a power of two, so `e` accumulates without rounding and reaches 15.0
  // exactly.
  for (double e = -30.0; e <= 15.0; e += 1.0 / 4096.0) {
    const float v = static_cast<float>(std::pow(10.0, e));
    for (const float p : {2.2f, 1.0f / 2.2f}) {
      const double exact = std::pow(static_cast<double>(v), static_cast<double>(p));
      // At e = -20 the power 2.2 gives about 1e-44 and is skipped, while 1 / 2.2 gives about 8e-10
      // and is checked.
      if (exact < 1e-37 || exact > 1e37) {
        continue;  // beyond the float range, see the special values
      }
      const float got = p > 1.0f ? decode(v) : encode(v);
      // `std::max` keeps `worst` when the new error is NaN, so a NaN result is caught by the
      // equality below, which NaN fails.
      worst = std::max(worst, std::abs(got / exact - 1.0));
      ASSERT_EQ(p > 1.0f ? decode(-v) : encode(-v), -got) << v;  // mirrored
    }
  }
  EXPECT_LT(worst, 6e-6);
}

TEST(WorkingEncoding, SpecialValuesComeOutAsPowGivesThem) {
  struct Case {
    float v;
    float decoded;
    float encoded;
  };
  // Negative zero is expected to lose its sign. 1e30 to the 2.2 would be 1e66, hence infinity, and
  // 1e-30 gives 1e-66, hence zero.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f},   {-0.0f, 0.0f, 0.0f}, {inf, inf, inf},  {-inf, -inf, -inf},
      {1.0f, 1.0f, 1.0f},   {1e30f, inf, std::pow(1e30f, 1.0f / 2.2f)}, {1e-30f, 0.0f, std::pow(1e-30f, 1.0f / 2.2f)},
  };
  for (const Case& c : cases) {
    // Compared as bits because `==` takes 0.0f and -0.0f for equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(decode(c.v)), std::bit_cast<std::uint32_t>(c.decoded)) << c.v;
    // A tolerance relative to the expected value is useless at zero and infinity, so these need
    // exact bits.
    if (std::isinf(c.encoded) || c.encoded == 0.0f) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(encode(c.v)), std::bit_cast<std::uint32_t>(c.encoded)) << c.v;
    } else {
      EXPECT_NEAR(encode(c.v), c.encoded, c.encoded * 2e-6f) << c.v;
    }
  }
  // Subnormals: their powers of 2.2 underflow as powf's do; those of 1 / 2.2 (about 1e-20 by
  // powf) stay black, far below anything a frame resolves.
  for (const float v : {std::numeric_limits<float>::denorm_min(), 1e-40f, -1e-40f}) {
    EXPECT_EQ(decode(v), 0.0f) << v;
    EXPECT_LT(std::abs(encode(v)), 1e-17f) << v;
    // `signbit` also sees the sign of a zero, which a comparison with 0.0f would miss.
    EXPECT_EQ(std::signbit(encode(v)), v < 0.0f) << v;
  }
  EXPECT_TRUE(std::isnan(decode(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(encode(-std::numeric_limits<float>::quiet_NaN())));
}

TEST(WorkingEncoding, LanesGiveWhatOneValueGives) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> exponent(-40.0f, 40.0f);
  for (int n = 0; n < 4096; ++n) {
    lanes::f32x8 v;
    for (int i = 0; i < 8; ++i) {
      // Lanes 0, 3 and 6 are negative, with magnitudes from 2^-40 to 2^40.
      v[i] = (i % 3 == 0 ? -1.0f : 1.0f) * std::exp2(exponent(random));
    }
    // Every fifth round puts an infinity in one lane: lane 0 at n = 0, 5 at n = 5, 2 at n = 10. As
    // 5 and 8 share no factor, each lane gets its turn.
    v[n % 8] = n % 5 == 0 ? inf : v[n % 8];
    const lanes::f32x8 d = lanes::decode(v);
    const lanes::f32x8 e = lanes::encode(v);
    const float4 d4 = decode(make_float4(v[0], v[1], v[2], v[3]));
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(d[i]), std::bit_cast<std::uint32_t>(decode(v[i]))) << v[i];
      ASSERT_EQ(std::bit_cast<std::uint32_t>(e[i]), std::bit_cast<std::uint32_t>(encode(v[i]))) << v[i];
    }
    ASSERT_EQ(std::bit_cast<std::uint32_t>(d4.y), std::bit_cast<std::uint32_t>(d[1]));
  }
}

}  // namespace
