/*
 * Checks which textures kernels, resampling kernels and filters bind, in what order and over what
 * grid. The fixture builds textures and kernels on a fresh queue, the code under test launches
 * them from the recording module, and trace turns the recorded launches into short strings to
 * compare. A filter chains its enabled items from the source through intermediate textures to the
 * destination and adds a copying pass where the last item cannot write the destination itself.
 * Reading the record empties it, so a check sees just the launches since the last read.
 */
#include <cstring>
#include <map>
#include <stdexcept>

#include <gmock/gmock.h>

#include <korvanta/gpu/filter.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_holder.h>

#include "fixture.h"

namespace korvanta {
namespace {

using test::recorded_object;
using test::recording_module;
using test::texture_object;
using Texture = std::shared_ptr<TextureHolder>;

class KernelTest : public testing::Test {
 protected:
  void SetUp() override {
    queue = test::make_queue();
    test::take_launches();
  }
  Texture texture(std::size_t w, std::size_t h, TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
    TextureDesc desc;
    desc.width = w;
    desc.height = h;
    desc.pixel_format = format;
    return TextureHolder::Make(queue, desc);
  }
  std::shared_ptr<Kernel> kernel(const std::string& name) {
    return std::make_shared<Kernel>(queue, name, nullptr, nullptr, false, recording_module);
  }

  /// The launches as "kernel(source,destination)" with S, D for the named textures and P, Q for
  /// others in order of appearance, plus each launch's grid width.
  std::vector<std::string> trace(const Texture& s, const Texture& d, std::vector<unsigned>* grid_widths = nullptr) {
    std::map<std::uint64_t, std::string> names{{texture_object(s), "S"}, {texture_object(d), "D"}};
    const char* others = "PQR";
    std::vector<std::string> out;
    for (const RecordedLaunch& launch : test::take_launches()) {
      // Keeps what follows the last underscore: kernel_item_a gives a, kernel_destination_only
      // gives only.
      std::string line = launch.name.substr(launch.name.rfind('_') + 1) + "(";
      for (std::size_t i = 0; i < launch.params.size(); ++i) {
        // Each parameter is read as a texture object, so trace suits kernels that take textures
        // alone.
        const std::uint64_t object = recorded_object(launch.params[i]);
        // Letters are handed out on first sight, and the string has room for three intermediate
        // textures in one trace.
        if (!names.contains(object)) names[object] = std::string(1, *others++);
        line += (i ? "," : "") + names[object];
      }
      out.push_back(line + ")");
      // Appends without clearing, so a vector passed twice holds the widths of both traces.
      if (grid_widths) grid_widths->push_back(launch.grid[0]);
    }
    return out;
  }

  const void* queue = nullptr;
};

TEST_F(KernelTest, BindsTheSourceFirstAndCoversTheDestination) {
  const Texture small = texture(16, 16), large = texture(64, 32);
  auto k = kernel("kernel_item_a");
  k->process(large, small);
  k->process(small, large);
  EXPECT_THAT(trace(large, small), testing::ElementsAre("a(S,D)", "a(D,S)"));

  // Without a source the destination takes index 0. It also sets the extent: 64 wide over blocks
  // of 16 gives the 4 checked below.
  auto generator = std::make_shared<Kernel>(queue, "kernel_destination_only", nullptr, large, false, recording_module);
  generator->process();
  std::vector<unsigned> grid;
  EXPECT_THAT(trace(small, large, &grid), testing::ElementsAre("only(D)"));
  EXPECT_THAT(grid, testing::ElementsAre(4u));

  // A source alone takes index 0 and still provides an extent, so process does not fail as it does
  // with no texture at all.
  auto source_only = std::make_shared<Kernel>(queue, "kernel_destination_only", small, nullptr, false, recording_module);
  source_only->process();
  EXPECT_THAT(trace(small, large, &grid), testing::ElementsAre("only(S)"));
}

TEST_F(KernelTest, SetupBlockArgumentsFollowTheTextures) {
  const Texture t = texture(4, 4);
  auto k = std::make_shared<Kernel>(queue, "kernel_texture_scalars", nullptr, t, false, recording_module);
  // The texture already occupies index 0, so the block's own arguments start at 1.
  k->setup_block = [](CommandEncoder& encoder) {
    encoder.set(2.5f, 1);
    encoder.set(std::int32_t{3}, 2);
  };
  k->process();
  const auto launches = test::take_launches();
  ASSERT_EQ(launches.size(), 1u);
  float f;
  std::memcpy(&f, launches[0].params[1].data(), 4);
  EXPECT_EQ(f, 2.5f);
}

TEST_F(KernelTest, WithoutTexturesTheExtentMustBeDefined) {
  auto k = kernel("kernel_item_a");
  try {
    k->process();
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "get_encoder_size must be defined for kernel: kernel_item_a");
  }
  EXPECT_TRUE(test::take_launches().empty());
}

TEST_F(KernelTest, ResampleModesNameTheirKernels) {
  const Texture s = texture(8, 8), d = texture(4, 4);
  ResampleKernel(queue, s, d, ResampleKernel::box_average, false, recording_module).process();
  EXPECT_THAT(trace(s, d), testing::ElementsAre("average(S,D)"));
  EXPECT_EQ(ResampleKernel::kernel_name(2), "kernel_smooth_bicubic");
  EXPECT_THROW(ResampleKernel(queue, s, d, 4, false, recording_module), std::invalid_argument);
}

struct FilterCase {
  const char* title;
  std::vector<bool> enabled;
  std::size_t dw, dh;
  std::vector<std::string> expected;
  // Expected grid width of each launch, in blocks; left empty where a case does not check it.
  std::vector<unsigned> grid_widths;
};

class FilterPatterns : public KernelTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(FilterPatterns, RunItemsThroughPingAndPong) {
  const FilterCase& c = GetParam();
  const Texture s = texture(64, 32), d = texture(c.dw, c.dh);
  Filter filter(queue, s, d, false, recording_module);
  const char* names[] = {"kernel_item_a", "kernel_item_b", "kernel_item_c"};
  // Item i gets the kernel with letter i, so a missing letter in the trace shows a skipped item; a
  // case can have up to three.
  for (std::size_t i = 0; i < c.enabled.size(); ++i) filter.add(kernel(names[i]), c.enabled[i]);
  filter.process();
  std::vector<unsigned> grid;
  EXPECT_THAT(trace(s, d, &grid), testing::ElementsAreArray(c.expected));
  if (!c.grid_widths.empty()) {
    EXPECT_THAT(grid, testing::ElementsAreArray(c.grid_widths));
  }
}

// Sizes decide whether a pass is added. With source 64 wide and destination 32, the items run at
// the destination's size, 32 / 16 = 2 blocks, and a pass writes the destination. With destination
// 128 the item stays at the source's 64 / 16 = 4 blocks and the pass enlarges to 8. With equal
// sizes the last enabled item writes the destination itself, and longer chains alternate between P
// and Q.
INSTANTIATE_TEST_SUITE_P(
    Filter, FilterPatterns,
    testing::Values(FilterCase{"empty", {}, 16, 16, {"pass(S,D)"}, {1}},
                    FilterCase{"all disabled", {false, false}, 64, 32, {"pass(S,D)"}, {}},
                    FilterCase{"one of one", {true}, 64, 32, {"a(S,D)"}, {}},
                    // The last item that runs writes the destination, whatever follows it disabled.
                    FilterCase{"second disabled", {true, false}, 64, 32, {"a(S,D)"}, {}},
                    FilterCase{"first disabled", {false, true}, 64, 32, {"b(S,D)"}, {}},
                    FilterCase{"middle disabled", {true, false, true}, 64, 32, {"a(S,P)", "c(P,D)"}, {}},
                    FilterCase{"three", {true, true, true}, 64, 32, {"a(S,P)", "b(P,Q)", "c(Q,D)"}, {}},
                    FilterCase{"larger source", {true, true}, 32, 16, {"a(S,P)", "b(P,Q)", "pass(Q,D)"}, {2, 2, 2}},
                    FilterCase{"smaller source", {true}, 128, 64, {"a(S,P)", "pass(P,D)"}, {4, 8}}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in test names.
      std::string name = info.param.title;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(KernelTest, EmptyFilterOnOneTextureDoesNothing) {
  const Texture t = texture(8, 8);
  // Source and destination are the same object, so the copy an empty filter would make is left
  // out.
  Filter(queue, t, t, false, recording_module).process();
  EXPECT_TRUE(test::take_launches().empty());
}

TEST_F(KernelTest, FilterWithoutDestinationRunsNothing) {
  const Texture s = texture(8, 8);
  Filter empty(queue, s, nullptr, false, recording_module);
  Filter chain(queue, s, nullptr, false, recording_module);
  chain.add(kernel("kernel_item_a"));
  for (Filter* filter : {&empty, &chain}) {
    try {
      filter->process();
      ADD_FAILURE();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Filter[] has no destination texture");
    }
  }
  EXPECT_TRUE(test::take_launches().empty());
}

TEST_F(KernelTest, InPlaceNestedFilterWritesItsDestination) {
  const Texture s = texture(32, 32), d = texture(32, 32);
  // The nested filter has no textures of its own; outer supplies them. Run in place, its second
  // item reads and writes D instead of going through an intermediate.
  auto nested = std::make_shared<Filter>(queue, nullptr, nullptr, false, recording_module);
  nested->add(kernel("kernel_item_a")).add(kernel("kernel_item_b"));
  Filter outer(queue, s, d, false, recording_module);
  outer.add(nested, true, true);
  outer.process();
  EXPECT_THAT(trace(s, d), testing::ElementsAre("a(S,D)", "b(D,D)"));
}

// A kernel whose arguments make it an identity.
class IdentityKernel : public Kernel {
 public:
  using Kernel::Kernel;
  bool is_identity() const override { return true; }
};

TEST_F(KernelTest, FilterSkipsIdentitiesWhereTheyWouldOnlyCopy) {
  const auto identity = [&](const char* name) {
    return std::make_shared<IdentityKernel>(queue, name, nullptr, nullptr, false, recording_module);
  };
  const struct {
    const char* title;
    TextureDesc::PixelFormat source_format;
    std::size_t sw, sh;
    bool in_place;
    std::vector<std::string> expected;
  } cases[] = {
      {"identities around a kernel", TextureDesc::rgba_float, 32, 16, false, {"b(S,D)"}},
      {"in place", TextureDesc::rgba_float, 32, 16, true, {"b(S,D)"}},
      // A first identity that converts the source's size or format still runs.
      {"larger source", TextureDesc::rgba_float, 64, 32, false, {"a(S,P)", "b(P,Q)", "pass(Q,D)"}},
      {"other format", TextureDesc::rgba_half, 32, 16, false, {"b(S,P)", "pass(P,D)"}},
  };
  // In the first two rows both identities are skipped and b goes straight from S to D. With the
  // larger source a runs first into P, c is skipped and a pass copies Q to D. With the other
  // format b reads S directly and the pass writes D.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const Texture s = texture(c.sw, c.sh, c.source_format), d = texture(32, 16);
    Filter filter(queue, s, d, false, recording_module);
    filter.add(identity("kernel_item_a")).add(kernel("kernel_item_b")).add(identity("kernel_item_c"));
    EXPECT_FALSE(filter.is_identity());
    filter.process(c.in_place);
    EXPECT_THAT(trace(s, d), testing::ElementsAreArray(c.expected));
  }

  // Only identities: a filter item of them is skipped, the copy into the destination stays.
  const Texture s = texture(32, 16), d = texture(32, 16);
  auto nested = std::make_shared<Filter>(queue, nullptr, nullptr, false, recording_module);
  nested->add(identity("kernel_item_a")).add(kernel("kernel_item_b"), false);
  // The disabled kernel does not count, so the identity alone decides.
  EXPECT_TRUE(nested->is_identity());
  Filter outer(queue, s, d, false, recording_module);
  outer.add(kernel("kernel_item_c")).add(nested, true, true);
  outer.process();
  EXPECT_THAT(trace(s, d), testing::ElementsAre("c(S,D)"));
  // Run on its own, the same filter still has to fill d, so one pass copies s; from d to d there
  // is nothing to copy.
  nested->process(s, d, false);
  EXPECT_THAT(trace(s, d), testing::ElementsAre("pass(S,D)"));
  nested->process(d, d, false);
  EXPECT_TRUE(test::take_launches().empty());
}

TEST_F(KernelTest, FilterEnablesItemsByKernelAndIndex) {
  const Texture s = texture(16, 16), d = texture(16, 16);
  auto a = kernel("kernel_item_a"), b = kernel("kernel_item_b");
  Filter filter(queue, s, d, false, recording_module);
  filter.add(a).add(b);
  EXPECT_EQ(filter.index_of(b), 1);
  // Lookup goes by kernel object: a new kernel of the same name is not found.
  EXPECT_EQ(filter.index_of(kernel("kernel_item_a")), -1);
  EXPECT_TRUE(filter.set_enabled(a, false));
  EXPECT_FALSE(filter.set_enabled(kernel("kernel_item_c"), true));
  // With two items, 2 is one past the end; refused calls leave the items as they were.
  EXPECT_FALSE(filter.set_enabled(2, true));
  EXPECT_FALSE(filter.set_enabled(-1, true));
  filter.process();
  EXPECT_THAT(trace(s, d), testing::ElementsAre("b(S,D)"));
  EXPECT_TRUE(filter.set_enabled(0, true));
  filter.process();
  EXPECT_THAT(trace(s, d), testing::ElementsAre("a(S,P)", "b(P,D)"));
}

}  // namespace
}  // namespace korvanta
