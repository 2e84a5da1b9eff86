/*
 * Checks the random curves that animate film breath, gate weave and damage, using scripted random
 * numbers so that expected values can be worked out by hand. RandomTimeCurve::next() gives one
 * value per frame, on straight lines between a fixed starting key and keys drawn from the engine.
 * RandomTimeCurves::apply() writes such values into a State in place, and repeated calls advance
 * the damage and breath by a frame. Scripted values are used up in the order the curves ask for
 * them, so the order of draws matters. The weave depends on the frame time instead, and its test
 * uses the default engine.
 */
#include <cmath>
#include <algorithm>
#include <deque>

#include <gmock/gmock.h>

#include <korvanta/processor/random_time_curve.h>
#include <korvanta/states/state.h>

namespace korvanta {
namespace {

// Hands out words whose uniform value is given; once the list is used up, u = 0.5.
class ScriptedEngine : public RandomEngine {
 public:
  explicit ScriptedEngine(std::deque<float> us = {}) : us_(std::move(us)) {}
  std::uint32_t next() override {
    // Counts every word handed out, including those after the script has run out, so tests can
    // tell when a curve draws.
    ++draws;
    float u = 0.5f;
    if (!us_.empty()) {
      u = us_.front();
      us_.pop_front();
    }
    // Puts u in the upper 24 bits, the part uniform() reads: 0.25 becomes 0x400000, then
    // 0x40000000, and comes back as 0.25. The value must stay below 1, since 1 would be shifted
    // out of the word and come back as 0.
    return static_cast<std::uint32_t>(u * 0x1p24f) << 8;
  }
  int draws = 0;

 private:
  std::deque<float> us_;
};

TEST(RandomEngine, UniformTakesTheUpperTwentyFourBits) {
  struct Fixed : RandomEngine {
    std::uint32_t word;
    std::uint32_t next() override { return word; }
  } engine;
  engine.word = 0xFFFFFFFFu;
  // With all bits set, the upper 24 give 16777215, the largest fraction of the range that can be
  // drawn.
  EXPECT_FLOAT_EQ(engine.uniform(2.0f, 4.0f), 2.0f + 2.0f * (16777215.0f / 16777216.0f));
  engine.word = 0x000000FFu;  // the low byte is dropped
  EXPECT_EQ(engine.uniform(2.0f, 4.0f), 2.0f);
  // Only the top bit is set, which gives u = 0.5 and so the middle of the range.
  engine.word = 0x80000000u;
  EXPECT_EQ(engine.uniform(-1.0f, 1.0f), 0.0f);
}

TEST(RandomTimeCurve, WithoutJitterRunsOnStraightLinesBetweenKeys) {
  // Period 3, length 2: keys at frames 0, 3 and 6 of a table of 9; random keys from u = 0.25, 0.75.
  auto engine = std::make_shared<ScriptedEngine>(std::deque<float>{0.25f, 0.75f, 0.1f, 0.9f});
  RandomTimeCurve curve(-1.0f, 1.0f, 0.2f, 3, 2, false, engine);
  // The keys follow from min + (max - min) * u: -1 + 2 * 0.25 = -0.5 and -1 + 2 * 0.75 = 0.5.
  const float k3 = -0.5f, k6 = 0.5f;
  const float expected[] = {0.2f,
                            0.2f + (k3 - 0.2f) / 3,
                            0.2f + (k3 - 0.2f) * 2 / 3,
                            k3,
                            k3 + (k6 - k3) / 3,
                            k3 + (k6 - k3) * 2 / 3};
  for (float e : expected) EXPECT_NEAR(curve.next(), e, 1e-6f);
  // Both random keys of the cycle have been drawn, and no more than those, although the script
  // holds four values.
  EXPECT_EQ(engine->draws, 2);
  // The seventh call starts a new cycle at the key value.
  EXPECT_FLOAT_EQ(curve.next(), 0.2f);
  // The new cycle draws its two keys at once, on its first frame. The first of them is -1 + 2 *
  // 0.1 = -0.8, towards which the next value moves by a third.
  EXPECT_EQ(engine->draws, 4);
  EXPECT_NEAR(curve.next(), 0.2f + (-0.8f - 0.2f) / 3, 1e-6f);
}

TEST(RandomTimeCurve, PeriodZeroBehavesAsOne) {
  // Each curve needs its own engine with the same script; with a shared one they would take turns
  // drawing and get different keys.
  auto a = std::make_shared<ScriptedEngine>(std::deque<float>{0.1f, 0.6f, 0.3f});
  auto b = std::make_shared<ScriptedEngine>(std::deque<float>{0.1f, 0.6f, 0.3f});
  RandomTimeCurve zero(0.0f, 1.0f, 0.5f, 0, 4, false, a);
  RandomTimeCurve one(0.0f, 1.0f, 0.5f, 1, 4, false, b);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(zero.next(), one.next()) << "frame " << i;
}

TEST(RandomTimeCurve, PeriodOneEndsItsCycleOnTheKeyValue) {
  auto engine = std::make_shared<ScriptedEngine>();
  // Period 1 puts a key on every frame and length 3 gives a cycle of three frames. The empty
  // script yields 0.5 for each random key, clearly apart from the starting key of 0.25.
  RandomTimeCurve curve(0.0f, 1.0f, 0.25f, 1, 3, false, engine);
  EXPECT_FLOAT_EQ(curve.next(), 0.25f);
  EXPECT_FLOAT_EQ(curve.next(), 0.5f);
  EXPECT_FLOAT_EQ(curve.next(), 0.5f);
  EXPECT_FLOAT_EQ(curve.next(), 0.25f);  // new cycle
}

TEST(RandomTimeCurve, UpdateRestartsTheCycleOnlyOnAChange) {
  struct Case {
    const char* what;
    float min, max;
    int period, length;
    bool jitter;
    bool restarts;
  } cases[] = {
      {"same arguments", -1, 1, 3, 2, false, false},
      {"jitter only", -1, 1, 3, 2, true, true},
      {"bounds", -1, 2, 3, 2, false, true},
      {"period", -1, 1, 4, 2, false, true},
      {"length", -1, 1, 3, 3, false, true},
  };
  for (const Case& c : cases) {
    auto engine = std::make_shared<ScriptedEngine>();
    RandomTimeCurve curve(-1.0f, 1.0f, 0.7f, 3, 2, false, engine);
    // Two frames move the curve off its starting key. Without a restart the third value is 0.7 +
    // (0 - 0.7) * 2 / 3, about 0.23; after a restart it is 0.7 again.
    curve.next();
    curve.next();
    curve.update(c.min, c.max, c.period, c.length, c.jitter);
    const float v = curve.next();
    if (c.restarts) {
      EXPECT_FLOAT_EQ(v, 0.7f) << c.what;
    } else {
      EXPECT_NE(v, 0.7f) << c.what;
    }
  }
}

TEST(RandomTimeCurve, JitterDrawsEveryKeyAndStaysInsideTheTable) {
  auto engine = std::make_shared<ScriptedEngine>();
  // The table has period * (length + 1) = 16 entries. With jitter each entry but the first and
  // last is drawn, not just one per period.
  RandomTimeCurve curve(-1.0f, 1.0f, 0.0f, 4, 3, true, engine);
  curve.next();
  EXPECT_EQ(engine->draws, 16);  // keys 1 to 14 of 16, then s and t
  // Forty more frames outlast the 16 entries, so the curve cannot simply run on past the end of
  // its table.
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(std::isfinite(curve.next()));
}

TEST(RandomTimeCurves, BreathAndPrintOffKeepTheDefaults) {
  RandomTimeCurves curves(std::make_shared<ScriptedEngine>());
  State state;
  state.print_options.enabled = false;
  state.film_breath.enabled = false;
  // These values are set so that the reset to the defaults shows in the state after apply().
  state.print_options.exposure = 3.0f;
  state.print_options.tonal_contrast.value = 20.0f;
  state.print_options.color_head.enabled = false;
  state.print_options.color_head.yellow.value = 9.0f;
  state.print_options.color_head.available = false;  // a product without the colour head
  curves.apply(state);
  // The available flag tells what the product has and is no setting, so the reset must leave it as
  // it was.
  EXPECT_FALSE(state.print_options.color_head.available);
  const State defaults;
  EXPECT_EQ(state.print_options.exposure, defaults.print_options.exposure);
  EXPECT_EQ(state.print_options.tonal_contrast.value, defaults.print_options.tonal_contrast.value);
  EXPECT_EQ(state.print_options.color_head.yellow.value, defaults.print_options.color_head.yellow.value);
}

TEST(RandomTimeCurves, BreathOnAddsToAnEnabledPrint) {
  // Period 1: the second frame reaches the first random key (u = 0.75 of [-a, a] is a / 2).
  RandomTimeCurves curves(std::make_shared<ScriptedEngine>(std::deque<float>(200, 0.75f)));
  State state;
  state.film_breath.enabled = true;
  state.film_breath.period = 1;
  state.print_options.enabled = true;
  const float a = state.film_breath.exposure.impact.map();
  curves.apply(state);
  // apply() adds its value to the exposure in the state, so a known base is set again before the
  // second frame.
  state.print_options.exposure = 1.0f;
  curves.apply(state);
  EXPECT_NEAR(state.print_options.exposure, 1.0f + a / 2, 1e-6f);
}

TEST(RandomTimeCurves, AutoZoomCompensatesTheLargestExcursion) {
  RandomTimeCurves curves(std::make_shared<ScriptedEngine>());
  State state;
  state.gate_weave.enabled = true;
  state.gate_weave.auto_zoom = true;
  curves.apply(state);
  // The square root of 0.00025 is about 0.0158, and 1 / 1.0158 is about 0.9844, the literal
  // checked next.
  EXPECT_NEAR(state.gate_weave.scale, 1.0f / (std::sqrt(0.00025f) + 1.0f), 1e-6f);
  EXPECT_NEAR(state.gate_weave.scale, 0.9844f, 1e-4f);

  // Switched off, the weave must return to neutral values, overwriting the zoom of the last call
  // and the shift set by hand.
  state.gate_weave.enabled = false;
  state.gate_weave.translate_x = 5;
  curves.apply(state);
  EXPECT_EQ(state.gate_weave.scale, 1.0f);
  EXPECT_EQ(state.gate_weave.translate_x, 0.0f);
  EXPECT_EQ(state.gate_weave.angle, 0.0f);
}

std::vector<states::PatchState> kinds(int n) {
  std::vector<states::PatchState> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Distinct ids let a test add a further type: kind3 is new to a state that holds kind0 to
    // kind2.
    out[static_cast<std::size_t>(i)].id = "kind" + std::to_string(i);
    // Starting at 0.5 and not 1 shows whether apply() wrote a factor or left it alone.
    out[static_cast<std::size_t>(i)].amount_factor = 0.5f;
  }
  return out;
}

std::vector<float> factors(const State& state) {
  std::vector<float> out;
  for (const auto& p : state.film_damage.get_damage_types()) out.push_back(p.amount_factor);
  return out;
}

TEST(RandomTimeCurves, DamageAmountFactors) {
  struct Case {
    const char* what;
    bool amount_jitter;
    bool freeze;
    int period;
    float expected;
  } cases[] = {
      {"jitter with period 1", true, false, 1, 1.0f},
      {"no jitter", false, false, 5, 1.0f},
      {"frozen", true, true, 5, 0.5f},
  };
  for (const Case& c : cases) {
    // Zeros put every random key at the lower bound. A curve that ran would leave 1 on the second
    // frame, so a factor of 1 after two calls shows that none was used.
    RandomTimeCurves curves(std::make_shared<ScriptedEngine>(std::deque<float>(100, 0.0f)));
    State state;
    state.film_damage.enabled = true;
    state.film_damage.damage_types = kinds(3);
    state.film_damage.amount_jitter = c.amount_jitter;
    state.film_damage.freeze = c.freeze;
    state.film_damage.period = c.period;
    curves.apply(state);
    curves.apply(state);
    // The frozen case keeps the 0.5 that kinds() put there, since apply() does not touch the
    // factors then.
    EXPECT_THAT(factors(state), testing::Each(c.expected)) << c.what;
  }
}

// With the period jitter every frame draws its interval and weight: the amounts change on every
// frame instead of running on straight lines, and stay within 0.01 to 1.
TEST(RandomTimeCurves, PeriodJitterDrawsEveryFrameAndKeepsTheFactorsInRange) {
  std::vector<float> seen[2];
  int draws[2] = {};
  for (const bool jitter : {false, true}) {
    std::deque<float> us;
    // Gives a spread of values below 1 (0.11, 0.48, 0.85, 0.22 and so on). Both runs get the same
    // script, so a difference between them comes from the jitter.
    for (int i = 0; i < 4000; ++i) us.push_back(std::fmod(0.37f * static_cast<float>(i) + 0.11f, 1.0f));
    auto engine = std::make_shared<ScriptedEngine>(us);
    RandomTimeCurves curves(engine);
    State state;
    state.film_damage.enabled = true;
    state.film_damage.damage_types = kinds(2);
    state.film_damage.period = 3;
    state.film_damage.length = 10;
    state.film_damage.period_jitter = jitter;
    for (int frame = 0; frame < 30; ++frame) {
      curves.apply(state);
      for (const float f : factors(state)) {
        EXPECT_GE(f, 0.01f);
        EXPECT_LE(f, 1.0f);
        // The bool serves as index: 0 without the jitter, 1 with it.
        seen[jitter].push_back(f);
      }
    }
    draws[jitter] = engine->draws;
  }
  // Two draws for each of two curves over the 29 frames after the first make at least 116 extra
  // draws.
  EXPECT_GT(draws[true], draws[false] + 2 * 2 * 29);  // s and t per damage curve and frame
  EXPECT_NE(seen[false], seen[true]);
}

TEST(RandomTimeCurves, ADamageTypeAddedLaterSharesTheFirstCurve) {
  // Period 2, length 2, no jitter: every damage curve draws two keys (the weave and breath curves
  // are set up first and draw nothing until used); u = 0.5 gives the key 0.4 of [-0.5, 1.3].
  auto engine = std::make_shared<ScriptedEngine>();
  RandomTimeCurves curves(engine);
  State state;
  state.film_damage.enabled = true;
  state.film_damage.damage_types = kinds(3);
  state.film_damage.period = 2;
  state.film_damage.length = 2;
  state.film_damage.period_jitter = false;
  curves.apply(state);
  EXPECT_THAT(factors(state), testing::Each(1.0f));  // every cycle starts at the key value 1

  auto four = kinds(4);
  // The id is not in the list yet, so this appends a fourth type after the curves were set up for
  // three.
  state.film_damage.update_damage_type(four[3]);
  curves.apply(state);
  const std::vector<float> f = factors(state);
  ASSERT_EQ(f.size(), 4u);
  const float key = -0.5f + 1.8f * 0.5f;
  // With period 2 the second frame lies halfway from 1 to the key 0.4, at 0.7.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(f[static_cast<std::size_t>(i)], 1.0f + (key - 1.0f) * 0.5f, 1e-6f);
  // Curve 0 has advanced once more for the fourth type: it stands on its random key.
  EXPECT_NEAR(f[3], key, 1e-6f);
}

TEST(RandomTimeCurves, TheWeaveIsAFunctionOfTheFrameTimeAndTheSettings) {
  State state;
  state.gate_weave.enabled = true;
  // Works on a copy of the state, so a call leaves nothing behind for the next one to pick up.
  auto at = [&](double time) {
    RandomTimeCurves curves;  // a fresh instance every time: nothing carries over
    State s = state;
    s.gate_weave.time = time;
    curves.apply(s);
    return s.gate_weave;
  };
  const float a = state.gate_weave.translate_curve_x.impact.map();
  EXPECT_EQ(at(0).translate_x, 0.0f) << "a cycle starts on the key value";
  float largest_step = 0;
  for (double t = 1; t < 200; ++t) {
    const auto w = at(t);
    // Two fresh instances must agree to the last bit, which a generator seeded differently for
    // each instance would break.
    EXPECT_EQ(w.translate_x, at(t).translate_x);
    EXPECT_LE(std::fabs(w.translate_x), a);
    largest_step = std::max(largest_step, std::fabs(w.translate_x - at(t - 1).translate_x));
  }
  EXPECT_GT(largest_step, 0.0f);
  // Keys lie within [-a, a], so two neighbours differ by at most 2a, spread over one period of
  // frames. A jump where one cycle meets the next would exceed this.
  EXPECT_LE(largest_step, 2 * a / state.gate_weave.period) << "continuous: at most one key interval per period";
  // A fractional time lies between its frames.
  const float mid = at(10.5).translate_y, lo = at(10).translate_y, hi = at(11).translate_y;
  // Between whole frames the curve is linear too, so time 10.5 gives the mean of frames 10 and 11.
  EXPECT_NEAR(mid, 0.5f * (lo + hi), 1e-6f);
  // The order of rendering changes nothing: the same instance rendering frames backwards agrees.
  RandomTimeCurves curves;
  // One instance runs from frame 50 down to 40 and must match a fresh one at each time, so no
  // progress from earlier calls may enter the result.
  for (double t = 50; t >= 40; --t) {
    State s = state;
    s.gate_weave.time = t;
    curves.apply(s);
    EXPECT_EQ(s.gate_weave.angle, at(t).angle) << t;
  }
}

}  // namespace
}  // namespace korvanta
