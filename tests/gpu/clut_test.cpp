// Colour lookup tables: sizes and kinds, the conversion table, the module's LUT kernels against a
// CPU reference, and the stream cube cache.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include <gmock/gmock.h>

#include <korvanta/gpu/clut.h>
#include <korvanta/gpu/command.h>
#include <korvanta/gpu/texture_holder.h>

#include "fixture.h"

namespace korvanta {
namespace {

using Texture = std::shared_ptr<TextureHolder>;
using Colour = std::array<float, 3>;
using Curve = std::function<Colour(Colour)>;

// get_bytes() returns an error that is false on success. A failure is reported here, but the
// caller goes on with whatever was read.
std::vector<float> read(const Texture& t) {
  std::vector<float> v;
  EXPECT_FALSE(t->get_bytes(v));
  return v;
}

/// A table of n points of f, red fastest, float RGBA.
std::vector<float> table_of(std::size_t n, const Curve& f) {
  std::vector<float> points;
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        // A table of one point has no spacing, so the step is 0 instead of a division by zero, and
        // the point holds f at black.
        const float s = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
        const Colour c = f({i * s, j * s, k * s});
        points.insert(points.end(), {c[0], c[1], c[2], 1.0f});
      }
  return points;
}

/// Trilinear value of a table of n points at a colour, edges clamped.
Colour trilinear(const std::vector<float>& points, std::size_t n, Colour c) {
  std::array<std::size_t, 3> lo{}, hi{};
  std::array<float, 3> w{};
  for (int a = 0; a < 3; ++a) {
    const float x = std::clamp(c[a], 0.0f, 1.0f) * static_cast<float>(n - 1);
    // The lower corner stops at n - 2 so that the upper one stays inside the table: for n = 5 and
    // a colour of 1, x is 4, lo is 3, hi is 4 and the weight is 1. With a single point both
    // corners are 0.
    lo[a] = std::min(static_cast<std::size_t>(x), n > 1 ? n - 2 : 0);
    hi[a] = std::min(lo[a] + 1, n - 1);
    w[a] = x - static_cast<float>(lo[a]);
  }
  Colour out{};
  // The three bits of corner choose the upper or lower neighbour for red, green and blue, and the
  // eight weights add up to 1. Alpha is left out of the lookup.
  for (int corner = 0; corner < 8; ++corner) {
    const std::size_t i = corner & 1 ? hi[0] : lo[0], j = corner & 2 ? hi[1] : lo[1], k = corner & 4 ? hi[2] : lo[2];
    const float weight = (corner & 1 ? w[0] : 1 - w[0]) * (corner & 2 ? w[1] : 1 - w[1]) * (corner & 4 ? w[2] : 1 - w[2]);
    for (int ch = 0; ch < 3; ++ch) out[ch] += weight * points[4 * ((k * n + j) * n + i) + ch];
  }
  return out;
}

/// The colour each texel of a table of the given layout stands for.
Colour colour_at(CLut::Type layout, std::size_t n, std::size_t texel) {
  const float s = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
  if (layout == CLut::type_2d) {
    // The square layout holds t x t tiles, one per blue step, with red across a tile and green
    // down it. For n = 9, t is 3 and a row has 27 texels, so texel 250 is x = 7, y = 9: red 7/8,
    // green 0 and blue 3/8.
    const std::size_t t = CLut2DIdentity::tiles_for(n), side = t * n;
    const std::size_t x = texel % side, y = texel / side;
    return {(x % n) * s, (y % n) * s, ((y / n) * t + x / n) * s};
  }
  // Texel 27 of a cube of 4 points is red 3, green 2 and blue 1, which stands for the colour (1,
  // 2/3, 1/3).
  return {(texel % n) * s, (texel / n % n) * s, (texel / n / n) * s};
}

// Treats the three inputs differently, so swapped axes show, and mixes blue into green, so a cube
// and its curves differ. The squared red is not linear between points: results are therefore
// compared with a sampled table and not with the function itself.
const Curve bend = [](Colour c) { return Colour{c[0] * c[0], 0.25f + 0.5f * c[1] * c[2], 1.0f - c[2]}; };

/// A table of another kind, reporting whatever type it is given.
struct FakeLut : CLut {
  // The size is taken as given and not compared with the texture, which lets a test claim more
  // points than the image holds.
  FakeLut(Texture t, std::size_t n, Type type) : texture(std::move(t)), size(n), kind(type) {}
  const Texture& get_texture() override { return texture; }
  const Texture& get_texture() const override { return texture; }
  std::size_t get_lut_size() const override { return size; }
  Type get_lut_type() const override { return kind; }
  Texture texture;
  std::size_t size;
  Type kind;
};

// Gives each test a queue of its own and shuffled blocks, and offers the comparison of a table
// with a CPU reference that the conversion tests share.
class CLutTest : public testing::Test {
 protected:
  // Conversions overwrite the identity they read, so blocks run in no fixed order.
  void SetUp() override {
    queue = test::make_queue();
    shuffle(true);
  }
  void TearDown() override { shuffle(false); }
  static void shuffle(bool on) {
    // Starts from the current configuration so that the other settings survive the change. The
    // configuration lives outside the fixture, which is why TearDown() has to switch the shuffling
    // off again.
    cuda_host::Config config = cuda_host::current_config();
    config.shuffle_blocks = on;
    cuda_host::configure(config);
  }

  std::shared_ptr<CLutCubeInput> cube(std::size_t n, const Curve& f) {
    auto lut = std::make_shared<CLutCubeInput>(queue);
    EXPECT_FALSE(lut->load_from_data(table_of(n, f), n));
    return lut;
  }

  /// Every texel of a table against the source's reference at the colour it stands for.
  void expect_table(const CLut& lut, CLut::Type layout, const std::vector<float>& reference, std::size_t reference_n,
                    float tolerance, bool curves = false) {
    // The layout is passed separately from the table's own type because a 1-D table is stored as a
    // cube: it reports type_1d but its texels are read as type_3d.
    const std::vector<float> values = read(lut.get_texture());
    const std::size_t n = lut.get_lut_size();
    for (std::size_t texel = 0; texel < values.size() / 4; ++texel) {
      const Colour c = colour_at(layout, n, texel);
      Colour expected = trilinear(reference, reference_n, c);
      if (curves) {
        // With curves, each channel depends on its own input alone, taken from the grey diagonal
        // of the reference. For bend at (0.5, 1, 0), green is looked up at (1, 1, 1) and gives
        // 0.75, where the cube itself would give 0.25.
        for (int ch = 0; ch < 3; ++ch) expected[ch] = trilinear(reference, reference_n, {c[ch], c[ch], c[ch]})[ch];
      }
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_NEAR(values[4 * texel + ch], expected[ch], tolerance) << "texel " << texel << " channel " << ch;
      // The assertions end this helper at the first wrong texel, which spares a message for each
      // of the others; the calling test still goes on.
      ASSERT_EQ(values[4 * texel + 3], 1.0f);
    }
  }

  const void* queue = nullptr;
  StreamSpace space;
};

// The size is the square of the width's cube root: 512 = 8^3 gives 64, 4096 = 16^3 gives 256 and
// 729 = 9^3 gives 81. The one-row images show that the height plays no part in it.
TEST_F(CLutTest, SquareInputSizeFollowsTheImageWidth) {
  CLutSquareInput square(queue);
  EXPECT_EQ(square.get_lut_size(), 0u);
  EXPECT_EQ(square.get_lut_type(), CLut::type_2d);
  EXPECT_EQ(square.get_channels(), 0u);
  for (const auto& [width, size] : {std::pair<std::size_t, std::size_t>{512, 64}, {4096, 256}, {729, 81}}) {
    const std::vector<float> row(width * 4, 0.5f);
    ASSERT_FALSE(square.load_from_data(row, width, 1)) << width;
    EXPECT_EQ(square.get_lut_size(), size) << width;
  }
  EXPECT_EQ(square.get_channels(), 4u);
  // A failed load keeps the size and the texture.
  const Texture before = square.get_texture();
  const Error e = square.load_from_image(std::vector<std::uint8_t>{1, 2, 3});
  // Three bytes are no image, so the load reports 400 and the table of 81 points loaded last stays
  // in use.
  EXPECT_EQ(e.code.value(), 400);
  EXPECT_EQ(square.get_lut_size(), 81u);
  EXPECT_EQ(square.get_texture(), before);
}

TEST_F(CLutTest, IdentityTablesHaveTheirShapes) {
  const CLut3DIdentity cube3(queue, 17);
  EXPECT_EQ(cube3.get_texture()->get_type(), TextureDesc::type_3d);
  EXPECT_EQ(cube3.get_texture()->get_width(), 17u);
  EXPECT_EQ(cube3.get_texture()->get_depth(), 17u);
  EXPECT_EQ(cube3.get_lut_type(), CLut::type_3d);

  const CLut1DIdentity curves(queue, 1);
  // Even a single curve point lives in a 3-D texture, and the 1-D identity reports the 3-D type as
  // well.
  EXPECT_EQ(curves.get_texture()->get_type(), TextureDesc::type_3d);
  EXPECT_EQ(curves.get_lut_type(), CLut::type_3d);

  const CLut2DIdentity square64(queue, 64);
  // 64 points need 8 x 8 tiles of 64 pixels, hence 512 on each side.
  EXPECT_EQ(square64.get_texture()->get_width(), 512u);
  EXPECT_EQ(square64.get_texture()->get_height(), 512u);
  EXPECT_EQ(square64.get_lut_size(), 64u);
  EXPECT_EQ(square64.get_lut_type(), CLut::type_2d);

  // Not a perfect square: the tile grid rounds up and the size says what the texture holds.
  const CLut2DIdentity square33(queue, CLut::Options{33, TextureDesc::rgba_half});
  // 33 points need a grid of 6 x 6 tiles, which holds 36, so the table is made with 36 points and
  // is 6 * 36 = 216 pixels wide.
  EXPECT_EQ(square33.get_texture()->get_width(), 216u);
  EXPECT_EQ(square33.get_lut_size(), 36u);
  EXPECT_EQ(square33.get_texture()->get_pixel_format(), TextureDesc::rgba_half);
}

TEST_F(CLutTest, IdentityKernelsWriteTheColourOfEachPoint) {
  const auto identity = [](Colour c) { return c; };
  // One reference of 5 points serves tables of other sizes, because trilinear interpolation
  // reproduces a linear function such as the identity between its points too.
  const std::vector<float> reference = table_of(5, identity);
  expect_table(CLut3DIdentity(queue, 5), CLut::type_3d, reference, 5, 1e-6f);
  expect_table(CLut1DIdentity(queue, 4), CLut::type_3d, reference, 5, 1e-6f);
  expect_table(CLut2DIdentity(queue, 9), CLut::type_2d, reference, 5, 1e-6f);
  // 7 points are rounded up to the 9 that a 3 x 3 grid holds; expect_table() asks the table for
  // its real size and so follows.
  expect_table(CLut2DIdentity(queue, 7), CLut::type_2d, reference, 5, 1e-6f);
}

// The types are plain integers so that values outside the enumeration can be tried. Sources 0 to 2
// answer an unknown target with a resampling kernel, source 3 answers it with an empty name, and
// an unknown source has no kernel for the targets tried. Source 0 to target 0 uses the 3-D
// resampling, as curves are stored in 3-D textures.
TEST(CLutTransformTable, KernelChoiceFollowsSourceAndTargetTypes) {
  struct Case {
    int source, target;
    const char* kernel;
  };
  const Case cases[] = {
      {0, 0, "kernel_resample3DLut_to_3DLut"}, {0, 1, "kernel_convert1DLut_to_2DLut"},
      {0, 2, "kernel_convert1DLut_to_3DLut"},  {0, 7, "kernel_resample3DLut_to_3DLut"},
      {1, 0, "kernel_convert2DLut_to_1DLut"},  {1, 1, "kernel_resample2DLut_to_2DLut"},
      {1, 2, "kernel_convert2DLut_to_3DLut"},  {1, -1, "kernel_resample2DLut_to_2DLut"},
      {2, 0, "kernel_convert3DLut_to_1DLut"},  {2, 1, "kernel_convert3DLut_to_2DLut"},
      {2, 2, "kernel_resample3DLut_to_3DLut"}, {2, 5, "kernel_resample3DLut_to_3DLut"},
      {3, 0, "kernel_convert3DLut_to_1DLut"},  {3, 1, "kernel_convert3DLut_to_2DLut"},
      {3, 2, "kernel_resample3DLut_to_3DLut"}, {3, 5, ""},
      {4, 2, ""},                              {-1, 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CLutTransform::kernel_for(c.source, c.target), c.kernel) << c.source << "->" << c.target;
}

TEST_F(CLutTest, ConversionsResampleTheSourceOntoTheTarget) {
  const std::vector<float> reference = table_of(5, bend);
  const auto source3 = cube(5, bend);
  // Into every layout; the 2-D result converted back to 3-D again.
  const CLutTransform to2(queue, *source3, CLut::type_2d, 9, space, 2);
  EXPECT_EQ(to2.get_lut_type(), CLut::type_2d);
  EXPECT_EQ(to2.get_lut_size(), 9u);
  expect_table(to2, CLut::type_2d, reference, 5, 1e-5f);

  const CLutTransform back3(queue, to2, CLut::type_3d, 0, space, 2);
  // Size 0 in the request takes over the 9 points of the source.
  EXPECT_EQ(back3.get_lut_size(), 9u);
  const std::vector<float> reference9 = read(to2.get_texture());
  // The 2-D table at 9 points is itself the reference of the second conversion.
  std::vector<float> as_cube(9 * 9 * 9 * 4);
  // Reorders the tiled texels into cube order, red fastest. Texel 10 lies in the second tile and
  // stands for red 1, green 0 and blue 1, so it goes to point (1 * 9 + 0) * 9 + 1 = 82.
  for (std::size_t texel = 0; texel < reference9.size() / 4; ++texel) {
    const Colour c = colour_at(CLut::type_2d, 9, texel);
    // The coordinates are multiples of 1/8 with rounding errors; rounding to the nearest keeps a
    // value just below 3 from becoming index 2.
    const auto idx = [](float v) { return static_cast<std::size_t>(std::lround(v * 8)); };
    std::copy_n(&reference9[4 * texel], 4, &as_cube[4 * ((idx(c[2]) * 9 + idx(c[1])) * 9 + idx(c[0]))]);
  }
  expect_table(back3, CLut::type_3d, as_cube, 9, 1e-5f);

  // From 5 points to 4: the target's inner points fall between those of the source (1/3 * 4 =
  // 1.33), so this checks interpolation and not a plain copy.
  const CLutTransform resampled(queue, *source3, CLut::type_3d, 4, space, 2);
  expect_table(resampled, CLut::type_3d, reference, 5, 1e-5f);

  const CLutTransform curves(queue, *source3, CLut::type_1d, 6, space, 2);
  EXPECT_EQ(curves.get_lut_type(), CLut::type_1d);
  // The type is 1-D, but the texels are laid out as a cube, so the check reads them as type_3d and
  // compares along the grey diagonal.
  expect_table(curves, CLut::type_3d, reference, 5, 1e-5f, true);

  // 1-D sources are read as curves, into every layout.
  const std::vector<float> curve_table = read(curves.get_texture());
  // The reference is now the curve table itself with its 6 points, so errors of the first
  // conversion do not count against the second.
  for (const CLut::Type target : {CLut::type_2d, CLut::type_3d}) {
    const CLutTransform from_curves(queue, curves, target, 4, space, 2);
    expect_table(from_curves, target, curve_table, 6, 1e-5f, true);
  }
}

TEST_F(CLutTest, TransformSizeZeroTakesTheSourceSizeAndOddTargetsKeepTheSourceKind) {
  const auto source3 = cube(3, bend);
  // Type 5 is no known target: the transform falls back to the source's kind, and size 0 falls
  // back to the source's 3 points.
  const CLutTransform same(queue, *source3, static_cast<CLut::Type>(5), 0, space, 0);
  ASSERT_TRUE(same.get_texture());
  EXPECT_EQ(same.get_lut_size(), 3u);
  EXPECT_EQ(same.get_lut_type(), CLut::type_3d);
  EXPECT_EQ(same.get_texture()->get_type(), TextureDesc::type_3d);
}

TEST_F(CLutTest, HaldSourceIsReshapedIntoACubeFirst) {
  // A Hald image of level 2: 8 x 8 pixels, a table of 4 points, red fastest row after row.
  const std::vector<float> reference = table_of(4, bend);
  TextureDesc desc;
  desc.width = 8;
  desc.height = 8;
  // 4^3 = 64 points fill the 8 x 8 image exactly, in the same order as table_of() writes them, so
  // the reference can be uploaded without reordering.
  const FakeLut hald(TextureHolder::Make(queue, desc, reference.data()), 4, CLut::type_hald);
  const CLutTransform cube3(queue, hald, CLut::type_3d, 0, space, 0);
  EXPECT_EQ(cube3.get_lut_size(), 4u);
  // Source and target have the same points, so nothing is interpolated and the tolerance can be
  // tighter than for the square below.
  expect_table(cube3, CLut::type_3d, reference, 4, 1e-6f);
  const CLutTransform square(queue, hald, CLut::type_2d, 4, space, 0);
  expect_table(square, CLut::type_2d, reference, 4, 1e-5f);

  const CLutTransform none(queue, hald, static_cast<CLut::Type>(5), 0, space, 0);
  // A Hald source with an unknown target has no kernel, in line with the pair 3 and 5 of the
  // kernel table, so the transform is left without a texture and reports 0 channels.
  EXPECT_FALSE(none.get_texture());
  EXPECT_EQ(none.get_channels(), 0u);

  // An image too small for its claimed size is refused rather than read past its end.
  const FakeLut short_hald(hald.texture, 9, CLut::type_hald);
  // 9 points per axis would need 9^3 = 729 pixels, and the image has 64.
  EXPECT_THROW(CLutTransform(queue, short_hald, CLut::type_3d, 0, space, 0), std::runtime_error);
}

TEST_F(CLutTest, CubeInputLoadsEvenOnePointAsACube) {
  CLutCubeInput one(queue);
  ASSERT_FALSE(one.load_from_data(empty_lut_point.data(), 1));
  EXPECT_EQ(one.get_texture()->get_type(), TextureDesc::type_3d);
  EXPECT_EQ(one.get_lut_size(), 1u);
  EXPECT_EQ(one.get_lut_type(), CLut::type_3d);
  // A list short of size^3 points is refused.
  EXPECT_EQ(one.load_from_data(std::vector<float>(4 * 7), 2).code.value(), 603);
  // A size of 2 needs 8 points: the list above has 7 and this call has none. Both give 603 and
  // leave the loaded point in place.
  EXPECT_EQ(one.load_from_data(nullptr, 2).code.value(), 603);
  EXPECT_EQ(one.get_lut_size(), 1u);
  // A load the device refuses keeps the size of the texture still held.
  const Texture before = one.get_texture();
  // Makes the device refuse allocations from the next one on; -1 lifts this again and has to come
  // before other work that needs memory.
  test::fail_allocations_after(0);
  const Error refused = one.load_from_data(table_of(3, bend), 3);
  test::fail_allocations_after(-1);
  EXPECT_TRUE(refused);
  EXPECT_EQ(one.get_texture(), before);
  EXPECT_EQ(one.get_lut_size(), 1u);
}

// The launch order runs the cube-to-square conversion eight pixels at a time through its row form;
// the shuffled block order runs the per-pixel body, in the strict mode and without it. The frame
// holds colours outside [0, 1] and NaNs; the tables' alphas vary, which the result must not take;
// widths leave every count of pixels for a row's last vector; the frame is also its own identity.
TEST_F(CLutTest, CubeToSquareRowFormGivesEveryPixelWhatTheBodyGives) {
  // Remembered because the loops below switch the strict mode themselves, and each round has to
  // put the setting back.
  const bool strict = cuda_host::current_config().strict;
  for (const std::size_t n : {1, 2, 5, 17}) {
    std::vector<float> points = table_of(n, bend);
    // Alphas run from 0.25 to at most 0.749, so none equals 1 and an alpha taken from the table
    // would stand out.
    for (std::size_t p = 0; p < points.size() / 4; ++p) points[4 * p + 3] = 0.25f + 0.001f * static_cast<float>(p % 500);
    CLutCubeInput lut(queue);
    ASSERT_FALSE(lut.load_from_data(points, n));
    for (const std::size_t width : {45, 64, 389})
      for (const bool in_place : {false, true})
        for (const bool checked : {true, false}) {
          SCOPED_TRACE(testing::Message() << n << " points, width " << width << (in_place ? ", in place" : "")
                                          << (checked ? ", checked" : ", unchecked"));
          TextureDesc desc;
          desc.width = width;
          desc.height = 3;
          std::vector<float> frame(width * desc.height * 4);
          for (std::size_t i = 0; i < frame.size(); ++i) {
            // Colours run from -0.2 to 1.2, beyond the table on both sides. 37 and 4 share no
            // factor, so the NaNs move through all four channels, alpha included.
            frame[i] = i % 37 == 5 ? std::numeric_limits<float>::quiet_NaN() : -0.2f + 1.4f * static_cast<float>(i % 97) / 96.0f;
          }
          std::vector<float> outs[2];
          for (const bool shuffled : {false, true}) {
            cuda_host::Config config = cuda_host::current_config();
            config.shuffle_blocks = shuffled;
            config.strict = checked;
            cuda_host::configure(config);
            // Uploaded afresh for each run, because an in-place conversion overwrites its source
            // and the second run must start from the same frame.
            const Texture source = TextureHolder::Make(queue, desc, frame.data());
            const Texture target = in_place ? source : TextureHolder::Make(queue, desc);
            const Function apply(queue, "kernel_convert3DLut_to_2DLut", true);
            // Texture 0 is the frame that is read, 1 the target and 2 the cube; the returned size
            // makes the launch cover the target.
            apply.execute([&](CommandEncoder& encoder) {
              encoder.set(source, 0);
              encoder.set(target, 1);
              encoder.set(lut.get_texture(), 2);
              return CommandEncoder::Size::From(target);
            });
            // The flag serves as index: outs[0] holds the launch order and outs[1] the shuffled
            // one.
            outs[shuffled] = read(target);
          }
          cuda_host::Config config = cuda_host::current_config();
          // Back to what the fixture set up, shuffled blocks and the earlier strict mode, so a
          // round leaves nothing behind for the next.
          config.shuffle_blocks = true;
          config.strict = strict;
          cuda_host::configure(config);
          ASSERT_EQ(outs[0].size(), frame.size());
          ASSERT_EQ(outs[1].size(), frame.size());
          // The results are compared bit by bit: a float comparison would call two equal NaNs
          // different and would miss a zero of the other sign. The size checks before it keep the
          // comparison within both buffers.
          EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), frame.size() * sizeof(float)), 0);
        }
  }
}

class CubeCacheTest : public CLutTest {
 protected:
  void SetUp() override {
    // The base has to run first, as it makes the queue and switches the shuffling on.
    CLutTest::SetUp();
    forward = table_of(3, bend);
    space.id = "test_space";
    // A table of 3 points per axis with 4 channels, given by the address of the vector's elements.
    // The vector is therefore filled before this line and is a member, so that it lasts through
    // the test.
    space.transform_lut.forward = CompiledLut{true, 3, 4, forward.data()};
  }
  std::vector<float> forward;
};

TEST_F(CubeCacheTest, OneTablePerQueueSpaceAndDirection) {
  CLutCubeCache cache;
  const auto into_working = cache.get(queue, space, 1);
  ASSERT_TRUE(into_working);
  EXPECT_EQ(into_working->get_lut_size(), 3u);
  // The second request returns the same object, so the table is loaded once for this key.
  EXPECT_EQ(cache.get(queue, space, 1), into_working);

  // Direction 0 has no table of its own here: the one-point placeholder, a cube too.
  const auto back = cache.get(queue, space, 0);
  ASSERT_TRUE(back);
  EXPECT_NE(back, into_working);
  EXPECT_EQ(back->get_lut_size(), 1u);
  EXPECT_EQ(back->get_texture()->get_type(), TextureDesc::type_3d);

  const void* other_queue = test::make_queue();
  const auto elsewhere = cache.get(other_queue, space, 1);
  ASSERT_TRUE(elsewhere);
  EXPECT_NE(elsewhere, into_working);
  // A texture belongs to the queue it was made on, so a table cached for one queue cannot be
  // handed out for another.
  EXPECT_EQ(elsewhere->get_texture()->get_command_queue(), other_queue);

  StreamSpace other = space;
  other.id = "other_space";
  // The copy differs in its id alone, and that is enough for a table of its own.
  EXPECT_NE(cache.get(queue, other, 1), into_working);
}

TEST_F(CubeCacheTest, FailedLoadCachesNothing) {
  CLutCubeCache cache;
  test::fail_allocations_after(0);
  // A failed load returns null and leaves no entry; otherwise the same request would still fail
  // below, once memory is available again.
  EXPECT_FALSE(cache.get(queue, space, 1));
  test::fail_allocations_after(-1);
  const auto table = cache.get(queue, space, 1);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->get_lut_size(), 3u);

  // A table of another channel count is never uploaded.
  space.id = "three_channels";
  // Together with the new id this makes a key that is not cached yet, so the request has to look
  // at the channel count instead of returning the earlier table.
  space.transform_lut.forward.channels = 3;
  EXPECT_FALSE(cache.get(queue, space, 1));
}

TEST_F(CubeCacheTest, KeyTellsParameterValuesApartWhateverTheirSign) {
  StreamSpace negative = space, positive = space, nan = space;
  negative.transform_func.params_a.values[0] = -1.5f;
  positive.transform_func.params_a.values[0] = 1.5f;
  nan.transform_func.params_b.values[0] = std::numeric_limits<float>::quiet_NaN();
  const std::uint64_t k_negative = CLutCubeCache::key(queue, negative, 1);
  EXPECT_NE(k_negative, CLutCubeCache::key(queue, positive, 1));
  EXPECT_NE(k_negative, CLutCubeCache::key(queue, space, 1));
  // A NaN parameter counts like the untouched value, so a space holding one still finds its table
  // again.
  EXPECT_EQ(CLutCubeCache::key(queue, nan, 1), CLutCubeCache::key(queue, space, 1));
  EXPECT_NE(CLutCubeCache::key(queue, space, 0), CLutCubeCache::key(queue, space, 1));
  StreamSpace huge = space;
  // Far beyond what a 64-bit integer can hold, yet still a finite float; such a value must give a
  // key of its own as well.
  huge.transform_func.params_b.values[0] = -3.0e38f;
  EXPECT_NE(CLutCubeCache::key(queue, huge, 1), CLutCubeCache::key(queue, space, 1));
}

}  // namespace
}  // namespace korvanta
