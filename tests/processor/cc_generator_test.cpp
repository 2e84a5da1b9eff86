// The colour-checker generator against a CPU rendering of the chart.

#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/device_cache.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/presets/color_checker.h>
#include <korvanta/processor/cc_generator.h>

namespace korvanta {
namespace {

/// CIELAB (D50) in the working encoding: Bradford to D65, linear Rec.709, the 1/2.2 power.
std::array<double, 3> working(double l, double a, double b) {
  // Inverse of the CIELAB curve: a cube above 6/29 and a straight line below, which meet at that
  // point. The surround, L = 20, gives fy = 36/116 = 0.310 and takes the cube, 0.0299; L = 1 gives
  // 0.147 and takes the line, about 0.0011.
  auto finv = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
  const double fy = (l + 16) / 116;
  const double x = 0.96422 * finv(fy + a / 500), y = finv(fy), z = 0.82521 * finv(fy - b / 200);
  const double brad[3][3] = {{0.9555766, -0.0230393, 0.0631636}, {-0.0282895, 1.0099416, 0.0210077},
                             {0.0122982, -0.0204830, 1.3299098}};
  const double rgb[3][3] = {{3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560},
                            {0.0556434, -0.2040259, 1.0572252}};
  double d65[3], out[3];
  for (int i = 0; i < 3; ++i) d65[i] = brad[i][0] * x + brad[i][1] * y + brad[i][2] * z;
  for (int i = 0; i < 3; ++i) out[i] = rgb[i][0] * d65[0] + rgb[i][1] * d65[1] + rgb[i][2] * d65[2];
  std::array<double, 3> encoded{};
  // Saturated patches can fall outside Rec.709 and give negative channels. A fractional power of a
  // negative number is NaN, so the magnitude is encoded and the sign put back.
  for (int i = 0; i < 3; ++i) encoded[i] = std::copysign(std::pow(std::abs(out[i]), 1 / 2.2), out[i]);
  return encoded;
}

class CCGeneratorTest : public testing::Test {
 protected:
  void SetUp() override {
    cuda_host::Config config = cuda_host::default_config();
    config.workers = 2;
    cuda_host::configure(config);
    static std::vector<std::unique_ptr<gpu_device_cache>> caches;  // queues outlive every test
    caches.push_back(std::make_unique<gpu_device_cache>());
    queue = caches.back()->get_default_command_queue();
    TextureDesc desc;
    // expect_pixel has this width of 60 written into its index, so the two have to change
    // together.
    desc.width = 60;
    desc.height = 40;
    source = TextureHolder::Make(queue, desc);
    destination = TextureHolder::Make(queue, desc);
  }

  // Draws into the shared destination and returns a copy of its pixels, so an earlier result
  // survives the next render. get_bytes reports failure as true.
  std::vector<float> render(CCGenerator& generator) {
    generator.process(source, destination);
    std::vector<float> pixels;
    EXPECT_FALSE(destination->get_bytes(pixels));
    return pixels;
  }

  void expect_pixel(const std::vector<float>& pixels, int x, int y, std::array<double, 3> expected) {
    // Four floats per pixel, rows of 60: pixel (5, 5) starts at 4 * 305 = 1220.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixels[4 * (y * 60 + x) + c], expected[c], 2e-4) << x << "," << y << " " << c;
    EXPECT_EQ(pixels[4 * (y * 60 + x) + 3], 1.0f);
  }

  const void* queue = nullptr;
  std::shared_ptr<TextureHolder> source, destination;
};

TEST_F(CCGeneratorTest, DrawsEveryPatchOfTheReferenceOnItsSurround) {
  // Keeps whatever the loader prints out of the test log; the capture has to be ended by the
  // matching call below.
  testing::internal::CaptureStdout();
  const auto holders = make_color_checker_holders();
  testing::internal::GetCapturedStdout();
  // CC24, 6 x 4 patches of 10 pixels on a 60 x 40 frame.
  auto generator = CCGenerator::Make(queue, holders[2]);
  const std::vector<float> pixels = render(*generator);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 6; ++col) {
      const std::vector<float>& v = holders[2]->get_buffer();
      // The reference holds three Lab values per patch, row by row: row 2, column 3 starts at 3 *
      // 15 = 45.
      const std::size_t i = 3 * (row * 6 + col);
      expect_pixel(pixels, col * 10 + 5, row * 10 + 5, working(v[i], v[i + 1], v[i + 2]));
      expect_pixel(pixels, col * 10, row * 10 + 5, working(20, 0, 0));  // the gap between patches
    }

  // The wider SG140 grid is centred: 14 cells of 4 pixels leave 2 pixels each side.
  generator->set_holder(holders[0]);
  const std::vector<float> wide = render(*generator);
  // Column 0 lies in the 2-pixel margin left by centring, so it shows the surround.
  expect_pixel(wide, 0, 20, working(20, 0, 0));
  const std::vector<float>& sg140 = holders[0]->get_buffer();
  // Last patch of the first row: 2 of margin, 13 cells of 4 and 2 to the cell's middle give x =
  // 56.
  expect_pixel(wide, 2 + 4 * 13 + 2, 2, working(sg140[3 * 13], sg140[3 * 13 + 1], sg140[3 * 13 + 2]));
}

TEST_F(CCGeneratorTest, WithoutAReferenceOnePatchOfOnes) {
  CCGenerator generator(queue, nullptr, nullptr, nullptr);
  // The ones are Lab values, so the patch is nearly black, not white.
  const std::vector<float> pixels = render(generator);
  // One square cell of 40 pixels, centred: the patch spans 14 to 45 across.
  expect_pixel(pixels, 30, 20, working(1, 1, 1));
  // The cell starts at (60 - 40) / 2 = 10, so x = 12 is inside it but in the gap before the patch,
  // while x = 5 is outside the cell.
  expect_pixel(pixels, 12, 20, working(20, 0, 0));
  expect_pixel(pixels, 5, 20, working(20, 0, 0));
}

// Checks the helper itself, since the expected pixels above are only as good as its matrices.
TEST(CCGeneratorColours, NeutralPatchesStayNeutral) {
  const std::array<double, 3> white = working(100, 0, 0);
  for (double v : white) EXPECT_NEAR(v, 1.0, 1e-4);
}

}  // namespace
}  // namespace korvanta
