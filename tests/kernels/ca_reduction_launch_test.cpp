// The launches of the chromatic-aberration reduction, recorded by the recording module, which stands
// in for the bundle's default module in this test binary.

#include <gmock/gmock.h>

#include <korvanta/gpu/channels.h>
#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/kernels/ca_reduction_kernel.h>
#include <korvanta/kernels/edges_detector.h>
#include <korvanta/states/state.h>

#include "fixture.h"
#include "gpu/recording.h"

namespace korvanta::test {
namespace {

std::vector<std::string> names(const std::vector<RecordedLaunch>& launches) {
  std::vector<std::string> out;
  for (const auto& l : launches) out.push_back(l.name);
  return out;
}

TEST(CAReductionLaunches, RunsTheChainInOrderOnTheWorkingTextures) {
  const void* queue = make_queue();
  const auto source = make_texture(queue, 96, 54);
  const auto destination = make_texture(queue, 96, 54);
  State state;
  state.input.ca_reduction.basic_size = 27;  // working size 48 x 27

  // What the blur and the edge detector launch on their own.
  const auto a = make_texture(queue, 48, 27), b = make_texture(queue, 48, 27);
  take_launches();
  ChannelsTransform t;
  t.factors_a = math::float4{12.75f, 12.75f, 12.75f, 0.0f};
  t.factors_b = math::float4{1.0f, 1.0f, 1.0f, 0.0f};
  t.int_params = {1, 1, 1, 0};
  t.direction = 0;
  GaussianBlur(queue, nullptr, nullptr, state.input.ca_reduction.details.map(), t, 0, 0.001f, false, "").process(a, b);
  const auto blur = names(take_launches());
  EdgesDetector(queue, {1, 2, 3, 4}, nullptr, nullptr).process(a, b);
  const auto edges = names(take_launches());
  ASSERT_FALSE(blur.empty());
  ASSERT_FALSE(edges.empty());

  CAReductionKernel kernel(queue, state, nullptr, nullptr);
  kernel.set_destination(destination);
  EXPECT_EQ(kernel.get_destination(), destination);
  kernel.set_source(source);
  kernel.process();
  const auto launches = take_launches();

  std::vector<std::string> expected = {"kernel_bilinear"};
  expected.insert(expected.end(), blur.begin(), blur.end());
  expected.insert(expected.end(), edges.begin(), edges.end());
  for (const char* name : {"kernel_ca_reduction_overlay", "kernel_dilate", "kernel_dilate",
                           "kernel_saturation_average", "kernel_saturation_average", "kernel_ca_reduction"})
    expected.push_back(name);
  EXPECT_THAT(names(launches), testing::ElementsAreArray(expected));
  ASSERT_EQ(launches.size(), expected.size());

  // The reduction writes a working texture A; the overlay reads A and writes C, which it also
  // reads as the edge map, beside the blurred B; the final pass reads C and A at full size.
  const std::map<std::uint64_t, std::string> known{{texture_object(source), "S"}, {texture_object(destination), "D"}};
  const auto first = trace({launches.front()}, known, "A");
  EXPECT_THAT(first, testing::ElementsAre("bilinear(S,A)"));
  const std::size_t overlay = expected.size() - 6;
  const std::map<std::uint64_t, std::string> textures{{texture_object(source), "S"},
                                                      {texture_object(destination), "D"},
                                                      {recorded_object(launches.front().params[1]), "A"}};
  const auto ends = trace({launches[overlay], launches.back()}, textures, "CB", 4);
  EXPECT_THAT(ends, testing::ElementsAre("ca_reduction_overlay(A,C,C,B)", "ca_reduction(S,D,C,A)"));
  EXPECT_EQ(recorded<float>(launches[overlay].params[4]), 0.5f);   // amount
  EXPECT_EQ(recorded<float>(launches[overlay].params[5]), 0.75f);  // details / 4
}

}  // namespace
}  // namespace korvanta::test
