// The row forms of the morphology, fast-blur and edge kernels give every pixel the bits of the
// kernel's body: their launches run in the shuffled block order (the bodies) and in launch order
// (the row forms) in the strict and the release mode of either build of the module, on float
// and half-float textures mixed, widths that leave a partial vector at the end of a row, and
// neighbourhoods that reach past the edges.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <korvanta/module/halation_layout.h>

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

// The same bits in every channel, or NaN in both: the compiler keeps no NaN's sign or payload
// (it may swap the operands of a sum).
bool same(float4 a, float4 b) {
  const float pa[] = {a.x, a.y, a.z, a.w}, pb[] = {b.x, b.y, b.z, b.w};
  for (int c = 0; c < 4; ++c) {
    if (std::memcmp(&pa[c], &pb[c], sizeof(float)) != 0 && !(std::isnan(pa[c]) && std::isnan(pb[c]))) return false;
  }
  return true;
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

  // The pixels `render` gives in launch order, in the strict and the release mode, the bits of
  // those of the shuffled block order, in each build of the module.
  void expect_rows_as_bodies(const std::function<std::vector<float4>()>& render) {
    for (const bool baseline : {false, true}) {
      SCOPED_TRACE(baseline ? "baseline" : "x86-64-v3");
      configure(true, baseline, true);
      const std::vector<float4> bodies = render();
      for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "release");
        configure(strict, baseline, false);
        const std::vector<float4> rows = render();
        ASSERT_EQ(rows.size(), bodies.size());
        for (size_t i = 0; i < rows.size(); ++i) {
          ASSERT_TRUE(same(rows[i], bodies[i])) << "pixel " << i;
        }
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

TEST_F(LineKernelsTest, EdgeRowsGiveTheBodysBits) {
  // Whole and fractional sampling distances, one reaching past a narrow picture's edges.
  const struct {
    int w, h;
    float width;
  } cases[] = {{37, 9, 3.0f}, {37, 9, 0.7f}, {5, 4, 3.0f}, {24, 13, 1.5f}};
  for (const auto& c : cases)
    for (const Format in : formats)
      for (const Format out : formats) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " w " << c.width << " " << name(in) << " into "
                                          << name(out));
        const std::vector<float4> pixels = noisy_image(c.w, c.h);
        expect_rows_as_bodies([&] {
          Texture smoothed(c.w, c.h, in), edges(c.w, c.h, out);
          smoothed.upload(pixels);
          float width = c.width, strength = 4.0f;
          EXPECT_EQ(launch("kernel_derivative_edges", {smoothed.record(), edges.record(), &width, &strength}, c.w, c.h),
                    CUDA_SUCCESS);
          return edges.download();
        });
      }
}

// At a whole sampling distance the samples are texels, mirrored at the edges.
TEST_F(LineKernelsTest, EdgeStrengthFollowsTheLuminanceDifferences) {
  const int w = 21, h = 7, d = 2;
  std::vector<float4> pixels = noisy_image(w, h);
  for (float4& p : pixels) p.y = p.y != p.y ? 0.5f : p.y, p.x = std::min(p.x, 2.0f);
  Texture smoothed(w, h, Format::Float), edges(w, h, Format::Float);
  smoothed.upload(pixels);
  float width = static_cast<float>(d), strength = 3.0f;
  ASSERT_EQ(launch("kernel_derivative_edges", {smoothed.record(), edges.record(), &width, &strength}, w, h),
            CUDA_SUCCESS);
  const auto mirror = [](int i, int n) { return i < 0 ? -1 - i : i >= n ? 2 * n - 1 - i : i; };
  const auto luma = [&](int x, int y) {
    const float4 p = pixels[mirror(y, h) * w + mirror(x, w)];
    return 0.2126 * p.x + 0.7152 * p.y + 0.0722 * p.z;
  };
  const std::vector<float4> out = edges.download();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double gx = luma(x + d, y) - luma(x - d, y), gy = luma(x, y + d) - luma(x, y - d);
      const double e = 1.0 - std::exp(-3.0 * 0.5 * std::sqrt(gx * gx + gy * gy));
      const float4 p = out[y * w + x];
      ASSERT_NEAR(p.x, e, 2e-6) << x << "," << y;
      ASSERT_EQ(p.x, p.y);
      ASSERT_EQ(p.x, p.z);
      ASSERT_EQ(p.w, 1.0f);
    }
}

// The chromatic-aberration kernels sample their working textures in lanes: a mask and
// surroundings of the working size under a full-size picture, of the picture's size, and a run
// without any mask.
TEST_F(LineKernelsTest, SampledRowsGiveTheBodysBits) {
  const struct {
    int w, h, mw, mh;
  } sizes[] = {{40, 12, 13, 4}, {37, 9, 37, 9}, {29, 5, 29, 5}};
  for (const auto& c : sizes)
    for (const Format f : formats) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " working " << c.mw << "x" << c.mh << " " << name(f));
      const std::vector<float4> picture = noisy_image(c.w, c.h);
      std::vector<float4> mask = noisy_image(c.mw, c.mh), surroundings = noisy_image(c.mw, c.mh);
      std::reverse(surroundings.begin(), surroundings.end());
      for (size_t i = 0; i < mask.size(); ++i) {
        if (static_cast<int>(i) % c.mw < c.mw / 2) mask[i] = make_float4(0.0f, 0.0f, 0.0f, 1.0f);
      }
      expect_rows_as_bodies([&] {
        Texture source(c.w, c.h, Format::Float), destination(c.w, c.h, Format::Float);
        Texture m(c.mw, c.mh, f), averaged(c.mw, c.mh, f);
        source.upload(picture);
        m.upload(mask);
        averaged.upload(surroundings);
        EXPECT_EQ(launch("kernel_ca_reduction", {source.record(), destination.record(), m.record(), averaged.record()},
                         c.w, c.h),
                  CUDA_SUCCESS);
        return destination.download();
      });
      expect_rows_as_bodies([&] {
        Texture source(c.mw, c.mh, f), destination(c.mw, c.mh, Format::Float), edges(c.mw, c.mh, f),
            blurred(c.mw, c.mh, f);
        source.upload(surroundings);
        edges.upload(mask);
        blurred.upload(mask);
        float amount = 1.0f, spread = 0.75f;
        EXPECT_EQ(launch("kernel_ca_reduction_overlay",
                         {source.record(), destination.record(), edges.record(), blurred.record(), &amount, &spread},
                         c.mw, c.mh),
                  CUDA_SUCCESS);
        return destination.download();
      });
    }
}

// The halation's row filter and layer pass: a working image with the two reduced regions and one
// without, light in part of the spread texture only (eight-pixel runs without light skip the
// roll-off), destinations whose width is not a multiple of 8, frames of half floats and of floats
// beside the half-float working textures. The row-filtered plane and the frame.
TEST_F(LineKernelsTest, HalationRowsAndLayerRowsGiveTheBodysBits) {
  const struct {
    int ww, wh, w, h;
  } sizes[] = {{264, 120, 301, 37}, {40, 24, 45, 26}};
  for (const auto& c : sizes)
    for (const Format f : formats) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " working " << c.ww << "x" << c.wh << " " << name(f));
      const auto l = halation_layout::of(c.ww, c.wh);
      std::vector<float4> light = noisy_image(l.texture_width, l.texture_height);
      for (size_t i = 0; i < light.size(); ++i) {
        const int x = static_cast<int>(i) % l.texture_width;
        const float4 t = light[i];
        light[i] = x < l.texture_width / 3 ? make_float4(t.x / 256, t.y / 256, t.z / 256, 1) : make_float4(0, 0, 0, 1);
      }
      const std::vector<float4> picture = noisy_image(c.w, c.h);
      expect_rows_as_bodies([&] {
        Texture source(c.w, c.h, f), destination(c.w, c.h, f), base(c.ww, c.wh, Format::Half),
            spread(l.texture_width, l.texture_height, Format::Half), mask(1, 1, Format::Half), gate(1, 1, Format::Half);
        source.upload(picture);
        spread.upload(light);
        void* rows = nullptr;
        const size_t count = static_cast<size_t>(c.w) * l.texture_height;
        EXPECT_EQ(cudaMalloc(&rows, count * sizeof(float4)), cudaSuccess);
        int width = c.w, height = l.texture_height;
        EXPECT_EQ(launch("kernel_halation_rows", {spread.record(), &rows, base.record(), &width, &height}, width, height),
                  CUDA_SUCCESS);
        bool mask_view = false;
        float opacity = 0.8f, threshold = 0.8f, low = 0.0f, high = 0.81f, global = 0.225f, strength = 0.5f, blue = 0.3f,
              power = 0.5f;
        EXPECT_EQ(launch("kernel_halation_layer",
                         {source.record(), destination.record(), base.record(), &rows, mask.record(), &mask_view,
                          &opacity, &threshold, &low, &high, &global, &strength, &blue, &power, gate.record(), &width,
                          &height},
                         c.w, c.h),
                  CUDA_SUCCESS);
        std::vector<float4> out(count);
        EXPECT_EQ(cudaMemcpyAsync(out.data(), rows, count * sizeof(float4), cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
        EXPECT_EQ(cudaFree(rows), cudaSuccess);
        const std::vector<float4> frame = destination.download();
        out.insert(out.end(), frame.begin(), frame.end());
        return out;
      });
    }
}

// The halation's sums of spread light: blocks of the source well below the onset, near it and above
// it, with a NaN; half and float texels; a width that leaves a partial block at the right edge; a
// source of twice the working size (sampled); a negative smoothing, which computes every block.
TEST_F(LineKernelsTest, HalationSumsRowsGiveTheBodysBits) {
  const struct {
    int w, h, ww, wh;
    float amount;
  } cases[] = {{267, 120, 267, 120, 0.35f}, {264, 121, 264, 121, 0.0f}, {528, 240, 264, 120, 0.5f},
               {264, 120, 264, 120, -0.5f}};
  for (const auto& c : cases)
    for (const Format f : formats) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " working " << c.ww << "x" << c.wh << " amount "
                                        << c.amount << " " << name(f));
      std::vector<float4> picture = noisy_image(c.w, c.h);
      for (size_t i = 0; i < picture.size(); ++i) {
        const int x = static_cast<int>(i) % c.w, y = static_cast<int>(i) / c.w;
        // Most blocks dark; one in three of the others brighter than the onset.
        const float scale = (x / 16 + y / 16) % 5 != 0 ? 0.3f : (x / 16) % 3 == 0 ? 1.0f : 0.62f;
        picture[i] = make_float4(picture[i].x * scale, picture[i].y * scale, picture[i].z * scale, picture[i].w);
        // Lone bright pixels at the ends of dark blocks' rows (in even 16 x 16 tiles), and bright
        // alpha, which spreads nothing.
        const int block = x / 8 + y / 8;
        const int tile = (x / 16 + y / 16) % 4;
        if (scale == 0.3f && tile % 2 == 0 && y % 8 == 5 &&
            ((x % 16 == 7 && block % 3 == 0) || (x % 16 == 8 && block % 3 == 2)))
          picture[i] = make_float4(0.2f, 0.95f, 0.1f, 1.0f);
        if (scale == 0.3f && y % 8 == 2 && block % 3 == 1) picture[i].w = 4.0f;
        // Lone bright columns at the ends of a twice-reduced block (in odd tiles): one texel of
        // each of its samples there.
        if (scale == 0.3f && y % 16 >= 10 && y % 16 <= 11 && ((x % 16 == 0 && tile == 1) || (x % 16 == 15 && tile == 3)))
          picture[i] = make_float4(4.0f, 0.5f, 0.2f, 1.0f);
      }
      const auto l = halation_layout::of(c.ww, c.wh);
      expect_rows_as_bodies([&] {
        Texture source(c.w, c.h, f);
        source.upload(picture);
        void* sums = nullptr;
        const size_t count = static_cast<size_t>(l.width) * l.height;
        EXPECT_EQ(cudaMalloc(&sums, count * sizeof(float4)), cudaSuccess);
        int width = l.width, height = l.height, ww = c.ww, wh = c.wh;
        float amount = c.amount, low = 0.2f, high = 0.81f;
        EXPECT_EQ(launch("kernel_halation_sums",
                         {source.record(), &sums, &width, &height, &ww, &wh, &amount, &low, &high}, width, height),
                  CUDA_SUCCESS);
        std::vector<float4> out(count);
        EXPECT_EQ(cudaMemcpyAsync(out.data(), sums, count * sizeof(float4), cudaMemcpyDeviceToHost, nullptr),
                  cudaSuccess);
        EXPECT_EQ(cudaFree(sums), cudaSuccess);
        // Some blocks have light to spread.
        EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const float4& t) { return t.x > 0.0f; }));
        return out;
      });
    }
}

}  // namespace
}  // namespace korvanta::module::testing
