// The look of film damage: marks composited in linear light (dark on a positive, bright when
// negative), kept inside the gate mask, placed at the same relative positions and sizes at every
// render scale, the same on every render of a frame, and an exact copy where nothing is drawn.

#include <algorithm>
#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/assets/patch_repository.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/kernels/film_damage_kernel.h>
#include <korvanta/kernels/patch_kernel.h>
#include <korvanta/module/args/damage.h>
#include <korvanta/module/kernel_names.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

namespace arg = module::patch_overlay;

float decode(float v) { return std::pow(v, 2.2f); }
float encode(float v) { return std::pow(v, 1.0f / 2.2f); }

State damage_state(double frame_time = 3, bool freeze = false) {
  State s;
  s.film_damage.enabled = true;
  s.film_damage.amount_jitter = false;
  s.film_damage.freeze = freeze;
  s.film_damage.frame_time = frame_time;
  auto types = s.film_damage.get_damage_types();
  for (auto& t : types) t.amount.value = t.id == "scratches" ? 4 : 10;
  s.film_damage.damage_types = types;
  return s;
}

std::vector<Pixel> render(const void* queue, const State& state, std::size_t w, std::size_t h,
                          const std::vector<Pixel>& in) {
  auto source = make_texture(queue, w, h, in);
  auto destination = make_texture(queue, w, h);
  FilmDamageKernel(queue, state, source, destination).process();
  return read(destination);
}

std::vector<Pixel> ramp(std::size_t w, std::size_t h) {
  std::vector<Pixel> p(w * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) p[y * w + x] = {0.1f + 0.8f * x / w, 0.3f + 0.5f * y / h, 0.6f, 1.0f};
  return p;
}

bool same(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel)) == 0;
}

TEST(DamageLook, NothingToDrawIsAnExactCopy) {
  const void* queue = make_queue();
  const auto in = ramp(48, 27);
  State off = damage_state();
  off.film_damage.enabled = false;
  State zero = damage_state();
  auto types = zero.film_damage.get_damage_types();
  for (auto& t : types) t.amount.value = 0;
  zero.film_damage.damage_types = types;
  State none = damage_state();
  types = none.film_damage.get_damage_types();
  for (auto& t : types) t.enabled = false;
  none.film_damage.damage_types = types;
  for (const State* s : {&off, &zero, &none}) EXPECT_TRUE(same(render(queue, *s, 48, 27, in), in));
}

TEST(DamageLook, DustDarkensAPositiveAndNegativeDustBrightensIt) {
  const void* queue = make_queue();
  const std::size_t w = 480, h = 270;
  const auto grey = flat(w, h, {0.5f, 0.5f, 0.5f, 1.0f});
  for (const float negative : {0.0f, 100.0f}) {
    SCOPED_TRACE(negative);
    State s = damage_state();
    auto types = s.film_damage.get_damage_types();
    types.resize(1);  // dust
    types[0].amount.value = 40;
    types[0].negative_balance.value = negative;
    types[0].chromaticity.value = 0;
    s.film_damage.damage_types = types;
    const auto out = render(queue, s, w, h, grey);
    std::size_t darker = 0, brighter = 0;
    for (const Pixel& p : out) {
      darker += p.g < 0.499f;
      brighter += p.g > 0.501f;
      EXPECT_EQ(p.r, p.g);  // no chromaticity: a neutral mark
      EXPECT_EQ(p.a, 1.0f);
    }
    if (negative == 0) {
      EXPECT_GT(darker, 50u);
      EXPECT_EQ(brighter, 0u);
    } else {
      EXPECT_GT(brighter, 50u);
      EXPECT_GT(brighter, 4 * darker);  // the last patch of the frame stays dark
    }
  }
}

// One patch of a white tile at the frame's centre, against the arithmetic written out.
TEST(DamageLook, OnePatchCompositesInLinearLightInsideTheMask) {
  const void* queue = make_queue();
  const std::size_t w = 64, h = 48;
  const float c = 0.6f;
  auto source = make_texture(queue, w, h, flat(w, h, {c, c, c, 1.0f}));
  auto tile = make_texture(queue, 8, 8, flat(8, 8, {1, 1, 1, 1}));
  // The gate's left half closed; the mask is sampled with filtering, so it opens over a texel.
  std::vector<Pixel> left_closed(8 * 2, {1, 1, 1, 1});
  for (std::size_t y = 0; y < 2; ++y)
    for (std::size_t x = 0; x < 4; ++x) left_closed[y * 8 + x] = {0, 0, 0, 1};
  const auto mask = make_texture(queue, 8, 2, left_closed);
  const struct {
    bool negative;
    float inside;
  } cases[] = {{false, encode(decode(c) * 0.5f)}, {true, encode(decode(c) + (1 - decode(c)) * 0.5f)}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.negative);
    PatchParams p{};
    p.position[0] = 0.5f;
    p.position[1] = 0.5f;
    p.size_a = p.size_b = 2.0f;  // 16 pixels across
    p.perspective[0] = p.perspective[4] = p.perspective[8] = 1.0f;
    p.opacity = 0.5f;
    p.negative = k.negative;
    auto block = MemoryHolder::Make(queue, &p, sizeof p);
    auto destination = make_texture(queue, w, h);
    Kernel kernel(queue, module::names::patch01_overlay, source, destination);
    kernel.setup_block = [&](CommandEncoder& e) {
      e.set(tile, arg::patch(0));
      e.set(block, arg::params(0));
      e.set(mask, arg::mask(1));
    };
    kernel.process();
    const auto out = read(destination);
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        const float v = out[y * w + x].g;
        const bool in_patch = x >= 24 && x < 40 && y >= 16 && y < 32;
        const bool well_inside = x >= 36 && x < 39 && y >= 18 && y < 30;  // where the mask is open
        if (!in_patch || x < 27) {
          EXPECT_EQ(v, c) << x << "," << y;
        } else if (well_inside) {
          EXPECT_NEAR(v, k.inside, 1e-4f) << x << "," << y;
        }
      }
  }
}

// The damage of a frame at half the size, and the full frame's reduced to it, on a coarse grid.
TEST(DamageLook, TheSameDamageLandsAtTheSamePlacesAtEveryScale) {
  const void* queue = make_queue();
  const std::size_t w = 1920, h = 1080, cell = 16;
  const State s = damage_state(11);
  const auto darkening = [&](std::size_t width, std::size_t height) {
    const auto out = render(queue, s, width, height, flat(width, height, {0.5f, 0.5f, 0.5f, 1.0f}));
    const std::size_t step = cell * width / w;
    std::vector<float> grid((w / cell) * (h / cell), 0.0f);
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t gx = x / step, gy = y / step;
        if (gx < w / cell && gy < h / cell) grid[gy * (w / cell) + gx] += (0.5f - out[y * width + x].g) / (step * step);
      }
    return grid;
  };
  const auto full = darkening(w, h);
  const auto half = darkening(w / 2, h / 2);
  float most = 0, worst = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    most = std::max(most, full[i]);
    worst = std::max(worst, std::fabs(full[i] - half[i]));
  }
  EXPECT_GT(most, 0.01f) << "the frame has damage";
  EXPECT_LE(worst, 0.02f * 0.5f);
}

TEST(DamageLook, AFrameIsTheSameOnEveryRenderAndFreezeHoldsIt) {
  const void* queue = make_queue();
  const std::size_t w = 320, h = 180;
  const auto in = ramp(w, h);
  EXPECT_TRUE(same(render(queue, damage_state(4), w, h, in), render(queue, damage_state(4), w, h, in)));
  EXPECT_FALSE(same(render(queue, damage_state(4), w, h, in), render(queue, damage_state(5), w, h, in)));
  EXPECT_TRUE(same(render(queue, damage_state(4, true), w, h, in), render(queue, damage_state(9, true), w, h, in)));
}

// The kinds' patches are drawn in one sequence of batches; the frame is the one that drawing each
// kind by itself, one after another, gives (up to the light's round trip between launches).
TEST(DamageLook, BatchesAcrossKindsDrawWhatOneKindAfterAnotherDraws) {
  const void* queue = make_queue();
  const std::size_t w = 480, h = 270;
  const auto in = ramp(w, h);
  const State s = damage_state(6);
  const auto merged = render(queue, s, w, h, in);
  auto source = make_texture(queue, w, h, in);
  auto destination = make_texture(queue, w, h);
  const auto mask = open_mask(queue, source);
  auto current = source;
  for (const states::PatchState& kind : s.film_damage.get_damage_types()) {
    PatchKernel(queue, FilmDamageKernel::scaled(kind, s), get_patch_repository()->get(kind.get_id_hash()),
                {.amount_jitter = false, .mask = mask, .frame_time = 6}, current, destination)
        .process();
    current = destination;
  }
  const auto one_by_one = read(destination);
  ASSERT_EQ(merged.size(), one_by_one.size());
  float worst = 0;
  for (std::size_t i = 0; i < merged.size(); ++i) worst = std::max(worst, std::fabs(merged[i].g - one_by_one[i].g));
  EXPECT_LE(worst, 1e-5f);
  EXPECT_FALSE(same(merged, in));
}

TEST(DamageLook, InPlaceBatchesAreTheSameUnderShuffledBlocks) {
  const std::size_t w = 160, h = 90;
  const auto in = ramp(w, h);
  std::vector<Pixel> results[2];
  for (const bool shuffle : {false, true}) {
    const void* queue = make_queue(8, shuffle);
    auto frame = make_texture(queue, w, h, in);
    states::PatchState dust = get_patch_repository()->get(fnv1a64("dust"))->get_state();
    dust.amount.value = 20;
    dust.scale.value = 100;
    PatchKernel(queue, dust, get_patch_repository()->get(dust.get_id_hash()), {.amount_jitter = false, .frame_time = 2},
                frame, frame)
        .process();
    results[shuffle] = read(frame);
  }
  EXPECT_FALSE(same(results[0], in));
  EXPECT_TRUE(same(results[0], results[1]));
  make_queue();  // back to the plain block order
}

// The launch order runs a row of a patch kernel as the body where a patch may reach and the
// picture as read elsewhere; the shuffled block order runs the body everywhere. Every kind, on
// several frames, with patches across the frame's edges.
TEST(DamageLook, TheWholeTreatmentIsTheSameUnderShuffledBlocks) {
  const std::size_t w = 480, h = 270;
  const auto in = ramp(w, h);
  for (const double frame_time : {3.0, 8.0, 13.0}) {
    std::vector<Pixel> results[2];
    for (const bool shuffle : {false, true})
      results[shuffle] = render(make_queue(8, shuffle), damage_state(frame_time), w, h, in);
    EXPECT_FALSE(same(results[0], in)) << frame_time;
    EXPECT_TRUE(same(results[0], results[1])) << frame_time;
  }
  make_queue();  // back to the plain block order
}

}  // namespace
}  // namespace korvanta::test
