// The stand-in runs the module's kernels in several ways that must give the same pixels: the
// strict mode of tests (every access checked), the release mode (the guard checked once per row,
// the row clipped to it, textures typed by their storage), and the baseline x86-64 build of the
// module beside its x86-64-v3 build.

#include <cstring>
#include <limits>
#include <utility>

#include "fixture.h"

namespace korvanta::module::testing {
namespace {

struct Case {
  const char* what;
  Format source;
  Format destination;
  int width;
  int height;
};

class RowLoopTest : public ModuleTest {
 protected:
  // The pixels of a pass (a copy, or a bilinear resample when the sizes differ) and of a blend
  // in linear light under a mask, each over a grid wider and taller than the destination.
  std::vector<std::vector<float4>> render(const Case& c) {
    const std::vector<float4> pixels = test_image(c.width, c.height);
    Texture source(c.width, c.height, c.source), overlay(c.width, c.height, c.source);
    Texture mask(c.width, c.height, c.source);
    source.upload(pixels);
    std::vector<float4> reversed(pixels.rbegin(), pixels.rend());
    overlay.upload(reversed);
    mask.upload(reversed);
    Texture copy(c.width, c.height, c.destination), resampled(c.width * 2 / 3 + 1, c.height + 3, c.destination);
    Texture blended(c.width, c.height, c.destination);
    EXPECT_EQ(launch("kernel_korvanta_pass", {source.record(), copy.record()}, c.width, c.height), CUDA_SUCCESS);
    EXPECT_EQ(launch("kernel_korvanta_pass", {source.record(), resampled.record()}, resampled.width(),
                     resampled.height()),
              CUDA_SUCCESS);
    bool has_mask = true;
    float opacity = 0.6f;
    int linear = 0, masked = 1;
    EXPECT_EQ(launch("kernel_blend",
                     {source.record(), blended.record(), overlay.record(), &has_mask, &opacity, &linear, &masked,
                      mask.record()},
                     c.width, c.height),
              CUDA_SUCCESS);
    return {copy.download(), resampled.download(), blended.download()};
  }

  // A float image into a half texture and back (kernel_buffer_to_texture, kernel_texture_to_buffer):
  // what the texture holds and what comes back.
  std::vector<std::vector<float4>> through_half(const std::vector<float4>& pixels, int width, int height) {
    const size_t bytes = pixels.size() * sizeof(float4);
    void* in = nullptr;
    void* out = nullptr;
    EXPECT_EQ(cudaMalloc(&in, bytes), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&out, bytes), cudaSuccess);
    EXPECT_EQ(cudaMemcpyAsync(in, pixels.data(), bytes, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
    Texture half(width, height, Format::Half);
    EXPECT_EQ(launch("kernel_buffer_to_texture", {&in, half.record()}, width, height), CUDA_SUCCESS);
    EXPECT_EQ(launch("kernel_texture_to_buffer", {half.record(), &out}, width, height), CUDA_SUCCESS);
    std::vector<float4> back(pixels.size());
    EXPECT_EQ(cudaMemcpyAsync(back.data(), out, bytes, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
    EXPECT_EQ(cudaFree(in), cudaSuccess);
    EXPECT_EQ(cudaFree(out), cudaSuccess);
    return {half.download(), back};
  }

  void reload(bool strict, bool baseline) {
    cuda_host::Config config = cuda_host::current_config();
    config.strict = strict;
    config.baseline_module = baseline;
    cuda_host::configure(config);
    ASSERT_EQ(cuModuleLoad(&module_, KORVANTA_MODULE_PATH), CUDA_SUCCESS);
  }
};

bool same_bits(const std::vector<float4>& a, const std::vector<float4>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float4)) == 0;
}

TEST_F(RowLoopTest, StrictReleaseAndBaselineRunsGiveTheSamePixels) {
  const Case cases[] = {{"float", Format::Float, Format::Float, 37, 21},
                        {"half", Format::Half, Format::Half, 19, 40},
                        {"half into float", Format::Half, Format::Float, 33, 17},
                        {"8-bit into half", Format::Unorm8, Format::Half, 18, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reload(true, false);
    const auto strict = render(c);
    reload(false, false);
    const auto release = render(c);
    reload(true, true);
    const auto baseline = render(c);
    for (size_t k = 0; k < strict.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(same_bits(strict[k], release[k]));
      EXPECT_TRUE(same_bits(strict[k], baseline[k]));
    }
  }
}

// The release runs convert two pixels at once from the first 16-byte aligned pixel of each row:
// odd widths move that pixel from row to row and leave a last odd one, a large frame is written
// around the caches, and values beyond the half range, infinities and NaN take the clamp.
TEST_F(RowLoopTest, ConvertersThroughHalfGiveTheSameBitsInEveryRun) {
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 65520.0f, -1e6f, 1.0f / 3.0f, 1e-7f, -0.0f};
  for (const auto [w, h] : {std::pair{13, 6}, std::pair{37, 5}, std::pair{1023, 520}}) {
    SCOPED_TRACE(w);
    std::vector<float4> pixels = test_image(w, h);
    for (size_t i = 0; i < pixels.size(); i += 7) {
      pixels[i].x = specials[i % 8];
      pixels[i].w = specials[(i + 3) % 8];
    }
    reload(true, false);
    const auto strict = through_half(pixels, w, h);
    reload(false, false);
    const auto release = through_half(pixels, w, h);
    reload(false, true);
    const auto baseline = through_half(pixels, w, h);
    for (size_t k = 0; k < strict.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(same_bits(strict[k], release[k]));
      EXPECT_TRUE(same_bits(strict[k], baseline[k]));
    }
    EXPECT_EQ(strict[1][49].x, 65504.0f);  // infinity clamped to the largest half
    EXPECT_EQ(strict[1][0].x, -65504.0f);  // NaN takes the lower limit
  }
}

}  // namespace
}  // namespace korvanta::module::testing
