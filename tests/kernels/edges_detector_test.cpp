// The edge detector: its launch order and smoothing radius, and the built module's edge map.

#include <map>

#include <gmock/gmock.h>

#include <korvanta/kernels/edges_detector.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta {
namespace {

using test::Pixel;
using test::recorded;
using test::recording_module;
using test::texture_object;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Texture = std::shared_ptr<TextureHolder>;

class EdgesLaunches : public testing::Test {
 protected:
  void SetUp() override {
    queue = test::make_queue();
    test::take_launches();
  }

  // "kernel(input,output)" with S and D for the two textures, P, Q, R, T for others in order;
  // the pair count of every blur pass.
  std::vector<std::string> trace(const Texture& s, const Texture& d, std::vector<int>* pairs = nullptr) {
    const auto launches = test::take_launches();
    for (const RecordedLaunch& l : launches) {
      if (pairs && l.name == "kernel_convolve2_line") pairs->push_back(recorded<int>(l.params[4]));
      if (l.name == "kernel_derivative_edges") {
        EXPECT_EQ(recorded<float>(l.params[2]), 3.0f);
        EXPECT_EQ(recorded<float>(l.params[3]), 4.0f);
      }
    }
    return test::trace(launches, {{texture_object(s), "S"}, {texture_object(d), "D"}}, "PQRT");
  }

  const void* queue = nullptr;
};

TEST_F(EdgesLaunches, SmoothDeriveBlurAndResample) {
  const Texture s = test::make_texture(queue, 64, 32), d = test::make_texture(queue, 32, 16);
  // Smoothing radius 1 takes 1 tap pair at full size; 8.5 and 16 the recursive passes.
  const struct {
    float details;
    std::vector<int> pairs;
    const char* smoothing;
  } cases[] = {{1.0f, {1, 1, 2, 2}, "convolve2_line"},
               {0.5f, {2, 2}, "recursive_gaussian_rows"},
               {0.0f, {2, 2}, "recursive_gaussian_rows"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.details);
    EdgesDetector edges(queue, {c.details, 2.0f, 3.0f, 4.0f}, nullptr, nullptr, false, recording_module);
    edges.process(s, d);
    std::vector<int> pairs;
    // The edge map R is blurred in place through a line texture of its own.
    EXPECT_THAT(trace(s, d, &pairs),
                ElementsAre(std::string(c.smoothing) + "(S,P)", testing::EndsWith("(P,Q)"), "derivative_edges(Q,R)",
                            testing::StartsWith("convolve2_line(R,"), testing::EndsWith(",R)"), "bilinear(R,D)"));
    EXPECT_THAT(pairs, ElementsAreArray(c.pairs));  // edge radius 2
  }
  // No edge radius: the edge map goes to the destination unblurred.
  EdgesDetector(queue, {1.0f, 0.0f, 3.0f, 4.0f}, s, d, false, recording_module).process();
  EXPECT_THAT(trace(s, d), ElementsAre("convolve2_line(S,P)", "convolve2_line(P,Q)", "derivative_edges(Q,R)",
                                       "bilinear(R,D)"));
  EXPECT_THROW(EdgesDetector(queue, {}, nullptr, d, false, recording_module).process(), std::runtime_error);
}

TEST(EdgesModule, FlatAreasHaveNoEdgesAndAStepHasOne) {
  const void* queue = test::make_queue();
  const int w = 32, h = 8;
  std::vector<Pixel> step(w * h, Pixel{0.1f, 0.1f, 0.1f, 1.0f});
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) step[y * w + x] = Pixel{0.9f, 0.9f, 0.9f, 1.0f};
  const Texture source = test::make_texture(queue, w, h, step);
  const Texture flat = test::make_texture(queue, w, h, test::flat(w, h, Pixel{0.4f, 0.2f, 0.7f, 1.0f}));
  const Texture out = test::make_texture(queue, w, h);
  EdgesDetector edges(queue, {1.0f, 1.0f, 1.0f, 4.0f}, nullptr, nullptr);
  edges.process(flat, out);
  for (const Pixel& p : test::read(out)) ASSERT_NEAR(p.r, 0.0f, 1e-3f);
  edges.process(source, out);
  const std::vector<Pixel> map = test::read(out);
  const int row = 4 * w;
  EXPECT_GT(map[row + w / 2].r, 0.5f);
  EXPECT_GT(map[row + w / 2 - 1].r, 0.5f);
  EXPECT_LT(map[row + 2].r, 0.01f);
  EXPECT_LT(map[row + w - 3].r, 0.01f);
  EXPECT_EQ(map[row + 2].a, 1.0f);
}

}  // namespace
}  // namespace korvanta
