// The row forms of the morphology, fast-blur and edge kernels give every pixel the bits of the
// kernel's body: their launches run in the shuffled block order (the bodies) and in launch order
// (the row forms) in the strict mode, the release mode and the baseline x86-64 build, on float
// and half-float textures mixed, widths that leave a partial vector at the end of a row, and
// neighbourhoods that reach past the edges.

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

namespace korvanta::module::testing {
namespace {

// Values in [-0.25, 1.25) with grey pixels, ties between neighbours, a NaN and an infinity.
std::vector<float4> noisy_image(int w, int h) {
  std::vector<float4> pixels(static_cast<size_t>(w) * h);
  unsigned s = 12345u;
  const auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f * 1.5f - 0.25f;
  };
  for (size_t i = 0; i < pixels.size(); ++i) {
    const float r = next(), g = next(), b = next(), a = next();
    pixels[i] = i % 5 == 0 ? make_float4(r, r, r, a) : make_float4(r, g, b, a);
    if (i % 7 == 3 && i > 0) pixels[i] = pixels[i - 1];
  }
  pixels[pixels.size() / 2].y = std::numeric_limits<float>::quiet_NaN();
  pixels[pixels.size() / 3].x = std::numeric_limits<float>::infinity();
  return pixels;
}

class LineKernelsTest : public ModuleTest {
 protected:
  void configure(bool strict, bool baseline, bool shuffled) {
    cuda_host::Config config = cuda_host::current_config();
    config.strict = strict;
    config.baseline_module = baseline;
    config.shuffle_blocks = shuffled;
    cuda_host::configure(config);
    ASSERT_EQ(cuModuleLoad(&module_, KORVANTA_MODULE_PATH), CUDA_SUCCESS);
  }

  // The pixels `render` gives in every run, byte for byte those of the bodies.
  void expect_rows_as_bodies(const std::function<std::vector<float4>()>& render) {
    configure(true, false, true);
    const std::vector<float4> bodies = render();
    const struct {
      const char* what;
      bool strict, baseline;
    } runs[] = {{"strict", true, false}, {"release", false, false}, {"baseline", false, true}};
    for (const auto& r : runs) {
      SCOPED_TRACE(r.what);
      configure(r.strict, r.baseline, false);
      const std::vector<float4> rows = render();
      ASSERT_EQ(rows.size(), bodies.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(std::memcmp(&rows[i], &bodies[i], sizeof(float4)), 0) << "pixel " << i;
      }
    }
  }
};

const Format formats[] = {Format::Float, Format::Half};

TEST_F(LineKernelsTest, MorphologyRowsGiveTheBodysBits) {
  const struct {
    int w, h;
  } sizes[] = {{37, 9}, {5, 4}, {16, 3}};
  for (const char* kernel : {"kernel_dilate", "kernel_erode", "kernel_saturation_average"})
    for (const auto& size : sizes)
      for (const Format in : formats)
        for (const Format out : formats)
          for (int radius : {0, 1, 3})
            for (const int2 direction : {make_int2(1, 0), make_int2(0, 1)}) {
              SCOPED_TRACE(::testing::Message() << kernel << " " << size.w << "x" << size.h << " " << name(in)
                                                << " into " << name(out) << " r" << radius << " ("
                                                << direction.x << "," << direction.y << ")");
              const std::vector<float4> pixels = noisy_image(size.w, size.h);
              expect_rows_as_bodies([&] {
                Texture source(size.w, size.h, in), destination(size.w, size.h, out);
                source.upload(pixels);
                int r = radius;
                int2 d = direction;
                EXPECT_EQ(launch(kernel, {source.record(), destination.record(), &r, &d}, size.w, size.h),
                          CUDA_SUCCESS);
                return destination.download();
              });
            }
}

TEST_F(LineKernelsTest, MorphologyBetweenSizesRunsTheBody) {
  const std::vector<float4> pixels = noisy_image(23, 11);
  for (const char* kernel : {"kernel_dilate", "kernel_saturation_average"}) {
    SCOPED_TRACE(kernel);
    expect_rows_as_bodies([&] {
      Texture source(23, 11, Format::Float), destination(17, 13, Format::Half);
      source.upload(pixels);
      int r = 2;
      int2 d = make_int2(1, 0);
      EXPECT_EQ(launch(kernel, {source.record(), destination.record(), &r, &d}, 17, 13), CUDA_SUCCESS);
      return destination.download();
    });
  }
}

// Pairs of taps in device memory.
struct Taps {
  std::vector<float> weights, offsets;
  void* w = nullptr;
  void* o = nullptr;
  Taps(std::vector<float> wv, std::vector<float> ov) : weights(std::move(wv)), offsets(std::move(ov)) {
    const size_t bytes = sizeof(float) * std::max<size_t>(weights.size(), 1);
    EXPECT_EQ(cudaMalloc(&w, bytes), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&o, bytes), cudaSuccess);
    EXPECT_EQ(cudaMemcpyAsync(w, weights.data(), sizeof(float) * weights.size(), cudaMemcpyHostToDevice, nullptr), cudaSuccess);
    EXPECT_EQ(cudaMemcpyAsync(o, offsets.data(), sizeof(float) * offsets.size(), cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  }
  ~Taps() {
    cudaFree(w);
    cudaFree(o);
  }
  int count() const { return static_cast<int>(weights.size()); }
};

TEST_F(LineKernelsTest, BlurPassRowsGiveTheBodysBits) {
  // One pair between two texels; three with a whole offset (a pair of single texels) and one
  // reaching five texels out.
  const Taps one({0.5f}, {0.6f}), three({0.25f, 0.15f, 0.1f}, {0.4f, 2.0f, 4.7f});
  const struct {
    int w, h;
  } sizes[] = {{37, 9}, {5, 4}, {24, 13}};
  for (const Taps* taps : {&one, &three})
    for (const auto& size : sizes)
      for (const Format in : formats)
        for (const Format out : formats)
          for (const float2 direction : {make_float2(1, 0), make_float2(0, 1)}) {
            SCOPED_TRACE(::testing::Message() << taps->count() << " pairs " << size.w << "x" << size.h << " "
                                              << name(in) << " into " << name(out) << " (" << direction.x << ","
                                              << direction.y << ")");
            const std::vector<float4> pixels = noisy_image(size.w, size.h);
            expect_rows_as_bodies([&] {
              Texture source(size.w, size.h, in), destination(size.w, size.h, out);
              source.upload(pixels);
              void* w = taps->w;
              void* o = taps->o;
              int count = taps->count();
              float2 d = direction;
              EXPECT_EQ(launch("kernel_convolve2_line", {source.record(), destination.record(), &w, &o, &count, &d},
                               size.w, size.h),
                        CUDA_SUCCESS);
              return destination.download();
            });
          }
}

TEST_F(LineKernelsTest, BlurPassBetweenSizesOrAslantRunsTheBody) {
  const Taps taps({0.25f, 0.15f}, {0.4f, 2.5f});
  const std::vector<float4> pixels = noisy_image(23, 11);
  const struct {
    int w, h;
    float2 direction;
  } cases[] = {{17, 13, make_float2(1, 0)}, {23, 11, make_float2(0.6f, 0.8f)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " (" << c.direction.x << "," << c.direction.y << ")");
    expect_rows_as_bodies([&] {
      Texture source(23, 11, Format::Half), destination(c.w, c.h, Format::Float);
      source.upload(pixels);
      void* w = taps.w;
      void* o = taps.o;
      int count = taps.count();
      float2 d = c.direction;
      EXPECT_EQ(launch("kernel_convolve2_line", {source.record(), destination.record(), &w, &o, &count, &d}, c.w, c.h),
                CUDA_SUCCESS);
      return destination.download();
    });
  }
}

}  // namespace
}  // namespace korvanta::module::testing
