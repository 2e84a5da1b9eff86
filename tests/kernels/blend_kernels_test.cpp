/*
 * Checks the mask producer and the two blend kernels from both sides: what setup hands to an
 * encoder, and what process writes into a texture. The encoder tests call setup on a
 * RecordingEncoder and read arguments back by index, so the indices here must match those the
 * kernels encode to. The pixel tests run process on small flat textures and read the result, so
 * one pixel can stand for the whole image.
 */
#include <gmock/gmock.h>

#include <korvanta/kernels/blend_kernel.h>
#include <korvanta/kernels/output_blend_kernel.h>
#include <korvanta/kernels/overscan_mask.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

TEST(OverscanMask, StoresTheMaskAndCallsListenersInOrder) {
  const void* queue = make_queue();
  OverscanMask producer;
  EXPECT_EQ(producer.get_mask(), nullptr);
  auto mask = make_texture(queue, 2, 2);
  producer.set_mask(mask);
  EXPECT_EQ(producer.get_mask(), mask);  // shared, not copied

  std::vector<int> calls;
  auto first = [&] { calls.push_back(1); };
  producer.add_listener(first);
  producer.add_listener([&] { calls.push_back(2); });
  // Registering the same callable twice keeps both entries, hence 1, 2, 1 and not 1, 2.
  producer.add_listener(first);
  for (auto& listener : producer.get_listeners()) listener();
  EXPECT_THAT(calls, testing::ElementsAre(1, 2, 1));
  producer.set_mask(nullptr);
  EXPECT_EQ(producer.get_mask(), nullptr);
}

TEST(BlendKernel, EncodesItsArgumentsWithAWhiteMaskStandingIn) {
  const void* queue = make_queue();
  auto overlay = make_texture(queue, 3, 3);
  BlendKernel blend(queue, nullptr, nullptr, overlay, nullptr, 0.25f, 0, 1);
  RecordingEncoder e;
  blend.setup(e);
  EXPECT_EQ(e.textures.at(2), overlay);
  EXPECT_TRUE(e.get<bool>(3));
  EXPECT_EQ(e.get<float>(4), 0.25f);
  EXPECT_EQ(e.get<std::int32_t>(5), 0);
  EXPECT_EQ(e.get<std::int32_t>(6), 1);
  const auto& mask = e.textures.at(7);
  // An ASSERT, since the lines below dereference the mask; a null one has to end the test here.
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->get_width(), 1u);
  EXPECT_EQ(mask->get_height(), 1u);
  EXPECT_EQ(mask->get_pixel_format(), TextureDesc::rgba_float);
  const auto white = read(mask);
  EXPECT_EQ(white[0].r, 1.0f);
  EXPECT_EQ(white[0].a, 1.0f);

  // Opacity is picked up at the next setup, so a changed value needs no new kernel.
  blend.set_opacity(0.5f);
  RecordingEncoder again;
  blend.setup(again);
  EXPECT_EQ(again.get<float>(4), 0.5f);
}

TEST(BlendKernel, WithoutAnOverlayCopiesTheSource) {
  const void* queue = make_queue();
  const auto pixels = flat(4, 3, {0.1f, 0.2f, 0.3f, 1.0f});
  auto source = make_texture(queue, 4, 3, pixels);
  // Filled with 9, a value the source lacks, so a pass that wrote nothing would fail the checks
  // below.
  auto destination = make_texture(queue, 4, 3, flat(4, 3, {9, 9, 9, 9}));
  BlendKernel blend(queue, nullptr, nullptr, nullptr, nullptr, 1.0f, 0, 1);
  RecordingEncoder e;
  blend.setup(e);
  // With no overlay, setup encodes nothing at all, not even the opacity.
  EXPECT_EQ(e.count(), 0u);
  blend.process(source, destination);
  const auto out = read(destination);
  EXPECT_EQ(out[5].g, 0.2f);
  EXPECT_EQ(out[11].a, 1.0f);
}

TEST(BlendKernel, BlendsInPlace) {
  const void* queue = make_queue();
  auto image = make_texture(queue, 5, 4, flat(5, 4, {0.2f, 0.2f, 0.2f, 1.0f}));
  auto overlay = make_texture(queue, 5, 4, flat(5, 4, {0.6f, 0.6f, 0.6f, 1.0f}));
  // At opacity 1 an opaque overlay replaces the image: 0.2 becomes 0.6 although source and
  // destination are one texture.
  BlendKernel blend(queue, nullptr, nullptr, overlay, nullptr, 1.0f, 1, 1);
  blend.process(image, image);
  for (const Pixel& p : read(image)) EXPECT_FLOAT_EQ(p.r, 0.6f);
}

TEST(OutputBlendKernel, EncodesTheMappedImpact) {
  const void* queue = make_queue();
  auto frame = make_texture(queue, 2, 2);
  const struct {
    float value;
    // The percentage divided by 100: 25 gives 0.25.
    float factor;
  } cases[] = {{100, 1.0f}, {0, 0.0f}, {25, 0.25f}};
  for (const auto& c : cases) {
    State state;
    state.output.opacity.value = c.value;
    // Built from a default State, so the factor checked below has to come from set_state.
    OutputBlendKernel blend(queue, State{}, frame, nullptr, nullptr);
    blend.set_state(state);
    RecordingEncoder e;
    blend.setup(e);
    EXPECT_EQ(e.textures.at(2), frame);
    EXPECT_FLOAT_EQ(e.get<float>(3), c.factor) << c.value;
  }
}

TEST(OutputBlendKernel, MixesWithTheUnprocessedFrameOrCopiesWithoutOne) {
  const void* queue = make_queue();
  auto processed = make_texture(queue, 3, 2, flat(3, 2, {0.5f, 0.5f, 0.5f, 1.0f}));
  auto frame = make_texture(queue, 3, 2, flat(3, 2, {0.1f, 0.2f, 0.3f, 1.0f}));
  auto destination = make_texture(queue, 3, 2);
  State state;
  // Impact 0 would show only the unprocessed frame, so the first pass proves that a missing frame
  // overrides it.
  state.output.opacity.value = 0;
  OutputBlendKernel blend(queue, state, nullptr, nullptr, nullptr);
  blend.process(processed, destination);
  EXPECT_EQ(read(destination)[0].r, 0.5f);  // no frame: the processed image
  blend.set_source_frame(frame);
  blend.process(processed, destination);
  EXPECT_EQ(read(destination)[0].g, 0.2f);  // impact 0: the unprocessed frame
}

}  // namespace
}  // namespace korvanta::test
