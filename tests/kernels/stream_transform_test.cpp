/*
 * Tests StreamTransform, which converts images between a stream's colour space and the working
 * space: direction 1 leads into the working space, 0 back to the stream, and direction 2 leaves
 * the pixels as they are. arguments() runs setup() against a recorder to show what is bound, while
 * run() sends an image through process() and reads the result. Expected pixels come from the
 * colour curves, from double-precision arithmetic or from a second run in another block order.
 * Tests that change the cuda_host configuration put its strict setting back, since later launches
 * use it.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gmock/gmock.h>

#include <korvanta/common/globals.h>
#include <korvanta/kernels/stream_transform.h>
#include <korvanta/processor/colour_spaces.h>
#include <korvanta/processor/stream_input.h>

#include "fixture.h"

namespace korvanta {
namespace {

using Texture = std::shared_ptr<TextureHolder>;

// RGBA floats, row after row.
struct Image {
  std::size_t width = 0, height = 0;
  std::vector<float> values;
  // The caller keeps x and y inside the image. In an image 5 wide, the pixel (2, 1) starts at
  // float 4 * (1 * 5 + 2) = 28 and has its alpha at 31.
  float* at(std::size_t x, std::size_t y) { return &values[4 * (y * width + x)]; }
  const float* at(std::size_t x, std::size_t y) const { return &values[4 * (y * width + x)]; }
};

// The vector's floats start at zero, so a blank image is transparent black until a test fills it.
Image blank(std::size_t width, std::size_t height) { return {width, height, std::vector<float>(width * height * 4)}; }
namespace colour = processor::colour;

// The full input list, whatever the process's flags.
const processor::video::StreamInputPlugin& full_list() {
  // Built once, on first use. The two flags are saved, switched on while the plugin is constructed
  // and then put back, so the list has the optional spaces and other code still sees the process's
  // own settings.
  static const processor::video::StreamInputPlugin list = [] {
    const bool extended = get_extended_input_spaces(), camera = get_camera_input_enabled();
    set_extended_input_spaces(true);
    set_camera_input_enabled(true);
    processor::video::StreamInputPlugin made;
    set_extended_input_spaces(extended);
    set_camera_input_enabled(camera);
    return made;
  }();
  return list;
}

const StreamSpace& space(const std::string& id) {
  // This space comes from its own function and is not looked up in the list. For other ids a
  // negative index means that the list has no such space.
  if (id == "cineon_print_log") return processor::cineon_print_log_space();
  const std::int64_t index = full_list().index_of_id(id);
  EXPECT_GE(index, 0) << id;
  return full_list().get(static_cast<std::size_t>(index));
}

class StreamTransformTest : public testing::Test {
 protected:
  void SetUp() override { queue = test::make_queue(); }

  // Runs setup() alone, so nothing is launched. The tests read the recorder by argument index: 2
  // is the table texture, 3 and 4 the parameter blocks, 5 and 6 the matrices, 7 the direction, 8
  // whether there is a table, 9 whether there is a function, and 10 the impact.
  test::RecordingEncoder arguments(const StreamSpace& s, int direction, float impact = 1.0f) {
    StreamTransform transform(queue, nullptr, nullptr, s, direction, impact);
    test::RecordingEncoder encoder;
    transform.setup(encoder);
    return encoder;
  }

  Image run(const StreamSpace& s, int direction, const Image& in, float impact = 1.0f,
            TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
    std::vector<test::Pixel> pixels(in.width * in.height);
    // The copies here and below rely on test::Pixel being four packed floats in RGBA order, and on
    // in.values holding exactly 4 * width * height of them.
    std::memcpy(pixels.data(), in.values.data(), in.values.size() * sizeof(float));
    const Texture source = test::make_texture(queue, in.width, in.height, pixels, format);
    // Both textures get the same format. In half format the values of the input are rounded on the
    // way in, so an exact comparison needs values that a half can hold.
    const Texture destination = test::make_texture(queue, in.width, in.height, {}, format);
    StreamTransform(queue, nullptr, nullptr, s, direction, impact).process(source, destination);
    const std::vector<test::Pixel> out = test::read(destination);
    Image image = blank(in.width, in.height);
    std::memcpy(image.values.data(), out.data(), image.values.size() * sizeof(float));
    return image;
  }

  const void* queue = nullptr;
};

TEST_F(StreamTransformTest, GammaSpacesAndTheCameraTakeThePlaceholderTable) {
  for (const char* id : {"rec_709_g22", "rec_2020_g22", "apple_gamma", "camera"}) {
    const StreamSpace& s = space(id);
    for (const int direction : {0, 1}) {
      const test::RecordingEncoder encoder = arguments(s, direction);
      // A texture is bound even when the space has no table: a placeholder of one texel. Argument
      // 8 tells the kernel not to use it. The assertion stops the test before the lines below
      // would follow a null pointer.
      ASSERT_TRUE(encoder.textures.at(2)) << id;
      EXPECT_EQ(encoder.textures.at(2)->get_width(), 1u);
      EXPECT_EQ(encoder.textures.at(2)->get_depth(), 1u);
      EXPECT_FALSE(encoder.get<bool>(8)) << id;
      // Of the four spaces, apple_gamma alone carries a function. The others pass neither table
      // nor function.
      EXPECT_EQ(encoder.get<bool>(9), std::string(id) == "apple_gamma") << id;
      EXPECT_EQ(encoder.get<std::int32_t>(7), direction);
      EXPECT_EQ(encoder.get<float>(10), 1.0f);
    }
  }
}

TEST_F(StreamTransformTest, ParameterBlocksAndMatricesPassByteForByte) {
  StreamSpace s = space("apple_gamma");
  // The matrices get 0 to 15 and 100 to 115, so that a swap of the two, a transposition or a
  // shifted element would change the comparison.
  for (std::size_t i = 0; i < 16; ++i) {
    s.transform_func.matrix_a[i] = static_cast<float>(i);
    s.transform_func.matrix_b[i] = 100.0f + static_cast<float>(i);
  }
  s.transform_func.params_b.flag = 7;
  // The first block is a flag and six floats, 4 + 24 = 28 bytes, and the second a flag and ten
  // floats, 44 bytes. Element 9 is therefore the last of its block and would be lost if the block
  // were cut short.
  s.transform_func.params_b.values[9] = 2.5f;
  const test::RecordingEncoder encoder = arguments(s, 1, 0.25f);
  ASSERT_EQ(encoder.values.at(3).size(), 28u);
  ASSERT_EQ(encoder.values.at(4).size(), 44u);
  EXPECT_EQ(std::memcmp(encoder.values.at(3).data(), &s.transform_func.params_a, 28), 0);
  EXPECT_EQ(std::memcmp(encoder.values.at(4).data(), &s.transform_func.params_b, 44), 0);
  const auto a = encoder.get<std::array<float, 16>>(5);
  const auto b = encoder.get<std::array<float, 16>>(6);
  EXPECT_EQ(a, s.transform_func.matrix_a);  // column after column, as stored
  EXPECT_EQ(b, s.transform_func.matrix_b);
  EXPECT_EQ(encoder.get<float>(10), 0.25f);
}

TEST_F(StreamTransformTest, CineonInputHasOnlyTheTableIntoLog) {
  // Direction 1 gets the one-texel placeholder and direction 0 a table of 65 points along each
  // axis, so whether a space has a table must be asked for each direction.
  const test::RecordingEncoder into_working = arguments(space("cineon_log"), 1);
  EXPECT_EQ(into_working.textures.at(2)->get_width(), 1u);
  EXPECT_FALSE(into_working.get<bool>(8));
  const test::RecordingEncoder into_log = arguments(space("cineon_log"), 0);
  EXPECT_EQ(into_log.textures.at(2)->get_width(), 65u);
  EXPECT_EQ(into_log.textures.at(2)->get_depth(), 65u);
  EXPECT_TRUE(into_log.get<bool>(8));
  EXPECT_FALSE(into_log.get<bool>(9));
}

TEST_F(StreamTransformTest, OtherDirectionsTakeThePlaceholderAndTheForwardFlag) {
  const test::RecordingEncoder encoder = arguments(space("aces_cct_ap1"), 2);
  EXPECT_EQ(encoder.textures.at(2)->get_width(), 1u);
  EXPECT_TRUE(encoder.get<bool>(8));  // the forward table's presence
  // and the kernel converts nothing in such a direction
  Image in = blank(3, 2);
  for (std::size_t i = 0; i < in.values.size(); ++i) in.values[i] = 0.1f * static_cast<float>(i % 7);
  // The flag for the table is true here while the bound texture is just the placeholder. The exact
  // comparison shows that the kernel goes by the direction and does not sample that texture.
  EXPECT_EQ(run(space("aces_cct_ap1"), 2, in).values, in.values);
}

TEST_F(StreamTransformTest, OneTableTexturePerSpaceDirectionAndQueue) {
  // Each call builds and destroys a StreamTransform of its own, so the table texture must be kept
  // outside the object for a and b to be the same. All the textures are held while they are
  // compared, so no address can be reused.
  const Texture a = arguments(space("dvr_wg_intermediate"), 1).textures.at(2);
  const Texture b = arguments(space("dvr_wg_intermediate"), 1).textures.at(2);
  const Texture c = arguments(space("dvr_wg_intermediate"), 0).textures.at(2);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const void* other_queue = test::make_queue();
  test::RecordingEncoder encoder;
  StreamTransform(other_queue, nullptr, nullptr, space("dvr_wg_intermediate"), 1, 1.0f).setup(encoder);
  EXPECT_NE(encoder.textures.at(2), a);
}

TEST_F(StreamTransformTest, IdentityWithFullImpactReturnsTheInputExactly) {
  Image in = blank(5, 4);
  // The values run from -2 to 7.875 in steps of 1/8. A half holds each of them exactly, which lets
  // both formats be compared without a tolerance.
  for (std::size_t i = 0; i < in.values.size(); ++i) in.values[i] = static_cast<float>(i) / 8.0f - 2.0f;
  for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half}) {
    for (const int direction : {0, 1}) {
      EXPECT_EQ(run(space("rec_709_g22"), direction, in, 1.0f, format).values, in.values);
    }
  }
  // A filter may skip exactly these runs.
  for (const int direction : {0, 1, 2})
    EXPECT_TRUE(StreamTransform(queue, nullptr, nullptr, space("rec_709_g22"), direction, 1.0f).is_identity());
  // The impact counts as well as the space: at 0.5 the run is not reported as an identity,
  // although this space has neither table nor function.
  EXPECT_FALSE(StreamTransform(queue, nullptr, nullptr, space("rec_709_g22"), 1, 0.5f).is_identity());
  // Cineon into the working space has neither table nor function; into log it has the table.
  const struct {
    const char* id;
    int direction;
    bool identity;
  } spaces[] = {{"apple_gamma", 0, false}, {"apple_gamma", 1, false}, {"cineon_log", 0, false}, {"cineon_log", 1, true}};
  for (const auto& c : spaces)
    EXPECT_EQ(StreamTransform(queue, nullptr, nullptr, space(c.id), c.direction, 1.0f).is_identity(), c.identity)
        << c.id << " " << c.direction;
}

// Stream values whose working-space light lies within [0, 1]: what both tables cover.
Image in_gamut_stream_values(const StreamSpace& s, colour::Matrix3 to_rec709, double (*decode)(double)) {
  // The fixed seed gives the same sequence of codes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> code(0.0, 1.0);
  Image image = blank(48, 32);
  for (std::size_t y = 0; y < image.height; ++y)
    for (std::size_t x = 0; x < image.width;) {
      // Draws codes until one fits. x moves on only when a pixel is accepted, which is why the
      // loop header has no increment; a rejected colour is drawn again for the same x.
      const double v[3] = {code(random), code(random), code(random)};
      const double l[3] = {decode(v[0]), decode(v[1]), decode(v[2])};
      bool inside = true;
      for (int r = 0; r < 3; ++r) {
        // Matrix3 is stored row after row, so row r starts at r * 3. The Matrix4 of a StreamSpace
        // is stored column after column, and the two index patterns must not be exchanged.
        const double light = to_rec709[r * 3] * l[0] + to_rec709[r * 3 + 1] * l[1] + to_rec709[r * 3 + 2] * l[2];
        inside = inside && light >= 0.0 && light <= 1.0;
      }
      if (!inside) continue;
      float* p = image.at(x++, y);
      p[0] = static_cast<float>(v[0]);
      p[1] = static_cast<float>(v[1]);
      p[2] = static_cast<float>(v[2]);
      p[3] = 0.5f;
    }
  (void)s;
  return image;
}

TEST_F(StreamTransformTest, IntoTheWorkingSpaceAndBackGivesTheStreamValues) {
  struct Pair {
    const char* id;
    colour::Matrix3 to_rec709;
    double (*decode)(double);
  };
  // Light decoded from the print log space is taken to be in the Rec. 709 primaries already, so
  // its matrix changes nothing. For the other spaces the matrix from Rec. 709 is inverted, because
  // the reference goes from the stream to the working space.
  const colour::Matrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Pair pairs[] = {
      {"aces_cct_ap1", colour::inverse(colour::rec709_to_ap1()), colour::acescct_decode},
      {"dvr_wg_rec709", colour::inverse(colour::rec709_to_davinci_wide_gamut()), colour::rec709_oetf_inverse},
      {"dvr_wg_intermediate", colour::inverse(colour::rec709_to_davinci_wide_gamut()),
       colour::davinci_intermediate_decode},
      {"cineon_print_log", identity, colour::cineon_decode},
  };
  for (const Pair& p : pairs) {
    const StreamSpace& s = space(p.id);
    const Image in = in_gamut_stream_values(s, p.to_rec709, p.decode);
    const Image working = run(s, 1, in);
    const Image back = run(s, 0, working);
    // Keeps the largest error of the 48 * 32 * 4 = 6144 values, so a bad table gives one failure
    // for its space instead of thousands. Alpha is included and has to come back as well.
    float worst = 0;
    for (std::size_t i = 0; i < in.values.size(); ++i) worst = std::max(worst, std::abs(back.values[i] - in.values[i]));
    EXPECT_LT(worst, 1e-3f) << p.id;

    // Into the working space the values are the encoded light of the published curve.
    const float* v = in.at(0, 0);
    const double l[3] = {p.decode(v[0]), p.decode(v[1]), p.decode(v[2])};
    for (int r = 0; r < 3; ++r) {
      const double light = p.to_rec709[r * 3] * l[0] + p.to_rec709[r * 3 + 1] * l[1] + p.to_rec709[r * 3 + 2] * l[2];
      EXPECT_NEAR(working.at(0, 0)[r], colour::working_encode(light), 5e-3) << p.id;
    }
  }
}

TEST_F(StreamTransformTest, CurvesThroughTheKernelAtMidGrey) {
  Image grey = blank(1, 1);
  // The channels are equal, and neutral colours stay neutral between the primaries, so the curve
  // alone sets the result. For ACEScct, light of 0.18 gives (log2(0.18) + 9.72) / 17.52 = 0.41359.
  const float v = static_cast<float>(colour::working_encode(0.18));
  grey.values = {v, v, v, 1};
  EXPECT_NEAR(run(space("aces_cct_ap1"), 0, grey).values[0], 0.4135884f, 2e-4f);
  EXPECT_NEAR(run(space("cineon_log"), 0, grey).values[1], 467.838f / 1023.0f, 2e-4f);
  Image white = blank(1, 1);
  // 685 is the Cineon code of reference white on the 10-bit scale. It decodes to a light of 1,
  // which the working encoding leaves at 1.
  const float code = 685.0f / 1023.0f;
  white.values = {code, code, code, 1};
  EXPECT_NEAR(run(space("cineon_print_log"), 1, white).values[2], 1.0f, 1e-3f);
}

TEST_F(StreamTransformTest, AppleGammaIsAPowerBothWays) {
  Image in = blank(4, 1);
  in.values = {0.0f, 0.25f, 0.5f, 1.0f, 0.75f, 1.0f, -0.5f, 0.3f, 0.1f, 0.9f, 0.2f, 0.0f, 2.0f, 0.01f, 0.6f, 1.0f};
  const Image stream = run(space("apple_gamma"), 0, in);
  for (std::size_t i = 0; i < in.values.size(); ++i) {
    const float w = in.values[i];
    // The power acts on the magnitude and the sign is put back, since a power of a negative number
    // with a fractional exponent is NaN. So 0.25 becomes about 0.2143 and -0.5 about -0.4629. Each
    // fourth value is alpha and stays as it is.
    const float expected = i % 4 == 3 ? w : std::copysign(std::pow(std::abs(w), 1.1111112f), w);
    EXPECT_NEAR(stream.values[i], expected, 1e-6f) << i;
  }
  const Image back = run(space("apple_gamma"), 1, stream);
  for (std::size_t i = 0; i < in.values.size(); ++i) EXPECT_NEAR(back.values[i], in.values[i], 2e-6f) << i;
}

TEST_F(StreamTransformTest, ImpactMixesTheConversionWithTheSource) {
  Image in = blank(2, 1);
  in.values = {0.2f, 0.4f, 0.6f, 1.0f, 0.9f, 0.1f, 0.5f, 0.25f};
  const Image full = run(space("aces_cct_ap1"), 0, in, 1.0f);
  const Image half = run(space("aces_cct_ap1"), 0, in, 0.5f);
  const Image none = run(space("aces_cct_ap1"), 0, in, 0.0f);
  // At an impact of 0 the source must come back bit for bit in value, with no trace of rounding
  // from the conversion that is mixed out.
  EXPECT_EQ(none.values, in.values);
  for (std::size_t i = 0; i < in.values.size(); ++i) {
    // The mix is made on the encoded values, not in linear light: halfway between the source and
    // the full result. Alpha takes no part.
    const float expected = i % 4 == 3 ? in.values[i] : in.values[i] + 0.5f * (full.values[i] - in.values[i]);
    EXPECT_NEAR(half.values[i], expected, 1e-6f) << i;
  }
}

TEST_F(StreamTransformTest, ASpaceWhoseTableCannotBeLoadedPassesTheSourceThrough) {
  StreamSpace broken = space("aces_cct_ap1");
  // The copy gets an id of its own, as in power_space(), so that it counts as a different space
  // from the one it was taken from.
  broken.id = "broken_table";
  // Just the forward table, which serves direction 1, is spoiled. The inverse table stays as it
  // was, and the last check uses it.
  broken.transform_lut.forward.channels = 3;  // not an RGBA table: the cache makes none
  Image in = blank(3, 3);
  for (std::size_t i = 0; i < in.values.size(); ++i) in.values[i] = 0.05f * static_cast<float>(i % 13);
  EXPECT_EQ(run(broken, 1, in).values, in.values);
  // Direction 0 still has its table.
  EXPECT_NE(run(broken, 0, in).values, in.values);
}

// Working values with negatives, zeros of both signs and values above white, varying along rows.
Image ramp(std::size_t width, std::size_t height) {
  Image image = blank(width, height);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      float* p = image.at(x, y);
      // t grows by 1 / width per pixel and by 3 / width per row, so neighbouring rows differ. The
      // red channel is negative while t is below 0.1875, and blue passes 1 once t is above about
      // 0.62.
      const float t = static_cast<float>(x + 3 * y) / static_cast<float>(width);
      p[0] = 1.6f * t - 0.3f;
      // Negative zero equals zero in a float comparison but differs in its bits, so it matters to
      // the tests that compare results with memcmp.
      p[1] = (x + y) % 7 == 0 ? -0.0f : 0.9f - 0.7f * t;
      p[2] = (x % 5 == 0) ? 0.0f : 0.05f + 2.5f * t * t;
      // Alpha repeats after 9 pixels rather than 8, so a row form that mixed up pixels of
      // different vectors would show it here.
      p[3] = 0.25f + 0.01f * static_cast<float>(x % 9);
    }
  return image;
}

// A space with a power function of offsets and scales, and matrices that mix the channels.
StreamSpace power_space(const char* base) {
  // A copy, so the base space is not touched. It keeps the base's tables, so a base with a table
  // gives a space with table, function and matrices together.
  StreamSpace s = space(base);
  s.id = std::string(base) + "_with_power";
  StreamSpace::TransformFunc& f = s.transform_func;
  f.is_identity = false;
  f.params_a.flag = 1;
  // In the order of the reference below: exponent, offset inside the power, scale inside it,
  // offset added at the end, scale of the result. The reference does not read the sixth value.
  const float values[6] = {0.45f, 0.02f, 1.25f, -0.01f, 1.1f, 0.0f};
  std::copy(std::begin(values), std::end(values), std::begin(f.params_a.values));
  // Stored by columns. The three colour rows of both matrices sum to 1, the first one here as 0.9
  // + 0.07 + 0.03, so equal channels stay equal and white stays white.
  f.matrix_a = {0.9f, 0.05f, 0.02f, 0, 0.07f, 0.85f, 0.1f, 0, 0.03f, 0.1f, 0.88f, 0, 0, 0, 0, 1};
  f.matrix_b = {1.1f, -0.04f, 0.0f, 0, -0.08f, 1.15f, -0.02f, 0, -0.02f, -0.11f, 1.02f, 0, 0, 0, 0, 1};
  return s;
}

// The function and the matrices without a table, against a CPU reference in double precision: the
// stand-in's vector pows stay within a few float ulps of the exact powers.
TEST_F(StreamTransformTest, FunctionAndMatricesFollowACpuReference) {
  const StreamSpace s = power_space("rec_709_g22");
  const StreamSpace::TransformFunc& f = s.transform_func;
  const auto* p = f.params_a.values;
  const auto spow = [](double v, double e) { return std::copysign(std::pow(std::abs(v), e), v); };
  // The matrix in linear light; column after column.
  const auto through = [&](const StreamSpace::Matrix4& m, const double (&c)[3], double (&out)[3]) {
    // Working values are decoded by the 2.2 power, mixed, and encoded again. Mixing the encoded
    // values directly would give other colours.
    const double l[3] = {spow(c[0], 2.2), spow(c[1], 2.2), spow(c[2], 2.2)};
    for (int r = 0; r < 3; ++r) out[r] = spow(m[r] * l[0] + m[4 + r] * l[1] + m[8 + r] * l[2], 1 / 2.2);
  };
  const Image in = ramp(19, 3);
  for (const int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    const Image out = run(s, direction, in);
    for (std::size_t y = 0; y < in.height; ++y)
      for (std::size_t x = 0; x < in.width; ++x) {
        const float* v = in.at(x, y);
        double c[3] = {v[0], v[1], v[2]}, expected[3];
        if (direction == 0) {
          // Towards the stream the matrix comes first and the function second. White passes
          // matrix_b as 1, and the function makes it 1.1 * 1.27^0.45 - 0.01, about 1.2149.
          through(f.matrix_b, c, expected);
          for (double& e : expected) e = p[4] * spow(p[2] * e + p[1], p[0]) + p[3];
        } else {
          // The same function undone step by step, and before the matrix this time: 1.2149 + 0.01
          // over 1.1 is 1.1136, its 1 / 0.45 power is 1.27, and (1.27 - 0.02) / 1.25 is 1 again.
          for (double& e : c) e = (spow((e - p[3]) / p[4], 1.0 / p[0]) - p[1]) / p[2];
          through(f.matrix_a, c, expected);
        }
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(out.at(x, y)[k], expected[k], 4e-6 * std::max(1.0, std::abs(expected[k]))) << x << "," << y;
        EXPECT_EQ(out.at(x, y)[3], v[3]);
      }
  }
}

// Launches from the next on run their blocks in a random order or in launch order, checking every
// texel access or not (the views typed without checks take other code).
void run_blocks(bool shuffled, bool strict) {
  // Starts from the current configuration, so settings other than these two are kept. The change
  // lasts until the next configure(), which is why callers have to undo it.
  cuda_host::Config config = cuda_host::current_config();
  config.shuffle_blocks = shuffled;
  config.strict = strict;
  cuda_host::configure(config);
}

// The launch order runs eight pixels at a time through the row form; the shuffled block order runs
// the per-pixel body, in the strict mode and without it. Widths leave every count of pixels for a
// row's last vector; a smaller source is sampled.
TEST_F(StreamTransformTest, TheRowFormGivesEveryPixelWhatTheBodyGives) {
  StreamSpace unusable = power_space("rec_709_g22");
  unusable.id = "power_without_exponent";
  // An exponent of 0 has no inverse, since direction 1 would need the power 1 / 0, so the function
  // has to be left out in both orders alike.
  unusable.transform_func.params_a.values[0] = 0.0f;  // the matrices alone
  const struct {
    const char* what;
    StreamSpace space;
  } cases[] = {
      {"gamma function", space("apple_gamma")},
      {"function of offsets and scales, matrices", power_space("rec_709_g22")},
      {"matrices without a usable function", unusable},
      {"table", space("aces_cct_ap1")},
      {"table, function and matrices", power_space("aces_cct_ap1")},
  };
  const struct {
    std::size_t width, height, source_width, source_height;
  } sizes[] = {{45, 5, 45, 5}, {64, 3, 64, 3}, {389, 2, 389, 2}, {37, 4, 20, 3}};
  // Read before the loops change it. Each round ends in launch order with this value, so the
  // following round and later tests do not inherit a mode.
  const bool strict = cuda_host::current_config().strict;
  for (const auto& c : cases)
    for (const auto& size : sizes)
      for (const int direction : {0, 1, 2})
        for (const float impact : {1.0f, 0.35f, -1.0f})
          for (const bool checked : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << ", direction " << direction << ", impact " << impact << ", "
                                            << size.width << " x " << size.height << " from " << size.source_width
                                            << (checked ? ", checked" : ", unchecked"));
            const Image in = ramp(size.source_width, size.source_height);
            std::vector<test::Pixel> pixels(in.width * in.height);
            std::memcpy(pixels.data(), in.values.data(), in.values.size() * sizeof(float));
            std::vector<test::Pixel> outs[2];
            for (const bool shuffled : {false, true}) {
              run_blocks(shuffled, checked);
              const Texture source = test::make_texture(queue, in.width, in.height, pixels);
              const Texture destination = test::make_texture(queue, size.width, size.height);
              StreamTransform(queue, nullptr, nullptr, c.space, direction, impact).process(source, destination);
              // The bool serves as index: 0 holds the launch order and 1 the shuffled one.
              outs[shuffled] = test::read(destination);
            }
            run_blocks(false, strict);
            ASSERT_EQ(outs[0].size(), outs[1].size());
            // Compares bits, so a zero of the other sign or a NaN with another payload counts as a
            // difference. The size check before it keeps memcmp inside both vectors.
            EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), outs[0].size() * sizeof(test::Pixel)), 0);
          }
}

// Into the working space a table's linear light is encoded by the 1/2.2 power. Pixels at the
// table's points take the points' values exactly; those sweep the floats from the smallest
// subnormal to 1e38, both signs, and zero. The body (checked) and the row form (unchecked) both
// follow a double-precision reference, well within half precision.
TEST_F(StreamTransformTest, TheTableIntoTheWorkingSpaceIsEncodedByAPowerAcrossTheFloats) {
  constexpr std::size_t n = 17, used = n - 1;  // the last point of each axis is reached by a fraction of 1
  // Static, so that the pointer placed in the CompiledLut below stays valid after the test has
  // returned.
  static const std::vector<float> points = [] {
    std::vector<float> p(n * n * n * 4, 0.0f);
    for (std::size_t k = 0; k < used; ++k)
      for (std::size_t j = 0; j < used; ++j)
        for (std::size_t i = 0; i < used; ++i) {
          const std::size_t index = (k * used + j) * used + i;
          // The first coordinate runs fastest, then the second, then the third, with four floats
          // per point. The stride is n, not used, because the table has 17 points per axis
          // although 16 are filled.
          float* point = &p[4 * ((k * n + j) * n + i)];
          const float magnitude = index % 97 == 0 ? 0.0f
                                  : index % 89 == 0 ? std::numeric_limits<float>::denorm_min()
                                                    : std::pow(10.0f, -45.0f + 83.0f * static_cast<float>(index) / 4095.0f);
          // Of the three consecutive numbers exactly one is divisible by 3, so each point has one
          // negative channel, and over the points each channel takes its turn.
          for (int c = 0; c < 3; ++c) point[c] = (index + c) % 3 == 0 ? -magnitude : magnitude;
          point[3] = 1.0f;
        }
    return p;
  }();
  StreamSpace sweep;
  sweep.id = "encode_sweep";
  sweep.transform_lut.is_identity = false;
  sweep.transform_lut.forward = CompiledLut{true, static_cast<std::int32_t>(n), 4, points.data()};
  // 64 * 64 pixels are exactly the 16 * 16 * 16 filled points, one pixel for each.
  Image in = blank(64, 64);
  for (std::size_t index = 0; index < used * used * used; ++index) {
    float* c = in.at(index % 64, index / 64);
    // i / 16 is exact in a float, and times the 16 intervals of the axis it gives i again, so the
    // sample falls on the point with no share of its neighbours. Index 4095 has the coordinates
    // 15/16 on the three axes.
    c[0] = static_cast<float>(index % used) / static_cast<float>(used);
    c[1] = static_cast<float>(index / used % used) / static_cast<float>(used);
    c[2] = static_cast<float>(index / used / used) / static_cast<float>(used);
    c[3] = 0.5f;
  }
  const bool strict = cuda_host::current_config().strict;
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "checked" : "unchecked");
    cuda_host::Config config = cuda_host::current_config();
    config.strict = checked;
    cuda_host::configure(config);
    const Image out = run(sweep, 1, in);
    // Put back before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise leave the mode changed.
    config.strict = strict;
    cuda_host::configure(config);
    for (std::size_t index = 0; index < used * used * used; ++index) {
      const std::size_t i = index % used, j = index / used % used, k = index / used / used;
      const float* point = &points[4 * ((k * n + j) * n + i)];
      const float* got = out.at(index % 64, index / 64);
      for (int c = 0; c < 3; ++c) {
        const double expected = std::copysign(std::pow(std::abs(static_cast<double>(point[c])), 1.0 / 2.2), point[c]);
        // The tolerance is relative, so a zero must come out as zero. The extremes are ordinary
        // floats once encoded: the smallest subnormal gives about 4e-21 and 1e38 about 1.9e17.
        ASSERT_NEAR(got[c], expected, 1e-6 * std::abs(expected)) << "point " << index << " channel " << c << " of " << point[c];
      }
      // The table's points have an alpha of 1, so 0.5 shows that alpha is taken from the source
      // and not from the table.
      ASSERT_EQ(got[3], 0.5f);
    }
  }
}

}  // namespace
}  // namespace korvanta
