/*
 * Exercises the split of a texture into single-channel planes and the merge back, once as recorded
 * launches and once as real pixels. The Channels tests pass recording_module to ChannelsInput and
 * ChannelsOutput, so process() leaves launches whose parameters test::take_launches() hands over,
 * while the ChannelKernels tests leave that argument out and compare values. Data runs from the
 * source texture through ChannelsInput::process() into a holder, which get_channels() passes on to
 * ChannelsOutput. The split is processed before its channels are fetched, and a round trip gives
 * the merge the inverted transform so that the two cancel.
 */
#include <cstring>
#include <array>
// Single-channel buffers: holder sizes, the split and merge launches, and the transform the two
// kernels of the built module apply.

#include <cmath>

#include <gmock/gmock.h>

#include <korvanta/gpu/channels.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/module/args/channels.h>

#include "fixture.h"

namespace korvanta {
namespace {

using test::Image;
using test::recorded;
using test::recorded_object;
using test::recording_module;
using test::texture_object;
using Texture = std::shared_ptr<TextureHolder>;

constexpr std::array<bool, 4> all{true, true, true, true};
// Scale 1 in both directions for the four channels, so each plane is as large as the texture.
constexpr std::array<float2, 4> full{{{1, 1}, {1, 1}, {1, 1}, {1, 1}}};

// Gives a plane's pointer as the 64-bit integer that recorded_object() is compared with. It
// dereferences the holder, so a channel without a buffer has to be compared with 0 instead, as the
// launch checks do for channel 2.
std::uint64_t address(const std::shared_ptr<MemoryHolder>& m) {
  return reinterpret_cast<std::uint64_t>(m->get_memory());
}

using Channels = test::QueueTest;

// A channel's size is the scaled size cut down to a whole number, not rounded to the nearest: 1001
// * 0.25 = 250.25 gives 250, and 3 * 0.25 = 0.75 gives 0, which leaves the channel empty.
TEST_F(Channels, HolderSizesFollowTheScales) {
  const struct {
    std::size_t width, height;
    float2 scale;
    std::size_t channel_width, channel_height;
  } cases[] = {
      {1920, 1080, {0.5f, 0.5f}, 960, 540},
      {1001, 10, {0.25f, 1.0f}, 250, 10},
      {7, 5, {1.0f, 1.0f}, 7, 5},
      {3, 3, {0.25f, 1.0f}, 0, 3},
  };
  for (const auto& c : cases) {
    ChannelsDesc desc{c.width, c.height, {{c.scale, c.scale, c.scale, c.scale}}};
    // Channel 1 is switched off to show a missing buffer; the size checks use channel 2 and the
    // buffer checks channel 3, both enabled.
    const auto holder = desc.make(queue, {true, false, true, true});
    EXPECT_EQ(holder->size(), 4u);
    EXPECT_EQ(holder->get_width(2), c.channel_width) << c.width;
    EXPECT_EQ(holder->get_height(2), c.channel_height) << c.width;
    EXPECT_EQ(holder->get_desc().width, c.width);
    EXPECT_EQ(holder->get_scale(3).x, c.scale.x);
    // A disabled channel has no buffer, nor has an empty one; the others have theirs.
    EXPECT_FALSE(holder->get_memory(1));
    const bool sized = c.channel_width * c.channel_height != 0;
    EXPECT_EQ(static_cast<bool>(holder->get_memory(3)), sized);
    // Four bytes for each value, one float per pixel of the plane: 7 x 5 gives 140 bytes.
    if (sized) EXPECT_EQ(holder->get_memory(3)->get_length(), c.channel_width * c.channel_height * 4);
  }
  const auto holder = ChannelsDesc{4, 4}.make(queue, all);
  // Valid channel indices run from 0 to 3, and an index on either side of that range throws.
  EXPECT_THROW(holder->get_width(4), std::out_of_range);
  EXPECT_THROW(holder->get_memory(-1), std::out_of_range);
  EXPECT_THROW(holder->get_scale(7), std::out_of_range);
}

TEST_F(Channels, TransformDirectionTurnsRound) {
  const ChannelsTransform t;
  EXPECT_EQ(t.direction, 2);
  EXPECT_EQ(t.factors_b[3], 1.0f);
  EXPECT_EQ(t.inverted().direction, 2);
  // Directions 0 and 1 swap, and other values, in range or not, end up as 2. Inverting therefore
  // does not bring back an unknown direction such as 7.
  for (const auto& [from, to] : {std::pair{0, 1}, {1, 0}, {2, 2}, {-1, 2}, {7, 2}}) {
    ChannelsTransform u;
    u.direction = from;
    EXPECT_EQ(u.inverted().direction, to) << from;
  }
}

// Four 4-byte values of a recorded 16-byte parameter.
template <class T>
std::array<T, 4> recorded4(const std::vector<unsigned char>& param) {
  EXPECT_EQ(param.size(), 16u);
  std::array<T, 4> out{};
  // The expectation above does not stop the test, so the copy is capped at what was recorded; a
  // short parameter leaves zeros in the rest of the array instead of being read past its end.
  std::memcpy(out.data(), param.data(), std::min<std::size_t>(param.size(), sizeof out));
  return out;
}

// The source is 20 x 8 and the destination 40 x 16, so the two launches have different grids and a
// mix-up of the textures shows.
TEST_F(Channels, SplitAndMergeEncodeOneLaunchForEveryBuffer) {
  const Texture source = TextureHolder::Make(queue, test::desc_of(20, 8));
  const Texture destination = TextureHolder::Make(queue, test::desc_of(40, 16));
  ChannelsTransform t;
  t.mode = 3;
  t.direction = 0;
  t.factors_a = {1.5f, 2.5f, 3.5f, 4.5f};
  t.factors_b = {0.5f, 0.25f, 0.75f, 1.0f};
  t.int_params = {11, 12, 13, 14};
  for (const bool received : {true, false}) {
    SCOPED_TRACE(received);
    // One flag drives both passes: int_params_in and int_params_out are set together, so split and
    // merge either both forward the integers or both send zeros.
    t.int_params_in = t.int_params_out = received;
    // Channel 1 at half scale gets a 10 x 4 plane and channel 2 is disabled, which yields the
    // widths 20, 10, 0, 20 expected below.
    ChannelsInput split(queue, source, t, {{{1, 1}, {0.5f, 0.5f}, {1, 1}, {1, 1}}}, {true, true, false, true}, false,
                        recording_module);
    split.process();
    const auto channels = split.get_channels();
    // Inverting turns direction 0 into 1 and leaves the factors, integers and mode as they are,
    // which the merge's parameters show below.
    ChannelsOutput merge(queue, destination, channels, t.inverted(), false, recording_module);
    merge.process();

    const auto launches = test::take_launches();
    // An assertion rather than an expectation, because both launches are indexed below.
    ASSERT_EQ(launches.size(), 2u);
    // Channel 2 has no buffer: a null plane and size 0. Without the integers the kernels get 0s.
    const std::array<int, 4> widths{20, 10, 0, 20}, heights{8, 4, 0, 8};
    const std::array<int, 4> ints = received ? std::array<int, 4>{11, 12, 13, 14} : std::array<int, 4>{};
    {
      namespace arg = module::channels_split;
      const RecordedLaunch& l = launches[0];
      EXPECT_EQ(l.name, "kernel_channels_split");
      EXPECT_EQ(recorded_object(l.params[arg::source]), texture_object(source));
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(recorded_object(l.params[arg::plane0 + c]), c == 2 ? 0 : address(channels->get_memory(c))) << c;
      EXPECT_EQ(recorded4<int>(l.params[arg::widths]), widths);
      EXPECT_EQ(recorded4<int>(l.params[arg::heights]), heights);
      EXPECT_EQ(recorded4<float>(l.params[arg::factor_a]), (std::array<float, 4>{1.5f, 2.5f, 3.5f, 4.5f}));
      EXPECT_EQ(recorded4<int>(l.params[arg::int_params]), ints);
      EXPECT_EQ(recorded<int>(l.params[arg::direction]), 0);
      EXPECT_EQ(recorded<int>(l.params[arg::mode]), 3);
      EXPECT_EQ(l.grid[0], 2u);  // 16-wide blocks over the largest plane
    }
    {
      namespace arg = module::channels_merge;
      const RecordedLaunch& l = launches[1];
      EXPECT_EQ(l.name, "kernel_channels_merge");
      // The merge binds its destination as the source too: it needs the old pixels to mix by
      // opacity.
      EXPECT_EQ(recorded_object(l.params[arg::source]), texture_object(destination));
      EXPECT_EQ(recorded_object(l.params[arg::destination]), texture_object(destination));
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(recorded_object(l.params[arg::plane0 + c]), c == 2 ? 0 : address(channels->get_memory(c))) << c;
      EXPECT_EQ(recorded4<int>(l.params[arg::widths]), widths);
      EXPECT_EQ(recorded4<float>(l.params[arg::factor_b]), (std::array<float, 4>{0.5f, 0.25f, 0.75f, 1.0f}));
      EXPECT_EQ(recorded4<int>(l.params[arg::int_params]), ints);
      EXPECT_EQ(recorded<int>(l.params[arg::direction]), 1);
      EXPECT_EQ(recorded<int>(l.params[arg::mode]), 3);
      // 40 pixels take three blocks of 16, the last one partly filled. The largest plane, 20 wide,
      // would need only two, so the number tells which size the merge covers.
      EXPECT_EQ(l.grid[0], 3u);  // over the destination
    }
  }
}

// Textures a and b are both 8 x 8 and c is 9 x 8, so swapping a for b must keep the holder and
// swapping to c must drop it.
TEST_F(Channels, SplitKeepsItsHolderWhileTheSourceKeepsItsSize) {
  const Texture a = TextureHolder::Make(queue, test::desc_of(8, 8));
  const Texture b = TextureHolder::Make(queue, test::desc_of(8, 8));
  const Texture c = TextureHolder::Make(queue, test::desc_of(9, 8));
  ChannelsInput split(queue, a, ChannelsTransform{}, full, all, false, recording_module);
  // A split writes into its own holder, so a destination set from outside is ignored;
  // merge.set_source() below is ignored in the same way.
  split.set_destination(b);
  EXPECT_FALSE(split.get_destination());
  split.process();
  const auto first = split.get_channels();
  split.set_source(b);
  // The very same holder is expected, not an equal one, so a merge that was given it earlier keeps
  // working on current planes.
  EXPECT_EQ(split.get_channels(), first);
  split.set_source(c);
  // Dropped at once, but made anew by process(); between the two calls there are no channels to
  // fetch.
  EXPECT_FALSE(split.get_channels());
  split.process();
  EXPECT_EQ(split.get_channels()->get_width(0), 9u);
  split.set_source(nullptr);
  EXPECT_FALSE(split.get_channels());

  // The holder fetched before the size change is still usable here, since first keeps hold of it.
  ChannelsOutput merge(queue, a, first, ChannelsTransform{}, false, recording_module);
  merge.set_source(b);
  EXPECT_FALSE(merge.get_source());
  merge.set_channels(nullptr);
  // Setting null channels is accepted; the error comes when the merge is processed.
  EXPECT_THROW(merge.process(), std::invalid_argument);
}

// The built module: what a split followed by the merge does to each channel.
class ChannelKernels : public test::ShuffledQueueTest {
 protected:

  // Splits `in` with the transform and merges it back with the inverted one into `out`.
  Image round_trip(const Image& in, Image out, const ChannelsTransform& t, const std::array<float2, 4>& scale,
                   const std::array<bool, 4>& enabled) {
    // The destination starts with the pixels of out, so whatever the merge leaves alone or mixes
    // in can be recognised in the result.
    const Texture source = test::upload(queue, in);
    const Texture destination = test::upload(queue, out);
    ChannelsInput split(queue, source, t, scale, enabled);
    split.process();
    ChannelsOutput(queue, destination, split.get_channels(), t.inverted()).process();
    return test::read(destination);
  }

};

Image ramp(std::size_t w, std::size_t h) {
  Image image{w, h, std::vector<float>(w * h * 4)};
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      for (std::size_t c = 0; c < 4; ++c) image.at(x, y, c) = 0.05f * x + 0.1f * y + 0.3f * c - 0.2f;
  return image;
}

TEST_F(ChannelKernels, TheMergeUndoesTheSplitsTransform) {
  const Image in = ramp(9, 6);
  // 7 lies well outside the ramp's range of -0.2 to 1.6, so a pixel that was not written cannot
  // pass for a merged one.
  const Image filler{9, 6, std::vector<float>(9 * 6 * 4, 7.0f)};
  ChannelsTransform t;
  t.direction = 0;
  t.factors_a = {6.35f, -3.0f, 12.75f, 0.0f};
  t.int_params = {1, 1, 1, 0};
  const Image out = round_trip(in, filler, t, full, {true, true, false, true});
  for (std::size_t y = 0; y < 6; ++y) {
    for (std::size_t x = 0; x < 9; ++x) {
      // The tolerance grows with values above 1; channel 0 reaches 0.4 + 0.5 - 0.2 = 0.7 here, so
      // it stays at 2e-5.
      EXPECT_NEAR(out.at(x, y, 0), in.at(x, y, 0), 2e-5f * std::max(1.0f, std::fabs(in.at(x, y, 0))));
      EXPECT_NEAR(out.at(x, y, 1), in.at(x, y, 1), 2e-5f);
      EXPECT_EQ(out.at(x, y, 2), 7.0f);  // no buffer: not written
      // Exact, unlike channels 0 and 1: integer 0 switches the transform off for this channel, so
      // no rounding comes in.
      EXPECT_EQ(out.at(x, y, 3), in.at(x, y, 3));
    }
  }
}

TEST_F(ChannelKernels, TheSplitHoldsTheTransformedValues) {
  Image in{2, 1, {0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f}};
  const Texture source = test::upload(queue, in);
  ChannelsTransform t;
  t.direction = 0;
  t.factors_a = {2.0f, 2.0f, 2.0f, 2.0f};
  t.int_params = {1, 0, 1, 1};
  t.mode = 0;
  ChannelsInput split(queue, source, t, full, all);
  split.process();
  std::vector<std::uint8_t> bytes;
  // Reads one plane back as floats, through a byte buffer that each call reuses. get_bytes()
  // returns an error that is false on success, and the two pixels give 8 bytes, hence two values.
  auto plane = [&](int c) {
    EXPECT_FALSE(split.get_channels()->get_memory(c)->get_bytes(bytes));
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    return v;
  };
  // With factor a the split stores expm1(a * v) / a: for a = 2, 0.5 becomes about 0.859 and 1.0
  // about 3.195.
  EXPECT_THAT(plane(0), testing::Pointwise(testing::FloatNear(1e-6f), {std::expm1(1.0f) / 2, std::expm1(2.0f) / 2}));
  EXPECT_THAT(plane(1), testing::ElementsAre(0.5f, 1.0f));  // integer 0: unchanged
  t.mode = 1;  // no other mode transforms
  split.set_transform(t);
  split.process();
  EXPECT_THAT(plane(0), testing::ElementsAre(0.5f, 1.0f));
  t.mode = 0;
  t.direction = 2;
  split.set_transform(t);
  split.process();
  // Direction 2 leaves the values alone even in mode 0. Channel 2 has integer 1, so it is the
  // direction that switches the transform off here.
  EXPECT_THAT(plane(2), testing::ElementsAre(0.5f, 1.0f));
}

TEST_F(ChannelKernels, ReducedChannelsAverageTheirFootprintAndComeBackBilinear) {
  Image in{4, 2, std::vector<float>(4 * 2 * 4, 0.0f)};
  const float values[] = {1, 3, 5, 7, 2, 4, 6, 8};
  // Fills the first channel alone, with 1 3 5 7 in the upper row and 2 4 6 8 in the lower one.
  for (std::size_t i = 0; i < 8; ++i) in.values[4 * i] = values[i];
  const Texture source = test::upload(queue, in);
  ChannelsInput split(queue, source, ChannelsTransform{}, {{{0.5f, 0.5f}, {1, 1}, {1, 1}, {1, 1}}}, all);
  split.process();
  std::vector<std::uint8_t> bytes;
  ASSERT_FALSE(split.get_channels()->get_memory(0)->get_bytes(bytes));
  std::vector<float> plane(2);
  std::memcpy(plane.data(), bytes.data(), 8);
  // Half scale gives a 2 x 1 plane, each value the mean of a 2 x 2 block: (1 + 3 + 2 + 4) / 4 =
  // 2.5 and (5 + 7 + 6 + 8) / 4 = 6.5.
  EXPECT_THAT(plane, testing::ElementsAre(2.5f, 6.5f));

  const Texture destination = TextureHolder::Make(queue, test::desc_of(4, 2));
  // The plane's own centres lie at 0.5 and 1.5, so the destination pixel at 0.75 takes 0.75 * 2.5
  // + 0.25 * 6.5 = 3.5, and the outer ones repeat the edge value.
  ChannelsOutput(queue, destination, split.get_channels(), ChannelsTransform{}).process();
  const Image out = test::read(destination);
  // Destination centres at 0.25, 0.75, 1.25, 1.75 plane texels, edges repeated.
  EXPECT_THAT((std::vector<float>{out.at(0, 0, 0), out.at(1, 0, 0), out.at(2, 0, 0), out.at(3, 0, 0)}),
              testing::Pointwise(testing::FloatNear(1e-6f), {2.5f, 3.5f, 5.5f, 6.5f}));
}

// factors_b is the weight of the new value and the old pixel gets the rest. With the old pixel at
// 2 and the new one at -0.2, weight 0.25 gives 1.5 - 0.05 = 1.45.
TEST_F(ChannelKernels, TheMergeMixesByItsOpacity) {
  const Image in = ramp(5, 3);
  Image back = ramp(5, 3);
  for (float& v : back.values) v = 2.0f;
  ChannelsTransform t;
  t.factors_b = {0.25f, 0.0f, 1.0f, 0.5f};
  const Image out = round_trip(in, back, t, full, all);
  for (std::size_t y = 0; y < 3; ++y) {
    for (std::size_t x = 0; x < 5; ++x) {
      EXPECT_FLOAT_EQ(out.at(x, y, 0), 0.75f * 2.0f + 0.25f * in.at(x, y, 0));
      // Weights 0 and 1 must return the old or the new value exactly, so these two channels are
      // compared without a tolerance.
      EXPECT_EQ(out.at(x, y, 1), 2.0f);
      EXPECT_EQ(out.at(x, y, 2), in.at(x, y, 2));
      EXPECT_FLOAT_EQ(out.at(x, y, 3), 1.0f + 0.5f * in.at(x, y, 3));
    }
  }
}

}  // namespace
}  // namespace korvanta
