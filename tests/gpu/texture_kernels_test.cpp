// Texture operations that run kernels of the built module, checked against CPU references.

#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_holder.h>

#include "fixture.h"

namespace korvanta {
namespace {

using Texture = std::shared_ptr<TextureHolder>;
using test::desc_of;
using test::Image;
using test::read;

/// Every value a distinct multiple of 1/16 below 8, exact in half floats too.
Image pattern(std::size_t w, std::size_t h) {
  // Texels are stored row by row with four floats each, so channel c of pixel (x, y) sits at 4 *
  // (y * w + x) + c. The c / 64 term tells the channels of a pixel apart, and a row off by one
  // shows up as a step of 0.5.
  Image image{w, h, std::vector<float>(w * h * 4)};
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      for (std::size_t c = 0; c < 4; ++c) image.values[4 * (y * w + x) + c] = (x + 8.0f * y) / 16.0f + c / 64.0f;
  return image;
}

// The parameter is the major number handed to make_queue, so each body runs once per device kind
// and has to hold on both.
class TextureKernels : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { queue = test::make_queue(GetParam()); }
  Texture upload(const Image& image, TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
    return test::upload(queue, image, format);
  }
  const void* queue = nullptr;
};

TEST_P(TextureKernels, CropKeepsTheInnerPart) {
  const Image source = pattern(20, 10);
  // The fractions cut left, right, top and bottom in that order: 0.1 and 0.05 of 20 columns remove
  // 2 and 1, leaving 17, and 0.2 of 10 rows removes 2, leaving 8. Hence the x + 2 and the
  // unshifted y in the comparison.
  const Texture cropped = TextureHolder::Crop(upload(source), 0.1f, 0.05f, 0.0f, 0.2f, TextureDesc::rgba_half);
  ASSERT_TRUE(cropped);
  EXPECT_EQ(cropped->get_width(), 17u);
  EXPECT_EQ(cropped->get_height(), 8u);
  EXPECT_EQ(cropped->get_pixel_format(), TextureDesc::rgba_half);
  const Image out = read(cropped);
  for (std::size_t y = 0; y < 8; ++y)
    for (std::size_t x = 0; x < 17; ++x) ASSERT_EQ(out.at(x, y, 1), source.at(x + 2, y, 1)) << x << "," << y;

  // Margins that add up to exactly 1 leave no columns and give a null texture; margins that
  // overlap, 0.7 + 0.5, throw instead.
  EXPECT_FALSE(TextureHolder::Crop(upload(source), 0.5f, 0.5f, 0.0f, 0.0f));
  EXPECT_THROW(TextureHolder::Crop(upload(source), 0.7f, 0.5f, 0.0f, 0.0f), texture::memory_exception);
}

TEST_P(TextureKernels, CropOfTheLargeFrameKeepsItsOffsets) {
  const Image source = pattern(1000, 500);
  const Texture cropped = TextureHolder::Crop(upload(source), 0.1f, 0.05f, 0.0f, 0.2f);
  EXPECT_EQ(cropped->get_width(), 850u);
  EXPECT_EQ(cropped->get_height(), 400u);
  const Image out = read(cropped);
  EXPECT_EQ(out.at(0, 0, 0), source.at(100, 0, 0));
  // The last pixel checks both offset and size: 849 + 100 = 949. Its value, 258.84375, needs float
  // storage, since half floats are 0.25 apart in that range.
  EXPECT_EQ(out.at(849, 399, 2), source.at(949, 399, 2));
}

TEST_P(TextureKernels, FlipAndRotateMatchTheReference) {
  const Image s = pattern(5, 3);
  const Texture source = upload(s, TextureDesc::rgba_half);
  struct Case {
    const char* title;
    Texture texture;
    std::size_t w, h;
    std::function<float(std::size_t, std::size_t)> expected;
  };
  // Each lambda maps an output pixel back to the source pixel it must hold. Clockwise, output (0,
  // 0) comes from (0, 2), the bottom left corner; counter-clockwise it comes from (4, 0), the top
  // right one. The quarter turns swap the expected size to 3x5.
  const Case cases[] = {
      {"flip both", TextureHolder::Flip(source, flip_both), 5, 3, [&](auto x, auto y) { return s.at(4 - x, 2 - y, 0); }},
      {"flip vertical", TextureHolder::Flip(source, flip_vertical), 5, 3, [&](auto x, auto y) { return s.at(x, 2 - y, 0); }},
      {"rotate none", TextureHolder::Rotate90(source, rotate_none), 5, 3, [&](auto x, auto y) { return s.at(x, y, 0); }},
      {"clockwise", TextureHolder::Rotate90(source, rotate_clockwise), 3, 5, [&](auto x, auto y) { return s.at(y, 2 - x, 0); }},
      {"counter-clockwise", TextureHolder::Rotate90(source, rotate_counter_clockwise, TextureDesc::rgba_float), 3, 5,
       [&](auto x, auto y) { return s.at(4 - y, x, 0); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.texture->get_width(), c.w) << c.title;
    ASSERT_EQ(c.texture->get_height(), c.h) << c.title;
    const Image out = read(c.texture);
    for (std::size_t y = 0; y < c.h; ++y)
      for (std::size_t x = 0; x < c.w; ++x) EXPECT_EQ(out.at(x, y, 0), c.expected(x, y)) << c.title << " " << x << "," << y;
  }
}

// Bilinear sampling with mirror addressing, as CUDA defines it for normalized coordinates.
float bilinear_mirror(const Image& s, float u, float v, std::size_t c) {
  auto mirror = [](long i, long n) {
    // The pattern repeats every 2n pixels with the edge pixel doubled: for n = 4, index -1 becomes
    // 7 and then 0, and index 4 becomes 3. Adding 2n before the second remainder is needed because
    // % keeps the sign of a negative index.
    i = ((i % (2 * n)) + 2 * n) % (2 * n);
    return static_cast<std::size_t>(i < n ? i : 2 * n - 1 - i);
  };
  const float px = u * s.width - 0.5f, py = v * s.height - 0.5f;
  // Rounding must go down, not towards zero: for output column 0 of 9 over 4 source pixels px is
  // about -0.28, which has to give i = -1 and a = 0.72.
  const long i = static_cast<long>(std::floor(px)), j = static_cast<long>(std::floor(py));
  const float a = px - i, b = py - j;
  const long w = static_cast<long>(s.width), h = static_cast<long>(s.height);
  auto t = [&](long x, long y) { return s.at(mirror(x, w), mirror(y, h), c); };
  return (1 - a) * (1 - b) * t(i, j) + a * (1 - b) * t(i + 1, j) + (1 - a) * b * t(i, j + 1) + a * b * t(i + 1, j + 1);
}

TEST_P(TextureKernels, BilinearResamplingMatchesTheReferenceInEveryPrecision) {
  const Image s = pattern(4, 3);
  for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half}) {
    const Texture source = upload(s, format);
    const Texture resampled = TextureHolder::Make(queue, desc_of(9, 7));
    const Texture passed = TextureHolder::Make(queue, desc_of(9, 7));
    ResampleKernel(queue, source, resampled, ResampleKernel::bilinear).process();
    PassKernel(queue, source, passed).process();
    // Both kernels must scale 4x3 up to 9x7 alike. The tolerance leaves room for CUDA's linear
    // filter, whose weights have 8 fractional bits: 1/256 of the 0.5 between rows is about 0.002.
    for (const Texture& destination : {resampled, passed}) {
      const Image out = read(destination);
      for (std::size_t y = 0; y < 7; ++y)
        for (std::size_t x = 0; x < 9; ++x)
          for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(out.at(x, y, c), bilinear_mirror(s, (x + 0.5f) / 9, (y + 0.5f) / 7, c), 4e-3)
                << format << " " << x << "," << y << "," << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, TextureKernels, testing::Values(8, 3), [](const auto& info) {
  return info.param >= 5 ? std::string("HalfFloats") : std::string("FloatsOnly");
});

}  // namespace
}  // namespace korvanta
