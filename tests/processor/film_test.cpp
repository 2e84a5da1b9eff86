#include <gmock/gmock.h>

#include <korvanta/kernels/output_blend_kernel.h>
#include <korvanta/processor/base.h>
#include <korvanta/processor/film.h>
#include <korvanta/processor/post.h>
#include <korvanta/states/state.h>

#include "../kernels/fixture.h"

namespace korvanta::processor {
namespace {

using test::flat;
using test::make_queue;
using test::make_texture;
using test::Pixel;
using test::read;

// A state in which no tool is present.
State absent() {
  State s;
  for (bool* flag :
       {&s.input.available, &s.input.camera.available, &s.input.ca_reduction.available, &s.film.available,
        &s.film_compression.available, &s.expand.available, &s.print_options.available,
        &s.print_options.color_head.available, &s.print_options.print_media.available, &s.grain_options.available,
        &s.halation_options.available, &s.bloom_options.available, &s.vignette_options.available,
        &s.film_damage.available, &s.film_breath.available, &s.overscan.available, &s.gate_weave.available,
        &s.output.available, &s.output.false_colors.available, &s.output.clipping_colors.available})
    *flag = false;
  return s;
}

TEST(Film, WithEveryToolAbsentCopiesTheSource) {
  const void* queue = make_queue();
  const auto pixels = flat(6, 4, {0.1f, 0.4f, 0.7f, 1.0f});
  auto source = make_texture(queue, 6, 4, pixels);
  auto destination = make_texture(queue, 6, 4);
  Film film(queue, absent());
  EXPECT_TRUE(film.get_base()->get_items().empty());
  EXPECT_EQ(film.get_post()->get_output_blend(), nullptr);
  film.set_source(source);
  film.set_destination(destination);
  film.process();
  const auto out = read(destination);
  EXPECT_EQ(out[0].r, 0.1f);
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
  EXPECT_EQ(blend->get_source_frame(), nullptr);
  film.set_source(source);
  EXPECT_EQ(blend->get_source_frame(), source);
  film.set_destination(destination);
  film.process();
  EXPECT_EQ(read(destination)[7].r, 0.3f);
}

TEST(Post, BlendsWithTheUnprocessedFrameItIsGiven) {
  const void* queue = make_queue();
  State state = absent();
  state.output.available = true;
  state.output.opacity.value = 0;
  auto processed = make_texture(queue, 4, 4, flat(4, 4, {0.9f, 0.9f, 0.9f, 1.0f}));
  auto original = make_texture(queue, 4, 4, flat(4, 4, {0.2f, 0.2f, 0.2f, 1.0f}));
  auto destination = make_texture(queue, 4, 4);
  Post post(queue, state, nullptr, original, nullptr);
  post.update(state);
  post.process(processed, destination, false);
  EXPECT_EQ(read(destination)[0].r, 0.2f);

  // Without the output tool the frame handed over is dropped and the image passes.
  Post without(queue, absent(), nullptr, nullptr, nullptr);
  without.set_original(original);
  EXPECT_EQ(without.get_output_blend(), nullptr);
  without.process(processed, destination, false);
  EXPECT_EQ(read(destination)[0].r, 0.9f);
}

}  // namespace
}  // namespace korvanta::processor
