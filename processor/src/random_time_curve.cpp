/*
 * Produces slowly varying random values and writes them into a State for breath, gate weave and
 * film damage. Two kinds of curve are used. A RandomTimeCurve is stateful: each next() moves it
 * one frame on and draws keys from a shared engine. keyed_curve_value is a pure function of seed
 * and time, so weave does not depend on the order in which frames arrive. RandomTimeCurves::apply
 * ties them together, so an extra call for a frame moves the running breath and damage curves
 * ahead.
 */
#include <korvanta/processor/random_time_curve.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <korvanta/states/state.h>

namespace korvanta {

// Drops the low 8 bits because a float holds 24 bits exactly, which keeps u below 1. A word of
// 0x80000000 gives u = 0.5, the middle of the range.
float RandomEngine::uniform(float a, float b) {
  const float u = static_cast<float>(next() >> 8) * 0x1p-24f;
  return a + (b - a) * u;
}

namespace {

// The Mersenne Twister changes its state on every draw, and curves on different threads may share
// this engine, hence the lock. Its random seed makes sequences differ between runs.
class MersenneEngine : public RandomEngine {
 public:
  MersenneEngine() : engine_(std::random_device{}()) {}
  std::uint32_t next() override {
    std::lock_guard guard(lock_);
    return static_cast<std::uint32_t>(engine_());
  }

 private:
  std::mutex lock_;
  std::mt19937 engine_;
};

// Keys are indexed up to period x (length + 1); values below 1 would divide by zero.
int at_least_one(int v) { return v < 1 ? 1 : v; }

// A well-mixed 64-bit word of any input (the splitmix64 finaliser).
std::uint64_t mix64(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The seeds of the keyed weave curves, one per quantity.
constexpr std::uint64_t weave_seed_x = 0x5745415645582d31ull;
constexpr std::uint64_t weave_seed_y = 0x5745415645592d32ull;
constexpr std::uint64_t weave_seed_rotation = 0x574541564552d33ull;

}  // namespace

// Interpolates linearly between keys that are computed on demand and not stored. With period 10,
// length 3 and time 47, the cycle is 1 and the position 17, so the value lies 0.7 of the way from
// key 1 to key 2. Time -5 falls in cycle -1 at position 25, since floor rounds down. Keys 0 and
// length equal key_value, so neighbouring cycles join without a jump.
float keyed_curve_value(std::uint64_t seed, float min, float max, float key_value, int period, int length,
                        double time) {
  period = at_least_one(period);
  length = at_least_one(length);
  // Infinity or NaN would otherwise carry through to the key index, and converting that to an
  // integer is undefined.
  if (!std::isfinite(time)) time = 0.0;
  const double cycle_frames = static_cast<double>(period) * static_cast<double>(length);
  const double cycle = std::floor(time / cycle_frames);
  const double position = time - cycle * cycle_frames;  // [0, period x length)
  // The upper limit guards against rounding at the end of a cycle, so that interval + 1 never
  // passes the closing key.
  const double interval = std::min(std::floor(position / period), static_cast<double>(length - 1));
  const double weight = (position - interval * period) / period;
  // Goes through the signed type because converting a negative double straight to an unsigned
  // integer is undefined; negative cycles wrap to distinct words instead.
  const auto cycle_word = static_cast<std::uint64_t>(static_cast<std::int64_t>(cycle));
  auto key = [&](double index) {
    if (index <= 0.0 || index >= static_cast<double>(length)) return key_value;
    // Mixing between the steps keeps index and cycle from being interchangeable: key 1 of cycle 2
    // is unrelated to key 2 of cycle 1.
    const std::uint64_t word = mix64(seed ^ mix64(cycle_word ^ mix64(static_cast<std::uint64_t>(index))));
    const float u = static_cast<float>(word >> 40) * 0x1p-24f;
    return min + (max - min) * u;
  };
  const float first = key(interval);
  const float second = key(interval + 1.0);
  return first + (second - first) * static_cast<float>(weight);
}

std::shared_ptr<RandomEngine> RandomEngine::process_engine() {
  static const std::shared_ptr<RandomEngine> engine = std::make_shared<MersenneEngine>();
  return engine;
}

namespace impl {

// Walks through a row of keys, one frame per next(). lock_ guards the keys and the position; the
// engine has a lock of its own because other curves draw from it too.
class RandomTimeCurveImpl : public RandomTimeCurveProtocol {
 public:
  RandomTimeCurveImpl(float min, float max, float key_value, int period, int length, bool jitter,
                      std::shared_ptr<RandomEngine> engine)
      : min_(min),
        max_(max),
        key_value_(key_value),
        period_(at_least_one(period)),
        length_(at_least_one(length)),
        jitter_(jitter),
        engine_(std::move(engine)) {}

  using RandomTimeCurveProtocol::update;
  float get_min() const override { return min_; }
  float get_max() const override { return max_; }

  // Meant to be called every frame: unchanged settings leave keys and position alone, so the curve
  // runs on. A change empties keys_, and the next call to next() starts a fresh cycle at frame 0.
  void update(float min, float max, int period, int length, bool jitter) override {
    std::lock_guard guard(lock_);
    period = at_least_one(period);
    length = at_least_one(length);
    // Written as negations so that a NaN bound counts as a change.
    bool changed = !(min == min_) || !(max == max_) || jitter != jitter_;
    if (changed) {
      min_ = min;
      max_ = max;
    }
    jitter_ = jitter;
    changed = changed || period != period_ || length != length_;
    period_ = period;
    length_ = length;
    if (changed) keys_.clear();
  }

  float next() override {
    std::lock_guard guard(lock_);
    const int n = period_ * length_;
    if (frame_ >= n || frame_ == 0 || keys_.empty()) {
      // One period more than the cycle, because the last interval still needs a key at its far
      // end. With period 4 and length 3, n is 12 and keys are drawn at 0, 4, 8 and 12; frame 11
      // reads keys 8 and 12. Jitter can land between those places, so it fills every index.
      const int count = n + period_;
      keys_.assign(static_cast<std::size_t>(count), 0.0f);
      for (int i = 0; i < count; i += jitter_ ? 1 : period_) {
        keys_[static_cast<std::size_t>(i)] = (i == 0 || i == count - 1) ? key_value_ : engine_->uniform(min_, max_);
      }
      frame_ = 0;
      base_ = 0;
    }
    float s = 1.0f;
    float t = 1.0f;
    if (jitter_) {
      s = engine_->uniform(0.0f, 1.0f);
      t = engine_->uniform(0.0f, 1.0f);
    }
    const int step = static_cast<int>(static_cast<float>(period_) * s);
    // Without jitter step equals the period, so base_ is the start of the current interval. For
    // period 4, frame 5 has base_ 4 and lies a quarter of the way from key 4 to key 8.
    if (frame_ != 0 && frame_ % period_ == 0) base_ += step;
    const float first = keys_[static_cast<std::size_t>(base_)];
    const float second = keys_[static_cast<std::size_t>(base_ + step)];
    const float elapsed = static_cast<float>(frame_ - base_);
    // A jittered step can truncate to 0. Both keys are then the same one, so the other divisor
    // merely avoids dividing by zero.
    t *= step != 0 ? elapsed / static_cast<float>(step) : elapsed / static_cast<float>(period_);
    ++frame_;
    return first + (second - first) * t;
  }

 private:
  float min_;
  float max_;
  float key_value_;
  int period_;
  int length_;
  int frame_ = 0;
  int base_ = 0;
  std::vector<float> keys_;
  bool jitter_;
  std::shared_ptr<RandomEngine> engine_;
  std::mutex lock_;
};

}  // namespace impl

RandomTimeCurve::RandomTimeCurve(float min, float max, float key_value, int period, int length, bool jitter,
                                 std::shared_ptr<RandomEngine> engine)
    : impl_(std::make_shared<impl::RandomTimeCurveImpl>(min, max, key_value, period, length, jitter,
                                                          std::move(engine))) {}

RandomTimeCurve::~RandomTimeCurve() = default;

float RandomTimeCurve::get_min() const { return impl_->get_min(); }
float RandomTimeCurve::get_max() const { return impl_->get_max(); }
void RandomTimeCurve::update(float min, float max, int period, int length, bool jitter) {
  impl_->update(min, max, period, length, jitter);
}
float RandomTimeCurve::next() { return impl_->next(); }

RandomTimeCurves::RandomTimeCurves(std::shared_ptr<RandomEngine> engine)
    : engine_(std::move(engine)), defaults_(std::make_unique<State>()) {}

RandomTimeCurves::~RandomTimeCurves() = default;

// Changes the state in place. Where print or its colour head is enabled, the breath is added to
// the value already there, so passing the same state twice adds it twice.
void RandomTimeCurves::apply(State& state) {
  std::lock_guard guard(lock_);
  states::FilmBreath& breath = state.film_breath;
  states::GateWeave& weave = state.gate_weave;
  states::FilmDamage& damage = state.film_damage;

  // Each slot's range is [-a, a] with a its curve's mapped impact; the three colour curves share one.
  struct Timing {
    const states::Range& impact;
    int period;
    int length;
  };
  const Timing timings[slot_count] = {
      {breath.exposure.impact, breath.period, breath.length},
      {breath.contrast.impact, breath.period, breath.length},
      {breath.color.impact, breath.period, breath.length},
      {breath.color.impact, breath.period, breath.length},
      {breath.color.impact, breath.period, breath.length},
      {weave.translate_curve_x.impact, weave.period, weave.length},
      {weave.translate_curve_y.impact, weave.period, weave.length},
      {weave.rotate.impact, weave.period, weave.length},
  };
  // Creates the curve on first use and later only updates it, which preserves its position from
  // frame to frame.
  auto refresh = [&](int slot) {
    const Timing& t = timings[slot];
    const float a = t.impact.map();
    if (!slots_[slot]) {
      slots_[slot] = std::make_unique<RandomTimeCurve>(-a, a, 0.0f, t.period, t.length, false, engine_);
    } else {
      slots_[slot]->update(-a, a, t.period, t.length);
    }
  };

  refresh(breath_exposure);
  constexpr float damage_min = -0.5f;
  constexpr float damage_max = 1.3f;
  if (damage_curves_.empty()) {
    // At least one curve is made, so that index 0 exists even with no damage types. The number is
    // settled on the first call.
    const std::size_t count = std::max<std::size_t>(damage.get_damage_types().size(), 1);
    for (std::size_t i = 0; i < count; ++i) {
      damage_curves_.push_back(std::make_unique<RandomTimeCurve>(damage_min, damage_max, 1.0f, damage.period,
                                                                 damage.length, damage.period_jitter, engine_));
    }
  } else {
    for (auto& curve : damage_curves_) curve->update(damage_min, damage_max, damage.period, damage.length, damage.period_jitter);
  }
  for (int slot = breath_contrast; slot <= breath_color_2; ++slot) refresh(slot);

  const float opacity = state.output.opacity.map();
  const float breath_amp = breath.enabled ? breath.impact.map() : 0.0f;
  const float weave_amp = weave.enabled ? weave.impact.map() * opacity : 0.0f;
  const float damage_amp = damage.enabled ? opacity : 0.0f;

  states::Print& print = state.print_options;
  // With exposure 0.3, a curve value of 0.5 and breath_amp 0.4, an enabled print ends at 0.5. With
  // breath alone the value is replaced and ends at 0.2. With both off the default returns, so no
  // earlier breath lingers.
  if (print.enabled) {
    print.exposure += slots_[breath_exposure]->next() * breath_amp;
    print.tonal_contrast.value += slots_[breath_contrast]->next() * breath_amp;
  } else if (breath.enabled) {
    print.exposure = slots_[breath_exposure]->next() * breath_amp;
    print.tonal_contrast.value = slots_[breath_contrast]->next() * breath_amp;
  } else {
    print.exposure = defaults_->print_options.exposure;
    print.tonal_contrast.value = defaults_->print_options.tonal_contrast.value;
  }

  states::ColorHead& head = print.color_head;
  states::Range* const colours[] = {&head.yellow, &head.magenta, &head.cyan};
  if (head.enabled) {
    for (int i = 0; i < 3; ++i) colours[i]->value += slots_[breath_color_0 + i]->next() * breath_amp;
  } else if (breath.enabled) {
    for (int i = 0; i < 3; ++i) colours[i]->value = slots_[breath_color_0 + i]->next() * breath_amp;
  } else {
    // Back to the default colours; whether the colour head is offered is the product's, not a default.
    const bool available = head.available;
    head = defaults_->print_options.color_head;
    head.available = available;
  }

  // The weave of this frame's time, on the keyed curves: each quantity within [-a, a], a its
  // curve's mapped impact.
  const float ax = weave.translate_curve_x.impact.map();
  const float ay = weave.translate_curve_y.impact.map();
  const float ar = weave.rotate.impact.map();
  // Each quantity has its own seed, so the three move independently although they share period,
  // length and time.
  auto weave_at = [&](std::uint64_t seed, float a) {
    return keyed_curve_value(seed, -a, a, 0.0f, weave.period, weave.length, weave.time) * weave_amp;
  };
  weave.translate_x = weave_at(weave_seed_x, ax);
  weave.translate_y = weave_at(weave_seed_y, ay);
  weave.angle = weave_at(weave_seed_rotation, ar);

  // The frame is enlarged just enough that the largest excursion never uncovers an edge.
  const float s1 = std::sqrt(std::max(std::fabs(ax), std::fabs(ay)));
  const float r1 = std::fabs(std::tan(std::fabs(ar)));
  weave.scale = weave.auto_zoom && weave.enabled ? 1.0f / (weave_amp * std::max(s1, r1) + 1.0f) : 1.0f;
  if (!weave.enabled) {
    weave.translate_x = 0;
    weave.translate_y = 0;
    weave.angle = 0;
  }

  // While frozen, the amount factors stay as they are and the damage curves do not advance.
  if (damage.enabled && !damage.freeze) {
    std::size_t i = 0;
    for (states::PatchState entry : damage.get_damage_types()) {
      if (!damage.amount_jitter) {
        entry.amount_factor = 1.0f;
      } else {
        float v = 1.0f;
        if (damage.period >= 2) v = damage_curves_[i]->next() * damage_amp;
        // The curve's range of -0.5 to 1.3 is wider than the clamp, so the amount rests at a limit
        // for part of the time: -0.2 becomes 0.01, and 1.2 at full opacity becomes 1.
        entry.amount_factor = std::clamp(v, 0.01f, 1.0f);
      }
      damage.update_damage_type(entry);
      // If there are more types than curves, the index wraps: with 3 curves, 5 types use 0, 1, 2,
      // 0, 1.
      if (++i == damage_curves_.size()) i = 0;
    }
  }
}

}  // namespace korvanta
