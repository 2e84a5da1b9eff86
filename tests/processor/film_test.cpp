/*
 * Renders small textures through Film, or through Post alone, and checks the pixels read back or
 * the state of the items in the chain. Each test starts from absent(), makes present the tools it
 * is about and builds the object from that state. The available flags decide which items exist
 * after construction, while Post::update() switches existing items on and off. Pixels that should
 * pass untouched are compared exactly; those a tool alters are compared by inequality.
 */
#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/kernels/clipping_colors_kernel.h>
#include <korvanta/kernels/false_colors_kernel.h>
#include <korvanta/kernels/output_blend_kernel.h>
#include <korvanta/processor/base.h>
#include <korvanta/processor/film.h>
#include <korvanta/processor/post.h>
#include <korvanta/states/state.h>

#include "../kernels/fixture.h"
#include "states.h"

namespace korvanta::processor {
namespace {

using test::flat;
using test::make_queue;
using test::make_texture;
using test::Pixel;
using test::read;

using test::absent;

TEST(Film, WithEveryToolAbsentCopiesTheSource) {
  const void* queue = make_queue();
  const auto pixels = flat(6, 4, {0.1f, 0.4f, 0.7f, 1.0f});
  auto source = make_texture(queue, 6, 4, pixels);
  auto destination = make_texture(queue, 6, 4);
  Film film(queue, absent());
  // With no items in the base chain and no output blend, the pixels must still arrive in the
  // destination.
  EXPECT_TRUE(film.get_base()->get_items().empty());
  EXPECT_EQ(film.get_post()->get_output_blend(), nullptr);
  film.set_source(source);
  film.set_destination(destination);
  film.process();
  const auto out = read(destination);
  EXPECT_EQ(out[0].r, 0.1f);
  // Index 23 is the last pixel of the 6 by 4 frame, so both ends of the copy are checked.
  EXPECT_EQ(out[23].b, 0.7f);
}

TEST(Film, SetSourceReachesTheOutputBlend) {
  const void* queue = make_queue();
  State state = absent();
  state.output.available = true;
  state.output.opacity.value = 0;  // the result is the unprocessed frame alone
  auto source = make_texture(queue, 5, 3, flat(5, 3, {0.3f, 0.2f, 0.1f, 1.0f}));
  auto destination = make_texture(queue, 5, 3);
  Film film(queue, state);
  const auto& blend = film.get_post()->get_output_blend();
  ASSERT_NE(blend, nullptr);
  // The blend exists from construction on but holds no frame until set_source() hands one over.
  EXPECT_EQ(blend->get_source_frame(), nullptr);
  film.set_source(source);
  // Compares the textures themselves, so the blend must hold the one passed in and not another
  // with equal pixels.
  EXPECT_EQ(blend->get_source_frame(), source);
  film.set_destination(destination);
  film.process();
  EXPECT_EQ(read(destination)[7].r, 0.3f);
}

TEST(Film, WithHalationOffCopiesTheSourceExactly) {
  const void* queue = make_queue();
  State state = absent();
  state.halation_options.available = true;
  // Present but switched off is a different case from absent: the tool may be in the chain, yet
  // must not alter a value.
  state.halation_options.enabled = false;
  std::vector<Pixel> pixels;
  // Red climbs from 0 to 0.975 while green falls from 1 to 0.22, so no two pixels are alike and a
  // shifted or mirrored copy would fail.
  for (int i = 0; i < 40; ++i) pixels.push_back({0.025f * i, 1.0f - 0.02f * i, 0.9f, 1.0f});
  auto source = make_texture(queue, 8, 5, pixels);
  auto destination = make_texture(queue, 8, 5);
  Film film(queue, state);
  film.set_source(source);
  film.set_destination(destination);
  film.process();
  const auto out = read(destination);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(out[i].r, pixels[i].r) << i;
    ASSERT_EQ(out[i].g, pixels[i].g) << i;
  }

  // Switched on, the highlights glow.
  state.halation_options.enabled = true;
  // The changed setting is tested through a second Film built from it. The destination is reused,
  // so the pixel read below comes from this later render.
  Film on(queue, state);
  on.set_source(source);
  on.set_destination(destination);
  on.process();
  // Pixel 0 has red 0 in the source, so any red spread onto it makes the values differ.
  EXPECT_NE(read(destination)[0].r, pixels[0].r);
}

TEST(Film, TheProductsChainRenders) {
  // The input side (with its chromatic-aberration reduction) around halation, as the product runs.
  const void* queue = make_queue();
  State state = absent();
  state.input.available = state.input.ca_reduction.available = true;
  state.input.enabled = state.input.ca_reduction.enabled = true;
  state.halation_options.available = state.halation_options.enabled = true;
  state.halation_options.basic_size = 36;
  auto pixels = flat(64, 36, {0.1f, 0.1f, 0.1f, 1.0f});
  // A white block of 4 by 4 pixels, columns 30 to 33 and rows 16 to 19, on a dark grey field.
  for (std::size_t y = 16; y < 20; ++y)
    for (std::size_t x = 30; x < 34; ++x) pixels[y * 64 + x] = {1.0f, 1.0f, 1.0f, 1.0f};
  auto source = make_texture(queue, 64, 36, pixels);
  auto destination = make_texture(queue, 64, 36);
  Film film(queue, state);
  film.set_source(source);
  film.set_destination(destination);
  film.process();
  const auto out = read(destination);
  for (const Pixel& p : out) ASSERT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b));
  // Row 18 crosses the light, and column 36 lies beyond its last column, 33, with two columns
  // between. The source is 0.1 here in all three colours, so anything above that has spread from
  // the block.
  const Pixel near = out[18 * 64 + 36];
  EXPECT_GT(near.r, 0.1f + 0.01f);  // the glow next to the light
  // The source pixel is neutral, so more red than green means that the glow itself is tinted.
  EXPECT_GT(near.r, near.g);
}

// The monitor views work in the working space: the transforms around them run while either view
// runs, also when the clipping view, placed after the false colours, is off.
TEST(Post, MonitorViewsRunInTheWorkingSpaceWhicheverIsOn) {
  const void* queue = make_queue();
  State state = absent();
  state.input.available = true;
  state.output.false_colors.available = true;
  state.output.clipping_colors.available = true;
  const struct {
    bool false_colors, clipping, transforms;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  // One Post serves all four cases, so update() has to switch items off again as well as on.
  Post post(queue, state, nullptr, nullptr, nullptr);
  ASSERT_NE(post.get_input_transform(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.false_colors << c.clipping);
    state.output.false_colors.enabled = c.false_colors;
    state.output.clipping_colors.enabled = c.clipping;
    post.update(state);
    EXPECT_EQ(post.is_enabled(post.index_of(post.get_false_colors())), c.false_colors);
    EXPECT_EQ(post.is_enabled(post.index_of(post.get_clipping_colors())), c.clipping);
    // The expected value is the logical or of the two view switches; an enabled view without its
    // transforms would work outside the working space.
    EXPECT_EQ(post.is_enabled(post.index_of(post.get_input_transform())), c.transforms);
    EXPECT_EQ(post.is_enabled(post.index_of(post.get_output_transform())), c.transforms);
  }
  // The chain: transform in, false colours, clipping, transform out.
  EXPECT_EQ(post.index_of(post.get_input_transform()), 0);
  // Positions 0 and 3 for the transforms leave 1 and 2 for the two views between them.
  EXPECT_EQ(post.index_of(post.get_output_transform()), 3);

  // Without the input tool no input transform is built, but the clipping view still is. The false
  // colours are null because their own flag stays off.
  State direct = absent();
  direct.output.clipping_colors.available = true;
  Post without_input(queue, direct, nullptr, nullptr, nullptr);
  EXPECT_EQ(without_input.get_input_transform(), nullptr);
  EXPECT_EQ(without_input.get_false_colors(), nullptr);
  EXPECT_NE(without_input.get_clipping_colors(), nullptr);
}

TEST(Post, BlendsWithTheUnprocessedFrameItIsGiven) {
  const void* queue = make_queue();
  State state = absent();
  state.output.available = true;
  state.output.opacity.value = 0;
  auto processed = make_texture(queue, 4, 4, flat(4, 4, {0.9f, 0.9f, 0.9f, 1.0f}));
  auto original = make_texture(queue, 4, 4, flat(4, 4, {0.2f, 0.2f, 0.2f, 1.0f}));
  auto destination = make_texture(queue, 4, 4);
  // The unprocessed frame comes in through the constructor here, where the Film test hands it over
  // later. At opacity 0 it replaces the processed image entirely, giving 0.2 and not 0.9.
  Post post(queue, state, nullptr, original, nullptr);
  post.update(state);
  post.process(processed, destination, false);
  EXPECT_EQ(read(destination)[0].r, 0.2f);

  // Without the output tool the frame handed over is dropped and the image passes.
  Post without(queue, absent(), nullptr, nullptr, nullptr);
  without.set_original(original);
  EXPECT_EQ(without.get_output_blend(), nullptr);
  without.process(processed, destination, false);
  // The destination still held 0.2 from the first Post, so 0.9 also shows that this one wrote to
  // it.
  EXPECT_EQ(read(destination)[0].r, 0.9f);
}

TEST(Post, GateWeaveFollowsItsSwitchAndMovesTheFrame) {
  const void* queue = make_queue();
  State state = absent();
  state.gate_weave.available = true;
  state.gate_weave.translate_x = 0.25f;  // a quarter of the frame to the right
  std::vector<Pixel> picture(8 * 2);
  // Each column has its own red value, the same in both rows, so a sideways move can be read from
  // one pixel.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = {static_cast<float>(i % 8) / 8.0f, 0, 0, 1};
  auto source = make_texture(queue, 8, 2, picture);
  auto destination = make_texture(queue, 8, 2);
  Post post(queue, state, nullptr, nullptr, nullptr);
  ASSERT_NE(post.get_gate_weave(), nullptr);
  post.update(state);  // switched off: the frame passes
  post.process(source, destination, false);
  EXPECT_EQ(read(destination)[3].r, picture[3].r);
  state.gate_weave.enabled = true;
  post.update(state);
  post.process(source, destination, false);
  // A shift of 0.25 over a width of 8 is 2 columns, so the value of column 3 (0.375) now stands in
  // column 5.
  EXPECT_EQ(read(destination)[5].r, picture[3].r);
}

}  // namespace
}  // namespace korvanta::processor
