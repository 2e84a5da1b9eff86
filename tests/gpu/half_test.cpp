/*
 * Holds the bulk half conversions to the results of the scalar functions, first over every 16-bit
 * pattern and then back from floats, including values that no half represents.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "half.h"

namespace korvanta::cuda {
namespace {

// NaNs match whatever their payload; other values are compared by bits, so 0 and -0 differ.
bool same(float a, float b) { return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0; }

TEST(HalfTransfers, BulkConversionsAgreeWithTheScalarOnesOnEveryHalf) {
  std::vector<std::uint16_t> halves(65536 + 3);  // a tail shorter than a vector as well
  // The cast wraps after 65535, so the three extra elements repeat 0, 1 and 2.
  for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = static_cast<std::uint16_t>(i);
  std::vector<float> floats(halves.size());
  halves_to_floats(halves.data(), floats.data(), halves.size());
  for (std::size_t i = 0; i < halves.size(); ++i) ASSERT_TRUE(same(floats[i], half_to_float(halves[i]))) << i;

  // Back again, with values between the halves: ties, overflow, subnormals and beyond.
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = floats;
  // 65520 lies halfway between 65504 and 65536, and 2^-25 halfway between 0 and the smallest
  // subnormal half.
  for (const float v : {65520.0f, 65519.0f, 1e9f, -inf, std::ldexp(1.0f, -25), std::ldexp(3.0f, -26), 1.00048828125f,
                        -1.00146484375f, 0.1f})
    values.push_back(v);
  std::vector<std::uint16_t> back(values.size());
  floats_to_halves(values.data(), back.data(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (std::isnan(values[i])) {
      EXPECT_TRUE(std::isnan(half_to_float(back[i]))) << i;
    } else {
      ASSERT_EQ(back[i], float_to_half(values[i])) << values[i];
    }
  }
}

}  // namespace
}  // namespace korvanta::cuda
