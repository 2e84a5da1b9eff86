#pragma once
// Random but continuous sequences of values, one per frame, that animate film breath, gate weave
// and the flicker of film damage amounts on the host side.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace korvanta {

struct State;

/// A source of 32-bit random words shared by curves. Every call is serialised by the engine
/// itself, so curves of concurrent instances may draw from one engine.
class RandomEngine {
 public:
  virtual ~RandomEngine() = default;
  virtual std::uint32_t next() = 0;

  /// a + (b - a) * u with u the upper 24 bits of one word times 2^-24, in [0, 1).
  float uniform(float a, float b);

  /// The process-wide Mersenne twister, seeded once from the system's random device.
  static std::shared_ptr<RandomEngine> process_engine();
};

class RandomTimeCurveProtocol {
 public:
  virtual float get_min() const = 0;
  virtual float get_max() const = 0;
  /// `update(min, max, 1, 24)`.
  virtual void update(float min, float max) { update(min, max, 1, 24); }
  /// `update(min, max, period, length, false)`.
  virtual void update(float min, float max, int period, int length) { update(min, max, period, length, false); }
  /// New bounds and timing; any change restarts the cycle at its next value.
  virtual void update(float min, float max, int period, int length, bool jitter) = 0;
  /// The value of the next frame.
  virtual float next() = 0;

 protected:
  ~RandomTimeCurveProtocol() = default;
};

/// The value at frame `time` of a random but continuous curve that depends on nothing else: it
/// runs on straight lines through keys `period` frames apart, and each cycle of `period` x
/// `length` frames starts and ends on `key_value`; the other keys lie in [min, max], drawn from
/// `seed`, the cycle and the key's index. Fractional and negative times lie on the same lines. A
/// period or length below 1 is taken as 1.
float keyed_curve_value(std::uint64_t seed, float min, float max, float key_value, int period, int length,
                        double time);

namespace impl {
class RandomTimeCurveImpl;
}

/// A piecewise-linear curve through random keys `period` frames apart; each cycle of
/// `period` x `length` frames starts at `key_value`. With `jitter` the interval length and the
/// interpolation weight are drawn anew every frame. A period or length below 1 is taken as 1.
class RandomTimeCurve : public RandomTimeCurveProtocol {
 public:
  RandomTimeCurve(float min, float max, float key_value, int period, int length, bool jitter,
                  std::shared_ptr<RandomEngine> engine = RandomEngine::process_engine());
  virtual ~RandomTimeCurve();

  using RandomTimeCurveProtocol::update;
  float get_min() const override;
  float get_max() const override;
  void update(float min, float max, int period, int length, bool jitter) override;
  float next() override;

 private:
  std::shared_ptr<impl::RandomTimeCurveImpl> impl_;
};

/// The curves of one effect instance: breath exposure, contrast and three colour curves, weave
/// x, y and rotation, and one curve per damage type. `apply` refreshes them from a state and
/// writes the animated members of that state. The weave is keyed to the frame: the same frame
/// time and settings give the same motion in every run and in every order of rendering.
class RandomTimeCurves {
 public:
  explicit RandomTimeCurves(std::shared_ptr<RandomEngine> engine = RandomEngine::process_engine());
  ~RandomTimeCurves();

  /// Writes the frame's print exposure and contrast, colour head values, gate weave motion and
  /// scale (for `gate_weave.time`), and the damage amount factors.
  void apply(State& state);

  enum Slot : int {
    breath_exposure = 0,
    breath_contrast = 1,
    breath_color_0 = 2,
    breath_color_1 = 3,
    breath_color_2 = 4,
    weave_x = 5,
    weave_y = 6,
    weave_rotation = 7,
    slot_count = 8,
  };

 private:
  std::shared_ptr<RandomEngine> engine_;
  std::unique_ptr<RandomTimeCurve> slots_[slot_count];
  std::vector<std::unique_ptr<RandomTimeCurve>> damage_curves_;
  std::unique_ptr<State> defaults_;
  std::mutex lock_;
};

}  // namespace korvanta
