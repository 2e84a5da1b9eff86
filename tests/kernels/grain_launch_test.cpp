// The launches of the grain kernels, recorded by the recording module.

#include <gmock/gmock.h>

#include <korvanta/kernels/film_grain_kernel.h>
#include <korvanta/kernels/scan_grain_kernel.h>
#include <korvanta/module/args/grain.h>
#include <korvanta/states/state.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta::test {
namespace {

// Runs the film and scan grain kernels against a module that records launches, then checks which
// kernels were launched, in what order and with which arguments; no pixel is read. A test builds a
// kernel on the fixture's queue, processes two textures and calls take_launches(), which hands
// over what was recorded and leaves the record empty for the next render. The order checks use
// names(); argument checks read a launch's params through the index enums of the module
// namespaces.
std::vector<std::string> names(const std::vector<RecordedLaunch>& launches) {
  std::vector<std::string> out;
  for (const auto& l : launches) out.push_back(l.name);
  return out;
}

// Searches from the back, so the latest launch wins when a name occurs more than once. The
// reference points into the caller's vector: keep that in a variable, since a temporary passed
// here would be gone by the next statement. A missing name throws, which fails the test with the
// name in the message.
const RecordedLaunch& last_named(const std::vector<RecordedLaunch>& launches, const std::string& name) {
  const auto it = std::find_if(launches.rbegin(), launches.rend(), [&](const auto& l) { return l.name == name; });
  if (it == launches.rend()) throw std::runtime_error("no launch of " + name);
  return *it;
}

State small_canvas() {
  State s;
  s.grain_options.canvas_size = {260, 155};
  return s;
}

class GrainLaunches : public testing::Test {
 protected:
  // The record outlives a single test, so whatever earlier tests or the making of this fixture's
  // queue left in it is dropped here.
  void SetUp() override { take_launches(); }
  std::shared_ptr<TextureHolder> frame(std::size_t w, std::size_t h) { return make_texture(queue, w, h); }
  const void* queue = make_queue();
};

TEST_F(GrainLaunches, FilmGrainSoftensThenDrawsThenLaysTheGrain) {
  auto source = frame(64, 36), destination = frame(64, 36);
  FilmGrainKernel kernel(queue, small_canvas(), nullptr, nullptr);
  kernel.process(source, destination);
  const auto launches = take_launches();
  const auto n = names(launches);
  // Stops the test early, because n.size() - 2 is unsigned and would wrap round on a shorter list.
  // Positions count from the end so that the number of blur launches before them doesn't matter.
  ASSERT_GE(n.size(), 3u);
  EXPECT_EQ(n[n.size() - 2], "kernel_film_grain_generator");
  EXPECT_EQ(n.back(), "kernel_film_grain_resampler");
  EXPECT_THAT(n, testing::Contains("kernel_channels_split"));  // the optical-resolution blur
  EXPECT_THAT(n, testing::Not(testing::Contains("kernel_convolve2_line")));

  namespace g = module::film_grain_generator;
  const auto& generator = launches[n.size() - 2].params;
  ASSERT_EQ(generator.size(), g::count);
  // small_canvas() sets only the canvas size, so these values come from the defaults of State; a
  // changed default shows up here.
  EXPECT_EQ(recorded<std::int32_t>(generator[g::cluster_flag]), 1);
  EXPECT_FLOAT_EQ(recorded<float>(generator[g::cluster_size]), 1.6f);
  EXPECT_FLOAT_EQ(recorded<float>(generator[g::scale]), 1.0f);
  EXPECT_EQ(recorded<std::int32_t>(generator[g::color_flag]), 1);
  EXPECT_FLOAT_EQ(recorded<float>(generator[g::color]), 0.5f);
  EXPECT_FLOAT_EQ(recorded<float>(generator[g::rotation]), 1.0f);
  EXPECT_GE(recorded<float>(generator[g::phase]), 0.0f);
  EXPECT_LT(recorded<float>(generator[g::phase]), 1.0f);
  // The generator is bound to the untouched source, whereas the resampler below works in place on
  // the destination.
  EXPECT_EQ(recorded_object(generator[g::source]), texture_object(source));

  namespace r = module::film_grain_resampler;
  const auto& resampler = launches.back().params;
  ASSERT_EQ(resampler.size(), r::count);
  EXPECT_EQ(recorded_object(resampler[r::source]), texture_object(destination));
  EXPECT_EQ(recorded_object(resampler[r::destination]), texture_object(destination));
  // Ties the two launches together: the texture the generator wrote is the one the resampler lays
  // on.
  EXPECT_EQ(recorded_object(resampler[r::grain]), recorded_object(generator[g::destination]));
  // Five consecutive parameters starting at r::size, so the loop also depends on their order in
  // the enum. The second, 0.3408, is twice the 0.1704 that ScanGrainArguments expects as amount.
  const float expected[] = {1.0f, 0.3408f, 0.57f, 0.7775f, 0.57f};
  for (unsigned i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(recorded<float>(resampler[r::size + i]), expected[i]) << i;
  // The generator covers the grain texture, at the canvas's resolution.
  EXPECT_GE(launches[n.size() - 2].grid[0] * launches[n.size() - 2].block[0], 275u);  // 64 x 155 / 36

  // A gate mask handed over is bound; without one a placeholder that is not the source.
  EXPECT_NE(recorded_object(resampler[r::gate]), texture_object(source));
  auto gate = frame(64, 36);
  kernel.set_overscan_mask(gate);
  kernel.process(source, destination);
  EXPECT_EQ(recorded_object(take_launches().back().params[r::gate]), texture_object(gate));
}

TEST_F(GrainLaunches, AFrameRenderedAgainWithTheSameOptionsKeepsItsField) {
  // Whether each render draws the field: the first, the same again, another frame, a changed
  // option, the same again.
  struct Render {
    double frame_time;
    float cluster_size;
    bool draws;
  };
  auto source = frame(64, 36), destination = frame(64, 36);
  State s = small_canvas();
  FilmGrainKernel kernel(queue, s, source, destination);
  for (const Render& r : {Render{10, 1.6f, true}, Render{10, 1.6f, false}, Render{11, 1.6f, true},
                          Render{11, 2.0f, true}, Render{11, 2.0f, false}}) {
    SCOPED_TRACE(testing::Message() << r.frame_time << " " << r.cluster_size);
    s.grain_options.frame_time = r.frame_time;
    s.grain_options.cluster_size = r.cluster_size;
    // The kernel sees the changed options only through update(); process() without arguments then
    // uses the textures given to the constructor.
    kernel.update(s);
    kernel.process();
    // Taking the launches in every round keeps the count below to this render alone.
    const auto n = names(take_launches());
    EXPECT_EQ(std::count(n.begin(), n.end(), "kernel_film_grain_generator"), r.draws ? 1 : 0);
    EXPECT_EQ(n.back(), "kernel_film_grain_resampler");
  }
}

TEST_F(GrainLaunches, APositiveFilmSoftensWithTheFastBlur) {
  State s = small_canvas();
  s.grain_options.resolution_type = 1;
  s.grain_options.amount.value = 100;
  FilmGrainKernel kernel(queue, s, nullptr, nullptr);
  kernel.process(frame(64, 36), frame(64, 36));
  EXPECT_THAT(names(take_launches()), testing::Contains("kernel_convolve2_line"));
}

TEST_F(GrainLaunches, NoAmountOnlyCopies) {
  State s = small_canvas();
  s.grain_options.amount.value = 0;
  FilmGrainKernel film(queue, s, nullptr, nullptr);
  film.process(frame(64, 36), frame(64, 36));
  // ElementsAre demands exactly this one launch, so neither a blur nor a generator may run beside
  // the copy.
  EXPECT_THAT(names(take_launches()), testing::ElementsAre("kernel_korvanta_pass"));
  ScanGrainKernel scan(queue, s, nullptr, nullptr);
  scan.process(frame(64, 36), frame(64, 36));
  EXPECT_THAT(names(take_launches()), testing::ElementsAre("kernel_korvanta_pass"));
}

// Each kernel gets one null texture, film the source and scan the destination. The empty record
// also relies on frame() launching nothing itself.
TEST_F(GrainLaunches, WithoutTexturesNothingRuns) {
  FilmGrainKernel film(queue, small_canvas(), nullptr, nullptr);
  film.process(nullptr, frame(8, 8));
  ScanGrainKernel scan(queue, small_canvas(), nullptr, nullptr);
  scan.process(frame(8, 8), nullptr);
  EXPECT_TRUE(take_launches().empty());
}

TEST_F(GrainLaunches, ScanGrainArguments) {
  namespace a = module::scan_grain;
  // The sizes fit the larger of width / 800 and height / 450. 1920 x 800 gives max(2.4, 1.78) =
  // 2.4 and 1440 x 1080 gives max(1.8, 2.4) = 2.4, so those two rows tell apart a size taken from
  // the width or the height alone.
  const struct {
    std::size_t width, height;
    float size;
  } cases[] = {{1920, 1080, 2.4f}, {3840, 2160, 4.8f}, {1920, 800, 2.4f}, {1440, 1080, 2.4f}, {96, 54, 0.12f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    TextureDesc d;
    d.width = c.width;
    d.height = c.height;
    d.pixel_format = TextureDesc::rgba_half;
    auto destination = d.make(queue);
    State s;
    s.grain_options.is_colored = false;
    ScanGrainKernel kernel(queue, s, nullptr, nullptr);
    kernel.process(d.make(queue), destination);
    // Held in a variable because p below refers into it.
    const auto launches = take_launches();
    const auto& p = last_named(launches, "kernel_scan_grain").params;
    ASSERT_EQ(p.size(), a::count);
    // Source and destination are the same texture: the grain is laid in place, over what the
    // launches before it left there.
    EXPECT_EQ(recorded_object(p[a::source]), texture_object(destination));
    EXPECT_EQ(recorded_object(p[a::destination]), texture_object(destination));
    EXPECT_FLOAT_EQ(recorded<float>(p[a::size]), c.size);
    EXPECT_FLOAT_EQ(recorded<float>(p[a::amount]), 0.1704f);
    EXPECT_FLOAT_EQ(recorded<float>(p[a::shadows]), 0.57f);
    EXPECT_FLOAT_EQ(recorded<float>(p[a::midtones]), 0.7775f);
    EXPECT_FLOAT_EQ(recorded<float>(p[a::highlights]), 0.57f);
    EXPECT_FLOAT_EQ(recorded<float>(p[a::cluster_size]), 1.6f);
    EXPECT_EQ(recorded<std::int32_t>(p[a::color_flag]), 1);
    EXPECT_EQ(recorded<float>(p[a::color]), 1.0f);
    EXPECT_FLOAT_EQ(recorded<float>(p[a::rotation]), 1.0f);
    EXPECT_GE(recorded<float>(p[a::phase]), 0.0f);
    EXPECT_LT(recorded<float>(p[a::phase]), 1.0f);
    // The softening always comes first.
    EXPECT_EQ(launches.back().name, "kernel_scan_grain");
    EXPECT_GT(launches.size(), 1u);
  }
}

}  // namespace
}  // namespace korvanta::test
