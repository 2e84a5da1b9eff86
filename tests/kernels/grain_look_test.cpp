// The look of film grain on small synthetic frames: it averages out on a flat patch, follows the
// amount and the tone responses, keeps its size and strength at every render scale, is the same
// on every render of a frame, and leaves the image alone where it adds nothing.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <numeric>

#include <gmock/gmock.h>

#include <korvanta/kernels/film_grain_kernel.h>
#include <korvanta/kernels/scan_grain_kernel.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

struct Frame {
  std::size_t width, height;
  std::vector<Pixel> pixels;
};

// Small frames stand for full-size ones: the canvas keeps its ratio to a frame of 1080 rows.
constexpr float canvas_shrink = 20.0f;

State grain_state(float amount = 20, double frame_time = 0) {
  State s;
  s.grain_options.enabled = true;
  s.grain_options.amount.value = amount;
  s.grain_options.canvas_size = {5200 / canvas_shrink, 3100 / canvas_shrink};
  s.grain_options.frame_time = frame_time;
  return s;
}

template <class K = FilmGrainKernel>
Frame run(const void* queue, const State& state, const Frame& in) {
  auto source = make_texture(queue, in.width, in.height, in.pixels);
  auto destination = make_texture(queue, in.width, in.height);
  K kernel(queue, state, nullptr, nullptr);
  kernel.process(source, destination);
  return {in.width, in.height, read(destination)};
}

Frame grey(std::size_t width, std::size_t height, float v) { return {width, height, flat(width, height, {v, v, v, 1})}; }

// A frame of every tone: a ramp across, some colour down.
Frame textured(std::size_t width, std::size_t height) {
  Frame f{width, height, std::vector<Pixel>(width * height)};
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const float t = (x + 0.5f) / width;
      f.pixels[y * width + x] = {t, t * (0.5f + 0.5f * y / height), 1 - t, 1};
    }
  return f;
}

std::vector<float> red(const Frame& f) {
  std::vector<float> out;
  for (const Pixel& p : f.pixels) out.push_back(p.r);
  return out;
}

double mean(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }

double deviation(const std::vector<float>& v) {
  const double m = mean(v);
  double s = 0;
  for (float x : v) s += (x - m) * (x - m);
  return std::sqrt(s / v.size());
}

// The red channel reduced by two in each direction (2 x 2 means).
Frame halve(const Frame& f) {
  Frame out{f.width / 2, f.height / 2, std::vector<Pixel>(f.width / 2 * (f.height / 2))};
  for (std::size_t y = 0; y < out.height; ++y)
    for (std::size_t x = 0; x < out.width; ++x) {
      float r = 0;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) r += f.pixels[(2 * y + j) * f.width + 2 * x + i].r;
      out.pixels[y * out.width + x] = {r / 4, 0, 0, 1};
    }
  return out;
}

// The horizontal and vertical lag, in pixels, at which the red grain's autocorrelation falls to
// one half, averaged.
double correlation_length(const Frame& f) {
  const std::vector<float> v = red(f);
  const double m = mean(v), var = deviation(v) * deviation(v);
  auto correlation = [&](int dx, int dy) {
    double s = 0;
    std::size_t n = 0;
    for (std::size_t y = 0; y + dy < f.height; ++y)
      for (std::size_t x = 0; x + dx < f.width; ++x, ++n)
        s += (v[y * f.width + x] - m) * (v[(y + dy) * f.width + x + dx] - m);
    return s / n / var;
  };
  // Between the lags around the crossing, log(correlation) is taken as linear in lag squared, as
  // for a gaussian, which a coarse sampling of the fall would otherwise overestimate.
  double total = 0;
  for (const bool across : {true, false}) {
    double previous = 1;
    for (int lag = 1; lag < 40; ++lag) {
      const double c = across ? correlation(lag, 0) : correlation(0, lag);
      if (c <= 0.5) {
        const double a = std::log(previous), b = std::log(std::max(c, 1e-6));
        const double d0 = lag - 1, d1 = lag;
        total += std::sqrt(d0 * d0 + (std::log(0.5) - a) / (b - a) * (d1 * d1 - d0 * d0));
        break;
      }
      previous = c;
    }
  }
  return total / 2;
}

class GrainLook : public testing::Test {
 protected:
  const void* queue = make_queue();
};

TEST_F(GrainLook, AFlatPatchKeepsItsMeanWhileTheGrainGrowsWithTheAmount) {
  const Frame in = grey(96, 54, 0.5f);
  double previous = 0;
  for (const float amount : {5.0f, 20.0f, 50.0f, 100.0f}) {
    SCOPED_TRACE(amount);
    const std::vector<float> out = red(run(queue, grain_state(amount), in));
    EXPECT_NEAR(mean(out), 0.5, 0.005);
    EXPECT_GT(deviation(out), previous * 1.2);
    previous = deviation(out);
  }
  // At the defaults the grain shows (several 8-bit code values) without drowning the picture.
  const double d = deviation(red(run(queue, grain_state(), in)));
  EXPECT_GT(d, 2.0 / 255);
  EXPECT_LT(d, 0.05);
}

TEST_F(GrainLook, ColourGrainDiffersPerChannelAndMonochromeGrainDoesNot) {
  const Frame in = grey(48, 27, 0.5f);
  State mono = grain_state(50);
  mono.grain_options.color.value = 0;
  for (const Pixel& p : run(queue, mono, in).pixels) {
    EXPECT_FLOAT_EQ(p.r, p.g);
    EXPECT_FLOAT_EQ(p.g, p.b);
  }
  State colour = grain_state(50);
  colour.grain_options.color.value = 100;
  const Frame out = run(queue, colour, in);
  const auto differs = std::count_if(out.pixels.begin(), out.pixels.end(),
                                     [](const Pixel& p) { return std::abs(p.r - p.g) > 1e-3f; });
  EXPECT_GT(differs, static_cast<long>(out.pixels.size() / 2));
}

TEST_F(GrainLook, EachToneResponseSetsTheGrainOfItsTones) {
  struct Row {
    const char* name;
    float value;
    states::Bounded states::Grain::*response;
  } rows[] = {{"shadows", 0.08f, &states::Grain::shadows},
              {"midtones", 0.5f, &states::Grain::midtones},
              {"highlights", 0.92f, &states::Grain::highlights}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Frame in = grey(64, 36, row.value);
    State low = grain_state(60), high = grain_state(60);
    (low.grain_options.*row.response).value = 0;
    (high.grain_options.*row.response).value = 100;
    const double relative_low = deviation(red(run(queue, low, in))) / row.value;
    const double relative_high = deviation(red(run(queue, high, in))) / row.value;
    EXPECT_GT(relative_high, 2 * relative_low);
  }
}

TEST_F(GrainLook, HasTheSameSizeAndStrengthAtEveryRenderScale) {
  for (const float size : {1.0f, 20.0f}) {
    SCOPED_TRACE(size);
    State s = grain_state(40);
    s.grain_options.scale.value = size;
    const Frame small = run(queue, s, grey(96, 54, 0.5f));
    const Frame large = run(queue, s, grey(192, 108, 0.5f));
    const Frame reduced = halve(large);
    EXPECT_NEAR(deviation(red(reduced)) / deviation(red(small)), 1.0, 0.1);
    EXPECT_NEAR((correlation_length(large) / 108) / (correlation_length(small) / 54), 1.0, 0.1)
        << correlation_length(large) << " " << correlation_length(small);
  }
}

TEST_F(GrainLook, AFrameRendersTheSameGrainEveryTimeAndTheNextFrameOther) {
  const Frame in = textured(64, 36);
  const Frame first = run(queue, grain_state(30, 100), in);
  const std::vector<Pixel> again = run(queue, grain_state(30, 100), in).pixels;
  EXPECT_EQ(std::memcmp(first.pixels.data(), again.data(), again.size() * sizeof(Pixel)), 0);
  const std::vector<Pixel> scan = run<ScanGrainKernel>(queue, grain_state(30, 100), in).pixels;
  // Other workers and any block order: the same bytes.
  for (const int workers : {1, 7}) {
    SCOPED_TRACE(workers);
    cuda_host::Config config = cuda_host::current_config();
    config.workers = workers;
    config.shuffle_blocks = true;
    cuda_host::configure(config);
    const auto film_out = run(queue, grain_state(30, 100), in).pixels;
    const auto scan_out = run<ScanGrainKernel>(queue, grain_state(30, 100), in).pixels;
    EXPECT_EQ(std::memcmp(film_out.data(), first.pixels.data(), film_out.size() * sizeof(Pixel)), 0);
    EXPECT_EQ(std::memcmp(scan_out.data(), scan.data(), scan.size() * sizeof(Pixel)), 0);
  }
  make_queue();  // back to the launch order for the other tests
  const std::vector<Pixel> next = run(queue, grain_state(30, 101), in).pixels;
  EXPECT_NE(std::memcmp(first.pixels.data(), next.data(), next.size() * sizeof(Pixel)), 0);
}

TEST_F(GrainLook, OneKernelRendersEachFrameAsAFreshOneDoes) {
  // The kernel keeps its grain texture from frame to frame, and makes a new one when the canvas
  // scale changes its size; it keeps the field of a frame rendered again with the same options:
  // every frame still gets its own field, whole.
  struct Render {
    double frame_time;
    float factor, rotation;
  };
  const Frame in = textured(64, 36);
  auto source = make_texture(queue, in.width, in.height, in.pixels);
  auto destination = make_texture(queue, in.width, in.height);
  FilmGrainKernel kernel(queue, grain_state(30, 100), source, destination);
  for (const auto& [frame_time, factor, rotation] :
       {Render{100.0, 1.0f, 1.0f}, Render{101.0, 1.0f, 1.0f}, Render{100.0, 1.0f, 1.0f}, Render{100.0, 1.0f, 1.0f},
        Render{100.0, 1.0f, 0.3f}, Render{100.0, 1.6f, 0.3f}, Render{100.0, 1.0f, 0.3f}}) {
    SCOPED_TRACE(testing::Message() << frame_time << " " << factor << " " << rotation);
    State s = grain_state(30, frame_time);
    s.grain_options.rotation = rotation;
    const auto shared = std::make_shared<std::vector<float>>(std::vector<float>{factor, factor});
    kernel.set_shared_params(shared);
    kernel.update(s);
    kernel.process();
    auto fresh_destination = make_texture(queue, in.width, in.height);
    FilmGrainKernel fresh(queue, s, source, fresh_destination);
    fresh.set_shared_params(shared);
    fresh.process();
    const std::vector<Pixel> kept = read(destination), made = read(fresh_destination);
    EXPECT_EQ(std::memcmp(kept.data(), made.data(), kept.size() * sizeof(Pixel)), 0);
  }
}

TEST_F(GrainLook, NoAmountGivesAnExactCopyOfTheSource) {
  const Frame in = textured(40, 24);
  for (const bool scan : {false, true}) {
    SCOPED_TRACE(scan ? "scan grain" : "film grain");
    const auto out = scan ? run<ScanGrainKernel>(queue, grain_state(0), in) : run(queue, grain_state(0), in);
    EXPECT_EQ(std::memcmp(out.pixels.data(), in.pixels.data(), in.pixels.size() * sizeof(Pixel)), 0);
  }
}

TEST_F(GrainLook, TheGateMaskKeepsGrainOffTheGate) {
  const std::size_t w = 40, h = 24;
  const Frame in = grey(w, h, 0.5f);
  std::vector<Pixel> gate(w * h, {1, 1, 1, 1});
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w / 2; ++x) gate[y * w + x] = {0, 0, 0, 1};
  auto source = make_texture(queue, w, h, in.pixels);
  auto destination = make_texture(queue, w, h);
  FilmGrainKernel kernel(queue, grain_state(60), nullptr, nullptr);
  kernel.set_overscan_mask(make_texture(queue, w, h, gate));
  kernel.process(source, destination);
  const std::vector<Pixel> out = read(destination);
  std::vector<float> open;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      if (x < w / 2 - 2) {
        EXPECT_NEAR(out[y * w + x].r, 0.5f, 1e-3f) << x << "," << y;  // the blur only
      }
      if (x >= w / 2 + 2) open.push_back(out[y * w + x].r);
    }
  EXPECT_GT(deviation(open), 0.005);
}

TEST_F(GrainLook, TheEightBitKernelsGiveTheSameLookWithinOneCodeValue) {
  const Frame in = textured(48, 27);
  const State s = grain_state(100);
  auto run_path = [&](bool is_8bit) {
    auto source = make_texture(queue, in.width, in.height, in.pixels);
    auto destination = make_texture(queue, in.width, in.height, in.pixels);
    TextureDesc desc = destination->get_desc();
    desc.width = 130;
    desc.height = 74;
    desc.pixel_format = is_8bit ? TextureDesc::rgba_8u : TextureDesc::rgba_half;
    auto grain = desc.make(queue);
    FilmGrainGenerator::Options options = grain_generator_options(s.grain_options);
    options.is_8bit = is_8bit;
    FilmGrainGenerator(queue, options, source, grain).process();
    impl::FilmGrainKernelImpl(queue, s, is_8bit, source, destination, grain, nullptr).process();
    return read(destination);
  };
  const std::vector<Pixel> full = run_path(false), eight = run_path(true);
  float worst = 0;
  for (std::size_t i = 0; i < full.size(); ++i)
    worst = std::max({worst, std::abs(full[i].r - eight[i].r), std::abs(full[i].g - eight[i].g),
                      std::abs(full[i].b - eight[i].b)});
  EXPECT_LE(worst, 1.0f / 255);
  EXPECT_NE(std::memcmp(full.data(), in.pixels.data(), full.size() * sizeof(Pixel)), 0);
}

// The grain field as a small CPU reference computes it in double precision: value noise of the
// hash bytes on a fine lattice and on a coarser one turned against it, of unit variance, the
// colour layers mixed into the shared one.
namespace reference {

std::uint32_t lattice_hash(int i, int j, std::uint32_t seed) {
  std::uint32_t h = (static_cast<std::uint32_t>(i) * 0x8da6b343u) ^ (static_cast<std::uint32_t>(j) * 0xd8163841u) ^ seed;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

std::array<double, 4> value_noise(double u, double v, std::uint32_t seed) {
  const double fu = std::floor(u), fv = std::floor(v);
  const int i = static_cast<int>(fu), j = static_cast<int>(fv);
  double a = u - fu, b = v - fv;
  a = a * a * (3 - 2 * a);
  b = b * b * (3 - 2 * b);
  const std::uint32_t h[4] = {lattice_hash(i, j, seed), lattice_hash(i + 1, j, seed), lattice_hash(i, j + 1, seed),
                              lattice_hash(i + 1, j + 1, seed)};
  const double weight[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
  std::array<double, 4> n{};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) n[c] += weight[k] * ((h[k] >> (8 * c) & 255u) - 127.5) * std::sqrt(3.0) / 127.5;
  return n;
}

// Red, green, blue and the shared grain of canvas texel (x, y).
Pixel film_grain(int x, int y, const FilmGrainGenerator::Options& o, float phase) {
  const std::uint32_t seed = static_cast<std::uint32_t>(phase * 16777216.0f) * 0x9e3779b9u + 0x632be5abu;
  const double px = x + 0.5, py = y + 0.5, inv = 1 / std::max(4.5 * o.scale, 0.25);
  const double c = std::cos(o.rotation) * inv, s = std::sin(o.rotation) * inv;
  const double cc = std::cos(o.rotation + 0.7) * inv / 2.13, cs = std::sin(o.rotation + 0.7) * inv / 2.13;
  const auto fine = value_noise(c * px - s * py, s * px + c * py, seed);
  const auto coarse = value_noise(cc * px - cs * py, cs * px + cc * py, seed ^ 0x5bd1e995u);
  const double w = 1 / std::max(o.cluster_size, 0.05f);
  std::array<double, 4> n{};
  for (int k = 0; k < 4; ++k) n[k] = (fine[k] + w * coarse[k]) * 35.0 / 26.0 / std::sqrt(1 + w * w);
  const double colour = std::clamp(o.color, 0.0f, 1.0f), norm = std::hypot(1 - colour, colour);
  const double m = (1 - colour) / norm, l = colour / norm;
  return {static_cast<float>(m * n[0] + l * n[1]), static_cast<float>(m * n[0] + l * n[2]),
          static_cast<float>(m * n[0] + l * n[3]), static_cast<float>(n[0])};
}

}  // namespace reference

TEST_F(GrainLook, TheGrainFieldMatchesTheReference) {
  const std::size_t width = 90, height = 52;
  auto source = make_texture(queue, width, height);
  auto grain = make_texture(queue, width, height);
  State s = grain_state(20, 7);
  s.grain_options.rotation = 0.4f;
  const FilmGrainGenerator::Options options = grain_generator_options(s.grain_options);
  FilmGrainGenerator(queue, options, source, grain).process();
  const std::vector<Pixel> field = read(grain);
  const float phase = film_grain_random_source().phase(s.grain_options.frame_time);
  float worst = 0;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const Pixel want = reference::film_grain(static_cast<int>(x), static_cast<int>(y), options, phase);
      const Pixel got = field[y * width + x];
      worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b),
                        std::abs(got.a - want.a)});
    }
  EXPECT_LT(worst, 1e-4f);
}

TEST(GrainRows, TheGeneratorsRowFormGivesEveryTexelWhatTheBodyGives) {
  // The launch order runs the generator eight texels at a time; the shuffled block order runs its
  // per-texel body. Widths that leave every count of texels for a row's last vector, and a texture
  // large enough to be written around the caches; turns that
  // put the lattice at negative coordinates; clusters and colour on and off; float, half and 8-bit
  // texels.
  struct Case {
    float rotation, scale, color;
    std::int32_t cluster_flag, color_flag;
  };
  const Case cases[] = {{0.0f, 1.0f, 0.5f, 1, 1}, {0.4f, 0.5f, 1.0f, 0, 1}, {2.5f, 1.4f, 0.3f, 1, 0}, {-1.2f, 0.8f, 0.0f, 1, 1}};
  for (const Case& c : cases)
    for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half, TextureDesc::rgba_8u})
      for (const auto& [width, height] : {std::pair<std::size_t, std::size_t>{90, 23}, {389, 23}, {45, 23}, {1030, 1030}}) {
        SCOPED_TRACE(testing::Message() << c.rotation << " " << format << " " << width);
        FilmGrainGenerator::Options options = grain_generator_options(grain_state(20, 3).grain_options);
        options.rotation = c.rotation;
        options.scale = c.scale;
        options.color = c.color;
        options.cluster_flag = c.cluster_flag;
        options.color_flag = c.color_flag;
        options.is_8bit = format == TextureDesc::rgba_8u;
        auto field = [&](bool shuffled) {
          const void* queue = make_queue(8, shuffled);
          auto source = make_texture(queue, width, height);
          TextureDesc desc = source->get_desc();
          desc.pixel_format = format;
          auto grain = desc.make(queue);
          FilmGrainGenerator(queue, options, source, grain).process();
          std::vector<float> bytes;  // 8-bit texels come packed, four to a float
          EXPECT_EQ(grain->get_bytes(bytes).code.value(), 0);
          return bytes;
        };
        const std::vector<float> rows = field(false), bodies = field(true);
        ASSERT_EQ(rows.size(), bodies.size());
        EXPECT_EQ(std::memcmp(rows.data(), bodies.data(), rows.size() * sizeof(float)), 0);
      }
  make_queue();  // back to the launch order for the other tests
}

TEST(GrainRows, TheResamplersRowFormGivesEveryPixelWhatTheBodyGives) {
  // The launch order lays the grain on eight pixels at a time; the shuffled block order runs the
  // per-pixel body. Footprints below one texel per pixel and of several texels (whose count varies
  // from pixel to pixel; eight of them spanning up to sixteen texels or more), grain enlarged, widths that leave every count of pixels for a row's last
  // vector, float and 8-bit grain, and a gate (which the row form leaves to the body).
  struct Case {
    std::size_t width, height, grain_width, grain_height;
    float size;
    bool gated;
  };
  const Case cases[] = {{90, 40, 130, 74, 1.0f, false}, {45, 20, 130, 74, 1.0f, false}, {389, 30, 130, 40, 1.0f, false},
                        {61, 33, 300, 170, 7.0f, false}, {61, 33, 300, 170, 1.0f, false},
                        {61, 33, 300, 170, 1.0f, true}};
  for (const Case& c : cases)
    for (const bool is_8bit : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.width << " " << c.grain_width << " " << c.size << " " << is_8bit);
      const Frame in = textured(c.width, c.height);
      State s = grain_state(100);
      s.grain_options.scale.value = c.size;
      std::vector<Pixel> gate(c.width * c.height, {1, 1, 1, 1});
      for (std::size_t i = 0; i < gate.size(); i += 3) gate[i] = {0.3f, 0.3f, 0.3f, 1};
      auto lay = [&](bool shuffled) {
        const void* queue = make_queue(8, shuffled);
        auto source = make_texture(queue, c.width, c.height);
        auto image = make_texture(queue, c.width, c.height, in.pixels);
        TextureDesc desc = image->get_desc();
        desc.width = c.grain_width;
        desc.height = c.grain_height;
        desc.pixel_format = is_8bit ? TextureDesc::rgba_8u : TextureDesc::rgba_half;
        auto grain = desc.make(queue);
        FilmGrainGenerator::Options options = grain_generator_options(s.grain_options);
        options.is_8bit = is_8bit;
        FilmGrainGenerator(queue, options, source, grain).process();
        impl::FilmGrainKernelImpl(queue, s, is_8bit, source, image, grain,
                                  c.gated ? make_texture(queue, c.width, c.height, gate) : nullptr)
            .process();
        return read(image);
      };
      const std::vector<Pixel> rows = lay(false), bodies = lay(true);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].r, bodies[i].r) << i;
        ASSERT_EQ(rows[i].g, bodies[i].g) << i;
        ASSERT_EQ(rows[i].b, bodies[i].b) << i;
        ASSERT_EQ(rows[i].a, bodies[i].a) << i;
      }
      EXPECT_NE(std::memcmp(rows.data(), in.pixels.data(), rows.size() * sizeof(Pixel)), 0);
    }
  make_queue();  // back to the launch order for the other tests
}

TEST(GrainRows, TheScanGrainsRowFormGivesEveryPixelWhatTheBodyGives) {
  // The launch order lays scan grain on eight pixels at a time; the shuffled block order runs the
  // per-pixel body. Widths that leave every count of pixels for a row's last vector; turns, colour
  // and amounts; float and half-float frames.
  struct Case {
    float amount, rotation;
    bool colored;
  };
  const Case cases[] = {{30, 1.0f, true}, {90, -2.5f, false}, {60, 0.0f, true}};
  for (const Case& c : cases)
    for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half})
      for (const std::size_t width : {std::size_t{90}, std::size_t{389}, std::size_t{45}}) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << format << " " << width);
        const Frame in = textured(width, 21);
        State s = grain_state(c.amount, 7);
        s.grain_options.type = 1;
        s.grain_options.rotation = c.rotation;
        s.grain_options.is_colored = c.colored;
        auto lay = [&](bool shuffled) {
          const void* queue = make_queue(8, shuffled);
          auto source = make_texture(queue, width, in.height, {}, format);
          auto destination = make_texture(queue, width, in.height, {}, format);
          auto image = make_texture(queue, width, in.height, in.pixels);
          PassKernel(queue, image, source).process();
          ScanGrainKernel(queue, s, source, destination).process();
          std::vector<float> bytes;
          EXPECT_EQ(destination->get_bytes(bytes).code.value(), 0);
          return bytes;
        };
        const std::vector<float> rows = lay(false), bodies = lay(true);
        ASSERT_EQ(rows.size(), bodies.size());
        EXPECT_EQ(std::memcmp(rows.data(), bodies.data(), rows.size() * sizeof(float)), 0);
      }
  make_queue();  // back to the launch order for the other tests
}

TEST_F(GrainLook, ScanGrainAveragesOutAndFollowsTheAmount) {
  const Frame in = grey(96, 54, 0.5f);
  State s = grain_state(20);
  s.grain_options.type = 1;
  const std::vector<float> low = red(run<ScanGrainKernel>(queue, s, in));
  s.grain_options.amount.value = 80;
  const std::vector<float> high = red(run<ScanGrainKernel>(queue, s, in));
  EXPECT_NEAR(mean(low), 0.5, 0.005);
  EXPECT_NEAR(mean(high), 0.5, 0.005);
  EXPECT_GT(deviation(low), 2.0 / 255);
  EXPECT_GT(deviation(high), 1.5 * deviation(low));
}

}  // namespace
}  // namespace korvanta::test
