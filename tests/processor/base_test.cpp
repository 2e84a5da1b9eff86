/*
 * Builds a processing chain from a State and checks the slots it lists, their order and their
 * enabled flags, then what the kernels behind the slots were given. The table test changes a copy
 * of the absent() state, constructs Base from it, calls update and compares the whole slot list.
 * The remaining tests fetch kernels by slot to see whether the state, the shared parameters and
 * the overscan mask's listeners reached them. Availability is set before Base is constructed,
 * while enabled flags and options may change later and arrive through update.
 */
#include <functional>

#include <gmock/gmock.h>

#include <korvanta/kernels/film_grain_kernel.h>
#include <korvanta/kernels/halation_kernel.h>
#include <korvanta/kernels/overscan_mask.h>
#include <korvanta/kernels/scan_grain_kernel.h>
#include <korvanta/processor/base.h>
#include <korvanta/states/state.h>

#include "../kernels/fixture.h"
#include "states.h"

namespace korvanta::processor {
namespace {

using test::absent;

// Switches off every tool whose work the stream transforms wrap.
void all_off(State& s) {
  // Pointers let one loop clear flags spread over nested structs. The available flags stay as they
  // are, so a tool switched off here still keeps its slot, with a false flag. input.enabled,
  // film_compression, overscan and film_damage are not touched, and a case that depends on them
  // has to set them itself.
  for (bool* flag : {&s.input.ca_reduction.enabled, &s.expand.enabled, &s.print_options.enabled,
                     &s.print_options.color_head.enabled, &s.film.enabled, &s.grain_options.enabled,
                     &s.bloom_options.enabled, &s.halation_options.enabled, &s.vignette_options.enabled,
                     &s.film_breath.enabled})
    *flag = false;
}

// One row of the table: change edits a state in which the tools are absent, and items is the
// complete chain expected afterwards. Order counts, and a missing or extra slot fails the row.
struct Case {
  const char* what;
  std::function<void(State&)> change;
  std::vector<std::pair<Base::Slot, bool>> items;
};

// Reduces each item to its slot and flag, in chain order, because pairs compare with == and gmock
// can print the one that differs.
std::vector<std::pair<Base::Slot, bool>> items(const Base& base) {
  std::vector<std::pair<Base::Slot, bool>> out;
  for (const Base::Item& i : base.get_items()) out.emplace_back(i.slot, i.enabled);
  return out;
}

// A slot appears when its tool is available, and its flag tells whether it runs. The rows pin down
// both, so a change to how Base orders or merges slots has to be matched here.
TEST(Base, ItemsAndEnabledFlagsFollowTheTools) {
  const Case cases[] = {
      {"nothing present", [](State&) {}, {}},
      {"halation on", [](State& s) { s.halation_options.available = s.halation_options.enabled = true; },
       {{Base::halation, true}}},
      {"halation off",
       [](State& s) {
         // Available but disabled: the slot stays in the list with a false flag, unlike the first
         // row, where nothing is available and the list is empty.
         s.halation_options.available = true;
         s.halation_options.enabled = false;
       },
       {{Base::halation, false}}},
      {"halation and bloom: one mixer",
       [](State& s) {
         // With both tools available a single mixer slot takes the place of the halation and bloom
         // slots. Availability decides this, not the enabled flags, as the next row shows.
         s.halation_options.available = s.bloom_options.available = true;
         s.halation_options.enabled = true;
       },
       {{Base::mixer, true}}},
      {"halation and bloom both off: the mixer keeps its flag",
       [](State& s) {
         // The mixer's flag stays true with both tools off, so it can't be read as a sign that
         // halation or bloom is at work.
         s.halation_options.available = s.bloom_options.available = true;
         s.halation_options.enabled = s.bloom_options.enabled = false;
       },
       {{Base::mixer, true}}},
      {"bloom alone",
       [](State& s) {
         // Without halation there is nothing to mix, so bloom keeps a slot of its own and that
         // slot follows bloom's own flag.
         s.bloom_options.available = true;
         s.bloom_options.enabled = false;
       },
       {{Base::bloom, false}}},
      {"film compression before halation",
       [](State& s) {
         s.film_compression.available = s.film_compression.enabled = true;
         s.halation_options.available = true;
       },
       {{Base::film_compression, true}, {Base::halation, false}}},
      {"input around halation",
       [](State& s) {
         // An available input adds three slots: the input transform and white balance at the head
         // of the chain and the output transform at its end, so that halation runs between the two
         // conversions.
         s.input.available = s.input.enabled = true;
         s.halation_options.available = s.halation_options.enabled = true;
       },
       {{Base::input_transform, true},
        {Base::white_balance, true},
        {Base::halation, true},
        {Base::output_transform, true}}},
      {"input with the camera on another space",
       [](State& s) {
         // The camera adds source_boost and camera_profile between the input transform and white
         // balance. Here camera.enabled is true and yet camera_profile is off, because the space
         // type isn't camera_type; compare the row that sets it.
         s.input.available = s.input.camera.available = true;
         s.input.enabled = s.input.camera.enabled = true;
         s.halation_options.available = s.halation_options.enabled = true;
       },
       {{Base::input_transform, true},
        {Base::source_boost, true},
        {Base::camera_profile, false},
        {Base::white_balance, true},
        {Base::halation, true},
        {Base::output_transform, true}}},
      {"chromatic-aberration reduction between the camera and white balance",
       [](State& s) {
         // input.enabled isn't set here, and source_boost and white_balance are expected to be
         // off, while ca_reduction follows its own flag and both transforms still run around it.
         s.input.available = s.input.ca_reduction.available = true;
         s.input.ca_reduction.enabled = true;
         s.input.camera.available = true;
       },
       {{Base::input_transform, true},
        {Base::source_boost, false},
        {Base::camera_profile, false},
        {Base::ca_reduction, true},
        {Base::white_balance, false},
        {Base::output_transform, true}}},
      {"input with the camera entry",
       [](State& s) {
         s.input.available = s.input.camera.available = true;
         // Turning the input off clears source_boost and white_balance, but the camera profile
         // still runs on its own flag and the space type, and the transforms stay on with it.
         s.input.enabled = false;
         s.input.camera.enabled = true;
         s.input.space.type = StreamSpace::camera_type;
         s.halation_options.available = s.halation_options.enabled = true;
       },
       {{Base::input_transform, true},
        {Base::source_boost, false},
        {Base::camera_profile, true},
        {Base::white_balance, false},
        {Base::halation, true},
        {Base::output_transform, true}}},
      {"the camera alone brings the transforms",
       [](State& s) {
         // With input itself unavailable, the camera adds no boost, profile or white balance slot,
         // just the pair of transforms. The two ids differ, so there is a conversion to make.
         s.input.camera.available = true;
         s.input.space.id = "a";
         s.input.second_space.id = "b";
       },
       {{Base::input_transform, true}, {Base::output_transform, true}}},
      {"output conversion off",
       [](State& s) {
         s.input.available = true;
         // Clears the flag of the output transform alone. Its slot remains, and the input
         // transform still runs.
         s.output.space_active = false;
         s.halation_options.available = s.halation_options.enabled = true;
       },
       {{Base::input_transform, true},
        {Base::white_balance, false},
        {Base::halation, true},
        {Base::output_transform, false}}},
      {"equal spaces and every tool off: nothing to convert",
       [](State& s) {
         s.input.available = true;
         s.input.space_active = s.output.space_active = true;
         // Equal ids on both sides and no tool at work leave the transforms with nothing to do, so
         // both flags drop while the slots stay. The row with two distinct spaces also calls
         // all_off and expects both transforms on.
         s.input.second_space.id = s.input.space.id;
         s.halation_options.available = true;
         all_off(s);
       },
       {{Base::input_transform, false},
        {Base::white_balance, false},
        {Base::halation, false},
        {Base::output_transform, false}}},
      {"film grain after halation",
       [](State& s) {
         // Available grain lists both grain slots, film grain first, and the type picks which one
         // may be on. Type 1 selects scan grain, and type 2 leaves both off.
         s.grain_options.available = s.halation_options.available = true;
         s.grain_options.enabled = true;
       },
       {{Base::halation, false}, {Base::film_grain, true}, {Base::scan_grain, false}}},
      {"scan grain", [](State& s) { s.grain_options.available = true, s.grain_options.type = 1; },
       {{Base::film_grain, false}, {Base::scan_grain, true}}},
      {"grain off", [](State& s) { s.grain_options.available = true, s.grain_options.enabled = false; },
       {{Base::film_grain, false}, {Base::scan_grain, false}}},
      {"grain of an unknown type: neither", [](State& s) { s.grain_options.available = true, s.grain_options.type = 2; },
       {{Base::film_grain, false}, {Base::scan_grain, false}}},
      {"distinct spaces convert with every tool off",
       [](State& s) {
         s.input.available = true;
         s.input.space.id = "rec_709_g22";
         s.input.second_space.id = "rec_2020_g22";
         all_off(s);
       },
       {{Base::input_transform, true}, {Base::white_balance, false}, {Base::output_transform, true}}},
      {"the film road at its defaults, in chain order",
       [](State& s) {
         // Compared with the rows below, print_media is what adds print_profile and
         // cineon_transform, while expand and color_head each bring their own slot. The order
         // expected here fixes where each of them sits between film_print and saturation.
         s.film.available = s.expand.available = true;
         s.print_options.available = s.print_options.print_media.available = true;
         s.print_options.color_head.available = true;
       },
       // The "linear" print has no file; the normalisation then follows the film alone.
       {{Base::film_print, true},
        {Base::normalize, true},
        {Base::film_profile, true},
        {Base::print_profile, false},
        {Base::cineon_transform, false},
        {Base::expand, true},
        {Base::color_head, false},
        {Base::saturation, true}}},
      {"a print in the Cineon print space with its file",
       [](State& s) {
         s.film.available = true;
         s.print_options.available = s.print_options.print_media.available = true;
         s.print_options.print_media.profile.id = "downloaded";
         // With a print id other than the linear one and its file marked as existing,
         // print_profile turns on; cineon_print_space does the same for cineon_transform.
         s.print_options.print_media.profile.is_exist = true;
         s.print_options.cineon_print_space = true;
         // The film profile can veto normalisation: the slot goes false although the film and the
         // print are both in use.
         s.film.profile.normalize = false;
       },
       {{Base::film_print, true},
        {Base::normalize, false},
        {Base::film_profile, true},
        {Base::print_profile, true},
        {Base::cineon_transform, true},
        {Base::saturation, true}}},
      {"film breath alone runs the print corrections and the colour head",
       [](State& s) {
         // color_head.available isn't set, yet the slot is listed and on, since film breath needs
         // it. For the same reason film_print and saturation run although the print options are
         // disabled.
         s.film_breath.available = s.film_breath.enabled = true;
         s.print_options.available = true;
         s.print_options.enabled = false;
       },
       {{Base::film_print, true}, {Base::color_head, true}, {Base::saturation, true}}},
      {"print and film off: the normalisation waits for either",
       [](State& s) {
         s.film.available = true;
         s.film.enabled = false;
         s.print_options.available = true;
         s.print_options.enabled = false;
         s.print_options.print_media.profile.id = "print";
       },
       {{Base::film_print, false}, {Base::normalize, false}, {Base::film_profile, false}, {Base::saturation, false}}},
      {"overscan after halation, before the output transform",
       [](State& s) {
         s.input.available = s.input.enabled = true;
         s.halation_options.available = s.halation_options.enabled = true;
         s.overscan.available = s.overscan.enabled = true;
       },
       {{Base::input_transform, true},
        {Base::white_balance, true},
        {Base::halation, true},
        {Base::overscan, true},
        {Base::output_transform, true}}},
      {"overscan present and off", [](State& s) { s.overscan.available = true; }, {{Base::overscan, false}}},
      {"film damage after the colour head, before saturation",
       [](State& s) {
         s.print_options.available = s.print_options.color_head.available = true;
         s.film_damage.available = s.film_damage.enabled = true;
       },
       {{Base::film_print, true}, {Base::color_head, false}, {Base::film_damage, true}, {Base::saturation, true}}},
      {"film damage present and off", [](State& s) { s.film_damage.available = true; }, {{Base::film_damage, false}}},
      {"vignette after halation, before overscan",
       [](State& s) {
         s.halation_options.available = s.halation_options.enabled = true;
         s.vignette_options.available = s.vignette_options.enabled = true;
         s.overscan.available = true;
       },
       {{Base::halation, true}, {Base::vignette, true}, {Base::overscan, false}}},
      {"overscan on: it draws the vignette inside the gate",
       [](State& s) {
         // The vignette is enabled but its slot is expected to be false, since an active overscan
         // draws it and a second pass would darken the picture twice. In the row above overscan is
         // merely available, and the vignette slot stays on.
         s.vignette_options.available = s.vignette_options.enabled = true;
         s.overscan.available = s.overscan.enabled = true;
       },
       {{Base::vignette, false}, {Base::overscan, true}}},
  };
  // One queue serves all rows, but State and Base are made anew for each, so no row depends on the
  // one before it.
  const void* queue = test::make_queue();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    State state = absent();
    c.change(state);
    Base base(queue, state);
    base.update(state);
    // Compares length and order as well as content; for the first row the empty list demands an
    // empty chain.
    EXPECT_THAT(items(base), testing::ElementsAreArray(c.items));
  }
}

TEST(Base, UpdateHandsTheStateAndTheParametersToHalation) {
  const void* queue = test::make_queue();
  State state = absent();
  state.halation_options.available = true;
  state.halation_options.enabled = true;
  Base base(queue, state);
  // The later check compares shared pointers, so the kernel has to hold this very object; a copy
  // with equal values would fail.
  auto params = std::make_shared<Kernel::SharedParams>(Kernel::SharedParams{0, 0, 1, 2, 1, 1, 1, 1});
  base.set_shared_params(params);
  state.overscan.enabled = false;
  base.update(state);
  const auto& halation = base.get_kernel(Base::halation);
  ASSERT_NE(halation, nullptr);
  EXPECT_EQ(halation->get_shared_params(), params);
  // A second update on the same Base has to refresh the flag while the slot stays, because
  // availability hasn't changed.
  state.halation_options.enabled = false;
  base.update(state);
  EXPECT_THAT(items(base), testing::ElementsAre(std::pair{Base::halation, false}));
}

TEST(Base, OverscanRegistersOneListenerPerBuiltReceiver) {
  const void* queue = test::make_queue();
  // Counts the listeners of a Base built with or without halation. The test compares the two
  // counts, so it doesn't depend on how many other receivers register.
  auto listeners = [&](bool halation) {
    State state = absent();
    state.halation_options.available = halation;
    state.overscan.available = true;
    Base base(queue, state);
    auto* producer = dynamic_cast<OverscanMask*>(base.get_kernel(Base::overscan).get());
    EXPECT_NE(producer, nullptr);
    // ASSERT_NE can't be used in a lambda that returns a value, hence the explicit return. Its
    // type has to match that of size(), or the return type can't be deduced.
    if (!producer) return std::size_t{0};
    // Gives the producer a mask before its listeners are called by hand, so that they run with one
    // in place.
    producer->set_mask(test::make_texture(queue, 2, 2));
    for (const auto& listener : producer->get_listeners()) listener();  // absent receivers: nothing
    return producer->get_listeners().size();
  };
  EXPECT_EQ(listeners(true), listeners(false) + 1);
}

TEST(Base, FilmDamageGetsTheStateTheParametersAndTheGateMask) {
  const void* queue = test::make_queue();
  State state = absent();
  state.film_damage.available = state.overscan.available = true;
  Base base(queue, state);
  auto params = std::make_shared<Kernel::SharedParams>();
  base.set_shared_params(params);
  // Set after construction, so the kernel can learn of it only through update.
  state.film_damage.enabled = true;
  base.update(state);
  const auto& damage = base.get_kernel(Base::film_damage);
  ASSERT_NE(damage, nullptr);
  EXPECT_EQ(damage->get_shared_params(), params);
  EXPECT_FALSE(damage->is_identity());  // the state reached it: damage on, with the default kinds
  auto* producer = dynamic_cast<OverscanMask*>(base.get_kernel(Base::overscan).get());
  ASSERT_NE(producer, nullptr);
  // Overscan and film damage are the only tools made available, so one listener means that the
  // damage kernel alone receives the gate mask.
  EXPECT_EQ(producer->get_listeners().size(), 1u);
}

TEST(Base, UpdateHandsTheStateToBothGrainKernelsAndTheParametersToFilmGrain) {
  const void* queue = test::make_queue();
  State state = absent();
  state.grain_options.available = true;
  Base base(queue, state);
  auto params = std::make_shared<Kernel::SharedParams>(Kernel::SharedParams{1, 1});
  base.set_shared_params(params);
  // Changed after Base was built, so finding 0.3 in both kernels proves that update passes the
  // options on, including to the grain kernel whose type isn't selected.
  state.grain_options.rotation = 0.3f;
  base.update(state);
  // The casts are needed because generator_options belongs to the concrete grain kernels; the null
  // checks below guard the calls through them.
  auto* film = dynamic_cast<FilmGrainKernel*>(base.get_kernel(Base::film_grain).get());
  auto* scan = dynamic_cast<ScanGrainKernel*>(base.get_kernel(Base::scan_grain).get());
  ASSERT_NE(film, nullptr);
  ASSERT_NE(scan, nullptr);
  EXPECT_FLOAT_EQ(film->generator_options().rotation, 0.3f);
  EXPECT_FLOAT_EQ(scan->generator_options().rotation, 0.3f);
  EXPECT_EQ(film->get_shared_params(), params);
  // Scan grain is expected to hold no shared parameters, so code in that kernel mustn't rely on
  // them.
  EXPECT_EQ(scan->get_shared_params(), nullptr);
}

}  // namespace
}  // namespace korvanta::processor
