// The launches of the film damage kernels, recorded by the recording module.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <set>

#include <korvanta/assets/patch_repository.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/kernels/film_damage_kernel.h>
#include <korvanta/kernels/patch_kernel.h>
#include <korvanta/module/args/damage.h>
#include <korvanta/states/state.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta::test {
namespace {

namespace arg = module::patch_overlay;

// The repository is keyed by the FNV-1a hash of the id, not by the id itself.
std::shared_ptr<const PatchBundle> bundle_of(const char* id) {
  return get_patch_repository()->get(fnv1a64(id));
}

// Starts from the state stored in the bundle and replaces only the amount, so scale, balance and
// the other settings keep the values of that kind.
states::PatchState kind(const char* id, float amount) {
  states::PatchState s = bundle_of(id)->get_state();
  s.amount.value = amount;
  return s;
}

std::vector<std::string> patch_launches(const std::vector<RecordedLaunch>& launches) {
  std::vector<std::string> out;
  for (const auto& l : launches)
    if (l.name.starts_with("kernel_korvanta_patch")) out.push_back(l.name);
  return out;
}

// Counts patches from the parameter lists: a patch launch has three fixed parameters (source,
// destination, mask) and two for each patch (its tile and its block). A launch with 15 parameters
// therefore drew (15 - 3) / 2 = 6 patches.
std::size_t patches_drawn(const std::vector<RecordedLaunch>& launches) {
  std::size_t n = 0;
  for (const auto& l : launches)
    if (l.name.starts_with("kernel_korvanta_patch")) n += (l.params.size() - 3) / 2;
  return n;
}

// Reads the parameter block of each patch back from its buffer, in drawing order. get_bytes
// returns a false value on success.
std::vector<PatchParams> blocks(const PatchKernel& kernel) {
  std::vector<PatchParams> out;
  for (const auto& buffer : kernel.param_buffers()) {
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(buffer->get_bytes(bytes));
    PatchParams p{};
    EXPECT_EQ(bytes.size(), sizeof p);
    // The size check above does not stop the function, so the copy is limited to the smaller size
    // and cannot run past either side.
    std::memcpy(&p, bytes.data(), std::min(bytes.size(), sizeof p));
    out.push_back(p);
  }
  return out;
}

class DamageLaunches : public testing::Test {
 protected:
  // Fixture members are built before SetUp runs, so this drops launches left from their
  // construction or from an earlier test.
  void SetUp() override { take_launches(); }
  std::shared_ptr<TextureHolder> frame(std::size_t w = 64, std::size_t h = 36) { return make_texture(queue, w, h); }
  // Draws one kind over a fresh frame; the kernel stays for its blocks.
  std::unique_ptr<PatchKernel> draw(const states::PatchState& s,
                                    PatchKernel::Options options = {.amount_jitter = false}) {
    auto k = std::make_unique<PatchKernel>(queue, s, bundle_of(s.id.c_str()), options, source, destination);
    k->process();
    return k;
  }
  // The queue must be declared before the textures: members are initialised in declaration order
  // and frame() uses it.
  const void* queue = make_queue();
  std::shared_ptr<TextureHolder> source = frame(), destination = frame();
};

TEST_F(DamageLaunches, PatchesLaunchInBatchesOfUpToSix) {
  // The two digits in a kernel name are its batch size. A count of 13 splits into 6 + 6 + 1, with
  // the remainder last.
  const struct {
    float count;
    std::vector<std::string> launches;
  } cases[] = {
      {6, {"kernel_korvanta_patch06_overlay"}},
      {13, {"kernel_korvanta_patch06_overlay", "kernel_korvanta_patch06_overlay", "kernel_korvanta_patch01_overlay"}},
      {5, {"kernel_korvanta_patch05_overlay"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    draw(kind("dust", c.count));
    const auto launches = take_launches();
    EXPECT_EQ(patch_launches(launches), c.launches);
    std::uint64_t previous_destination = 0;
    for (std::size_t i = 0; i < launches.size(); ++i) {
      const auto& l = launches[i];
      const unsigned n = static_cast<unsigned>((l.params.size() - 3) / 2);
      // The division above rounds down, so this catches a parameter list that does not fit the
      // layout: 16 parameters would give n = 6, whose layout has 15. It must hold before the
      // parameters are indexed.
      ASSERT_EQ(l.params.size(), arg::count(n));
      // The first batch reads the source, every later one the destination.
      EXPECT_EQ(recorded_object(l.params[arg::source]), texture_object(i == 0 ? source : destination));
      EXPECT_EQ(recorded_object(l.params[arg::destination]), texture_object(destination));
      // Blocks times block width has to cover all 64 columns of the frame.
      EXPECT_EQ(l.grid[0] * l.block[0] >= 64, true);
      previous_destination = recorded_object(l.params[arg::destination]);
    }
    EXPECT_EQ(previous_destination, texture_object(destination));
  }
}

TEST_F(DamageLaunches, TheCountJitterStaysInItsRangeAndADrawnZeroCopies) {
  const struct {
    float count;
    // The bounds allow a jitter that only takes patches away, at most ten and never below zero: 30
    // may fall to 20, and 4 may fall to 0.
    std::size_t low, high;
  } cases[] = {{4, 0, 4}, {30, 20, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    std::set<std::size_t> seen;
    for (int frame = 0; frame < 60; ++frame) {
      draw(kind("hairs", c.count), {.amount_jitter = true, .frame_time = static_cast<double>(frame)});
      const auto launches = take_launches();
      const std::size_t n = patches_drawn(launches);
      seen.insert(n);
      // With no patches a single plain pass runs instead, so the destination still receives the
      // picture.
      if (n == 0) {
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].name, "kernel_korvanta_pass");
      }
    }
    EXPECT_GE(*seen.begin(), c.low);
    EXPECT_LE(*seen.rbegin(), c.high);
    EXPECT_GT(seen.size(), 3u) << "the count varies from frame to frame";
  }
}

// With freeze set, all nine patches are drawn at each frame time, although the factor and the
// jitter would both lower the count.
TEST_F(DamageLaunches, FreezeIgnoresTheAmountFactorAndTheJitter) {
  states::PatchState s = kind("dust", 9);
  s.amount_factor = 0.25f;
  for (int frame = 0; frame < 5; ++frame) {
    const auto k = draw(s, {.amount_jitter = true, .freeze = true, .frame_time = static_cast<double>(frame)});
    EXPECT_EQ(k->patch_count(), 9u);
    EXPECT_EQ(patches_drawn(take_launches()), 9u);
  }
  const auto unfrozen = draw(s);
  // Without freeze the factor applies and the result is cut to a whole number: 9 * 0.25 = 2.25
  // gives 2.
  EXPECT_EQ(unfrozen->patch_count(), 2u);
}

// Converting a negative or NaN float to an unsigned count is undefined in C++, so such amounts
// have to become zero before any conversion. Jitter is on to show that it does not lift the count
// above zero again.
TEST_F(DamageLaunches, ANegativeOrNonFiniteCountDrawsNothing) {
  for (const float amount : {-5.0f, -1.0e9f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(amount);
    const auto k = draw(kind("dust", amount), {.amount_jitter = true});
    EXPECT_EQ(k->patch_count(), 0u);
    const auto launches = take_launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].name, "kernel_korvanta_pass");
  }
}

TEST_F(DamageLaunches, TheFirstPatchesOfTheNegativeShareAreNegative) {
  const struct {
    float balance;  // 0..100
    // The share is one patch short of the balance: 50 percent of 8 is 4, less 1 is 3, and 100
    // percent gives 7. At balance 0 the result stays at 0.
    int negative;
  } cases[] = {{0, 0}, {50, 4 - 1}, {100, 8 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.balance);
    states::PatchState s = kind("dust", 8);
    s.negative_balance.value = c.balance;
    const auto k = draw(s);
    const auto b = blocks(*k);
    ASSERT_EQ(b.size(), 8u);
    for (std::size_t i = 0; i < b.size(); ++i)
      EXPECT_EQ(b[i].negative, i < static_cast<std::size_t>(c.negative) ? 1 : 0) << i;
  }
}

// Scratches must hold in every block, with zero rotation and an identity 3x3 matrix. For dust one
// differing block is enough, as the values are drawn at random.
TEST_F(DamageLaunches, ScratchesNeverTurnOrDistortAndDustDoes) {
  const auto scratches = blocks(*draw(kind("scratches", 12)));
  ASSERT_EQ(scratches.size(), 12u);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (const PatchParams& p : scratches) {
    EXPECT_EQ(p.rotation, 0.0f);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.perspective[i], identity[i], 1e-6f);
  }
  const auto dust = blocks(*draw(kind("dust", 12)));
  EXPECT_TRUE(std::any_of(dust.begin(), dust.end(), [](const PatchParams& p) { return p.rotation != 0.0f; }));
  EXPECT_TRUE(std::any_of(dust.begin(), dust.end(), [](const PatchParams& p) { return p.perspective[0] != 1.0f; }));
}

TEST_F(DamageLaunches, BlocksCarryTheirRandomRangesAndTheFrameScale) {
  states::PatchState s = kind("hairs", 60);
  const auto b = blocks(*draw(s));
  ASSERT_EQ(b.size(), 60u);
  // 64 x 36 against the reference width 3840.
  const float f = 64.0f / 3840.0f;
  // The upper bounds are exclusive. Position is relative to the frame, while size is scaled by f =
  // 1/60, so marks keep their proportion to the picture at any render width.
  for (const PatchParams& p : b) {
    EXPECT_GE(p.position[0], 0.0f);
    EXPECT_LT(p.position[0], 1.0f);
    EXPECT_GE(p.position[1], 0.0f);
    EXPECT_LT(p.position[1], 1.0f);
    EXPECT_GE(p.opacity, 0.7f);
    EXPECT_LT(p.opacity, 1.0f);
    // The smallest size is 0.4 of the mapped scale; the factor 0.9999 leaves room for float
    // rounding at that end.
    EXPECT_GE(p.size_a, 0.4f * s.scale.map() * f * 0.9999f);
    EXPECT_LT(p.size_a, s.scale.map() * f);
    EXPECT_FLOAT_EQ(p.frame_scale, f);
    EXPECT_EQ(p.chromaticity, 1.0f);
  }
}

// Each call to at builds a new kernel, so equal blocks mean that the random values follow from
// frame time and settings and not from state kept between kernels. Under freeze the frame time
// drops out as well, which makes times 7 and 30 agree.
TEST_F(DamageLaunches, TheDamageOfAFrameDependsOnlyOnItsTimeAndSettings) {
  const auto at = [&](double time, bool freeze) {
    return blocks(*draw(kind("dust", 6), {.amount_jitter = false, .freeze = freeze, .frame_time = time}));
  };
  const auto same = [](const std::vector<PatchParams>& a, const std::vector<PatchParams>& b) {
    // The sizes are compared first, which keeps memcmp within both vectors.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PatchParams)) == 0;
  };
  EXPECT_TRUE(same(at(7, false), at(7, false)));
  EXPECT_FALSE(same(at(7, false), at(8, false)));
  EXPECT_TRUE(same(at(7, true), at(30, true)));
  // Scratches stay for a few frames at a time.
  const auto scratches = [&](double time) {
    return blocks(*draw(kind("scratches", 3), {.amount_jitter = false, .frame_time = time}));
  };
  // Times 10 and 11 fall into the same hold and 15 into a later one, so a change to the hold
  // length can break this pair of checks.
  EXPECT_TRUE(same(scratches(10), scratches(11)));
  EXPECT_FALSE(same(scratches(10), scratches(15)));
}

TEST_F(DamageLaunches, EveryEnabledKindRunsOneAfterAnotherScaledByTheGlobals) {
  State state;
  state.film_damage.enabled = true;
  state.film_damage.amount_jitter = false;
  state.film_damage.total_amount.value = -50;  // halves every amount
  // This is a copy of the list, so the edits below reach the state only when it is assigned back
  // to damage_types.
  auto types = state.film_damage.get_damage_types();
  // Halved by the total amount, 12 becomes 6, which fills exactly one batch for each enabled kind.
  for (auto& t : types) t.amount.value = 12;
  types[1].enabled = false;
  state.film_damage.damage_types = types;
  FilmDamageKernel kernel(queue, state, source, destination);
  kernel.process();
  const auto launches = take_launches();
  // Dust and scratches, six patches each, the second in place.
  ASSERT_EQ(patch_launches(launches), std::vector<std::string>(2, "kernel_korvanta_patch06_overlay"));
  EXPECT_EQ(recorded_object(launches[0].params[arg::source]), texture_object(source));
  EXPECT_EQ(recorded_object(launches[1].params[arg::source]), texture_object(destination));
  EXPECT_FALSE(kernel.is_identity());

  state.film_damage.enabled = false;
  // The same kernel object is switched off through set_state, which shows that being an identity
  // is judged from the current settings. Even then process launches the copy, as the source and
  // destination are different textures.
  kernel.set_state(state);
  EXPECT_TRUE(kernel.is_identity());
  kernel.process();
  const auto off = take_launches();
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].name, "kernel_korvanta_pass");
}

}  // namespace
}  // namespace korvanta::test
