// The film and print kernels: their arguments from the state, their identities, and what their
// looks must do, on frames of a few pixels.

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <korvanta/common/globals.h>
#include <korvanta/kernels/film_color_kernels.h>
#include <korvanta/kernels/film_print_kernel.h>
#include <korvanta/kernels/film_profile_kernel.h>
#include <korvanta/module/args/film.h>
#include <korvanta/module/args/print.h>
#include <korvanta/states/state.h>

#include "common/temp_folder.h"
#include "fixture.h"
#include "profile_key.h"
#include "user/lut_fixture.h"

namespace korvanta::test {
namespace {

float decode(float v) { return v < 0 ? -std::pow(-v, 2.2f) : std::pow(v, 2.2f); }
float encode(float l) { return l < 0 ? -std::pow(-l, 1 / 2.2f) : std::pow(l, 1 / 2.2f); }
// The weights add up to 1, so a grey pixel keeps its value. Here they are applied to encoded
// values; tests about luminance decode the channels first.
float luma(const Pixel& p) { return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b; }

/// A row of colours across the working range, with highlights above 1 and a negative channel.
std::vector<Pixel> test_row() {
  return {{0.0f, 0.0f, 0.0f, 1.0f},  {0.1f, 0.2f, 0.3f, 0.5f}, {0.5f, 0.5f, 0.5f, 1.0f},  {0.8f, 0.3f, 0.1f, 1.0f},
          {0.25f, 0.9f, 0.6f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.6f, 1.2f, 0.9f, 1.0f},  {-0.05f, 0.4f, 0.7f, 1.0f}};
}

// Compares without tolerance, for settings that must leave the frame untouched. The size check
// comes first because the loop indexes both rows by the length of one.
void expect_same(const std::vector<Pixel>& out, const std::vector<Pixel>& in) {
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].r, in[i].r) << i;
    EXPECT_EQ(out[i].g, in[i].g) << i;
    EXPECT_EQ(out[i].b, in[i].b) << i;
    EXPECT_EQ(out[i].a, in[i].a) << i;
  }
}

// Takes the kernel by reference, so tables it has already loaded or rendered carry over from one
// call to the next. The textures are new for each call, with a destination separate from the
// source.
template <class K>
std::vector<Pixel> run(K& kernel, const void* queue, const std::vector<Pixel>& pixels) {
  const auto source = make_texture(queue, pixels.size(), 1, pixels);
  const auto destination = make_texture(queue, pixels.size(), 1);
  kernel.process(source, destination);
  return read(destination);
}

using Colour = std::array<float, 3>;
// Each function is a straight line per channel, which linear interpolation between table points
// reproduces, so tests can expect the plain formula. They differ enough for the result to tell
// which table was used.
Colour identity(float r, float g, float b) { return {r, g, b}; }
Colour inverse(float r, float g, float b) { return {1 - r, 1 - g, 1 - b}; }
Colour halved(float r, float g, float b) { return {r / 2, g / 2, b / 2}; }
Colour lifted(float r, float g, float b) { return {0.2f + 0.8f * r, 0.2f + 0.8f * g, 0.2f + 0.8f * b}; }

/// A film profile file in a folder of its own, its tables made from the colour functions.
class FilmProfileFixture : public ::testing::Test {
 protected:
  // The key is installed and checked before a test writes or loads a profile. If it is missing,
  // the fatal assertion ends the setup and the test body does not run, instead of failing later on
  // tables that did not load.
  void SetUp() override {
    install_test_key();
    ASSERT_TRUE(profile_cipher_key_copy().has_value());
    queue = make_queue();
  }

  /// The film reference of a profile file holding one table per function.
  states::FilmProfile profile(const std::string& name, const std::vector<Colour (*)(float, float, float)>& tables) {
    // The order of the functions is the order of the tables in the file, and it carries meaning:
    // the first serves box speed, the second push and the third pull. The test of the stock's
    // tables relies on this with identity, inverse and halved.
    std::vector<std::vector<std::uint8_t>> payloads;
    for (auto* table : tables) payloads.push_back(testing::make_square_lut_png(4, table));
    testing::write_lut_file(folder.path(name), false, {{"nsid", name}}, payloads);
    states::FilmProfile film;
    film.profile.storage_dir_path = folder.path();
    film.profile.local_path = "/" + name;
    film.profile.id = name;
    // Compression is on in a default profile. Switched off here, it leaves the tables alone to
    // shape the result; tests about compression turn it back on.
    film.compression_enabled = false;
    return film;
  }

  // Builds a new kernel on each call, so a change made to the film between two calls takes effect
  // without set_state.
  std::vector<Pixel> render(const states::FilmProfile& film, const std::vector<Pixel>& pixels) {
    FilmBaseProfileKernel kernel(queue, film, StreamSpace(), 2, nullptr, nullptr);
    return run(kernel, queue, pixels);
  }

  testing::TempFolder folder;
  const void* queue = nullptr;
};

TEST_F(FilmProfileFixture, ArgumentsFollowTheSelection) {
  namespace arg = module::korvanta_film_profile;
  struct Row {
    float push_pull;
    float weight;
  };
  // The expected weights follow exp(-2 * p * p) for a push or pull of p: one stop gives exp(-2) =
  // 0.135335 and two stops give exp(-8) = 0.000335463. The sign does not matter, since push and
  // pull move away from box speed alike.
  for (const Row row : {Row{0, 1.0f}, Row{1, 0.135335f}, Row{-1, 0.135335f}, Row{2, 0.000335463f}}) {
    SCOPED_TRACE(row.push_pull);
    states::FilmProfile film;
    film.iso_index = row.push_pull;
    FilmBaseProfileKernel kernel(queue, film, StreamSpace(), 2, nullptr, nullptr);
    RecordingEncoder e;
    kernel.setup(e);
    EXPECT_FLOAT_EQ(e.get<float>(arg::amount), 1.0f);
    EXPECT_FLOAT_EQ(e.get<float>(arg::push_pull), row.push_pull);
    EXPECT_NEAR(e.get<float>(arg::normal_weight), row.weight, 1e-6f);
    EXPECT_TRUE(e.get<bool>(arg::compression));
    EXPECT_FLOAT_EQ(e.get<float>(arg::compression_impact), 1.0f);
    EXPECT_FALSE(e.get<bool>(arg::compensate_paper));
    EXPECT_TRUE(e.textures.empty()) << "no profile, no tables";
  }
}

TEST_F(FilmProfileFixture, WithoutAllThreeTablesTheFrameIsCopied) {
  const std::vector<Pixel> pixels = test_row();
  SCOPED_TRACE("no profile selected");
  expect_same(render(states::FilmProfile(), pixels), pixels);
  SCOPED_TRACE("two tables only");
  // Both tables invert, so applying even one of them would change the frame visibly. An exact copy
  // shows that an incomplete set is not used in part.
  const states::FilmProfile two = profile("two.mlut", {inverse, inverse});
  FilmBaseProfileKernel kernel(queue, two, StreamSpace(), 2, nullptr, nullptr);
  EXPECT_FALSE(kernel.has_tables());
  expect_same(run(kernel, queue, pixels), pixels);
}

TEST_F(FilmProfileFixture, TheStocksTablesAreAppliedAndHighlightsKept) {
  const std::vector<Pixel> pixels = test_row();
  states::FilmProfile film = profile("stock.mlut", {identity, inverse, halved});
  FilmBaseProfileKernel kernel(queue, film, StreamSpace(), 2, nullptr, nullptr);
  ASSERT_TRUE(kernel.has_tables());
  SCOPED_TRACE("box speed, identity table");
  const auto out = run(kernel, queue, pixels);
  // The row holds 1.6 and -0.05, which lie outside a table's 0 to 1. They must come back as well,
  // so the kernel has to carry the part beyond the table's edge past the lookup. The small
  // tolerance allows for the table's precision; alpha takes no part and stays exact.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_NEAR(out[i].r, pixels[i].r, 1e-4f) << i;
    EXPECT_NEAR(out[i].g, pixels[i].g, 1e-4f) << i;
    EXPECT_NEAR(out[i].b, pixels[i].b, 1e-4f) << i;
    EXPECT_EQ(out[i].a, pixels[i].a) << i;
  }

  // Two stops of push take the pushed stock (the inverse) almost alone, on the brightened light.
  film.iso_index = 2;
  const Pixel grey{0.3f, 0.3f, 0.3f, 1.0f};
  // Two stops are four times the light, and on encoded values that is a factor of 2^(2 / 2.2),
  // about 1.878. Grey 0.3 becomes 0.563, and its inverse is 0.437. The box speed table still has a
  // weight of 0.0003, which stays well inside the tolerance.
  const float pushed = 0.3f * std::exp2(2 / 2.2f);
  EXPECT_NEAR(render(film, {grey})[0].g, 1 - pushed, 1e-3f);
  film.iso_index = -2;
  // Pulling divides by the same 1.878: 0.3 becomes about 0.160, and the halved table makes it
  // 0.080.
  const float pulled = 0.3f * std::exp2(-2 / 2.2f);
  EXPECT_NEAR(render(film, {grey})[0].g, pulled / 2, 1e-3f);
}

// Float tables are read without per-texel checks in a normal launch (tests run in the strict
// mode, which checks every texel). Both give the same bits, inside the table and at its edges.
TEST_F(FilmProfileFixture, TheTablesGiveTheSameBitsWithAndWithoutAccessChecks) {
  // Curved, and different in each channel, so the interpolated values depend on the neighbouring
  // texels and on their weights. A wrong texel or a changed rounding would then show in the
  // comparison.
  const auto curve = [](float r, float g, float b) { return Colour{r * r, std::sqrt(g), 1 - b * g}; };
  states::FilmProfile film = profile("curved.mlut", {curve, inverse, halved});
  // At 0.4 the box speed weight is exp(-0.32), about 0.73, so the pushed table contributes visibly
  // too.
  film.iso_index = 0.4f;
  std::vector<Pixel> pixels = test_row();
  // Green runs from 1 down to -0.26 and blue reaches 1.05, so lookups also fall past both ends of
  // the table. Stepping blue by 7 modulo 64 scatters it against the other two channels.
  for (int i = 0; i < 64; ++i) pixels.push_back({i / 63.0f, 1 - i / 50.0f, (i * 7 % 64) / 60.0f, 1.0f});
  // The host configuration is shared beyond this test. It is saved here and put back before the
  // comparison, and each pass starts from this copy so that only strict differs.
  const cuda_host::Config before = cuda_host::current_config();
  std::vector<Pixel> out[2];
  for (const bool strict : {false, true}) {
    cuda_host::Config config = before;
    config.strict = strict;
    cuda_host::configure(config);
    out[strict] = render(film, pixels);
  }
  cuda_host::configure(before);
  expect_same(out[false], out[true]);
}

TEST_F(FilmProfileFixture, CompressionRollsOffHighlightsWithoutClipping) {
  states::FilmProfile film = profile("identity.mlut", {identity, identity, identity});
  const std::vector<Pixel> highlights = {{1.5f, 2.0f, 4.0f, 1.0f}};
  // With compression off the identity tables return even 4.0 unchanged, so the difference in the
  // second render comes from compression alone.
  const Pixel kept = render(film, highlights)[0];
  EXPECT_NEAR(kept.r, 1.5f, 1e-4f);
  EXPECT_NEAR(kept.b, 4.0f, 1e-4f);
  film.compression_enabled = true;
  const Pixel rolled = render(film, highlights)[0];
  EXPECT_GT(rolled.r, 1.0f);
  EXPECT_LT(rolled.r, 1.5f);
  // The input rises from red to blue. Keeping that order strictly, even above 1, tells a roll-off
  // from a clip, which would make the channels equal.
  EXPECT_LT(rolled.r, rolled.g);
  EXPECT_LT(rolled.g, rolled.b);
  EXPECT_LT(rolled.b, 2.0f);
}

TEST_F(FilmProfileFixture, PaperCompensationTakesTheTablesBlackAsTheBase) {
  states::FilmProfile film = profile("lifted.mlut", {lifted, lifted, lifted});
  const std::vector<Pixel> pixels = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}};
  const auto plain = render(film, pixels);
  EXPECT_NEAR(plain[0].r, 0.2f, 1e-3f);
  film.compensate_paper = true;
  const auto compensated = render(film, pixels);
  // The results fit (v - 0.2) / 0.8, with 0.2 being what the table makes of black. Mid grey leaves
  // the table at 0.2 + 0.8 * 0.5 = 0.6 and returns to 0.5, while white stays at 1.
  EXPECT_NEAR(compensated[0].r, 0.0f, 1e-3f);
  EXPECT_NEAR(compensated[1].r, 1.0f, 1e-3f);
  EXPECT_NEAR(compensated[2].r, 0.5f, 1e-3f);
}

TEST_F(FilmProfileFixture, TheNegativeAndThePrintMediaTakeTheirOwnSelections) {
  namespace arg = module::korvanta_film_profile;
  State state;
  state.film = profile("film.mlut", {identity, identity, identity});
  state.film.compression_enabled = true;
  state.print_options.print_media = profile("print.mlut", {inverse, inverse, inverse});
  state.print_options.print_media.compression_enabled = true;  // as a loaded preset may hold it
  state.print_options.print_media.iso_index = 0.5f;

  FilmProfileKernel film(queue, state, nullptr, nullptr);
  // The print kernel reads the same state but takes print_media instead of film. It has to drop
  // the compression flag in its own copy, because the state is shared with the other kernels and
  // must keep the user's setting.
  FilmPrintProfileKernel print(queue, state, nullptr, nullptr);
  RecordingEncoder f, p;
  film.setup(f);
  print.setup(p);
  EXPECT_TRUE(f.get<bool>(arg::compression));
  EXPECT_FALSE(p.get<bool>(arg::compression));
  EXPECT_FLOAT_EQ(p.get<float>(arg::push_pull), 0.5f);
  EXPECT_TRUE(state.print_options.print_media.compression_enabled) << "the state is not changed";
  EXPECT_NE(film.get_profile(), print.get_profile());

  // A new push/pull of the media is a new argument, not a new load.
  const auto loaded = print.get_profile();
  // Only the push or pull changes while the file stays the same, so the profile pointer must be
  // the very one held before set_state.
  state.print_options.print_media.iso_index = -1;
  print.set_state(state);
  EXPECT_EQ(print.get_profile(), loaded);
  RecordingEncoder again;
  print.setup(again);
  EXPECT_FLOAT_EQ(again.get<float>(arg::push_pull), -1.0f);

  FilmProfileKernel twin(queue, state, nullptr, nullptr);
  EXPECT_EQ(twin.get_profile(), film.get_profile()) << "one cached profile per file, space and queue";
}

TEST(FilmPrintKernel, StrengthFollowsTheCorrections) {
  // Slider values: a tenth on the tonal contrast's -50..50 or the colour density's -100..100
  // scale, or an exposure of 0.003, alone gives s = 0.001.
  struct Row {
    const char* what;
    float exposure, tonal, density;
    bool emulation;
    float strength;
  };
  // Each row moves one setting away from its default, so a wrong scale shows up under its own
  // name. log(1.5) is about 0.405: a correction of a thousandth already brings in a good part of
  // the table. The sign is ignored, and the result stops at 1.
  const Row rows[] = {
      {"defaults", 0, 0, 0, false, 0.0f},
      {"emulation alone", 0, 0, 0, true, 1.0f},
      {"exposure 3: capped", 3, 0, 0, false, 1.0f},
      {"a tenth of tonal contrast", 0, 0.1f, 0, false, std::log(1.5f)},
      {"the same below zero", 0, -0.1f, 0, false, std::log(1.5f)},
      {"colour density", 0, 0, 0.1f, false, std::log(1.5f)},
      {"small exposure", 0.003f, 0, 0, false, std::log(1.5f)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    states::Print print;
    print.exposure = row.exposure;
    print.tonal_contrast.value = row.tonal;
    print.color_density.value = row.density;
    print.print_film_emulation = row.emulation;
    EXPECT_NEAR(FilmPrintKernel::strength(print), row.strength, 1e-4f);
  }
}

TEST(FilmPrintKernel, ThePrintTableIsRenderedOncePerSetting) {
  const void* queue = make_queue();
  State state;
  FilmPrintKernel kernel(queue, state, nullptr, nullptr);
  const auto& table = kernel.get_print_lut_kernel();
  const std::vector<Pixel> pixels = test_row();
  // Construction renders nothing; the first process call does. That holds at strength 0 too, where
  // the table is made although the frame passes unchanged. A later set_state leads to a new render
  // if the print settings differ from those last used.
  EXPECT_EQ(table->renders(), 0);
  expect_same(run(kernel, queue, pixels), pixels);  // strength 0: the frame passes exactly
  run(kernel, queue, pixels);
  EXPECT_EQ(table->renders(), 1);
  kernel.set_state(state);
  run(kernel, queue, pixels);
  EXPECT_EQ(table->renders(), 1) << "the same settings, the same table";
  state.print_options.exposure = 1;
  kernel.set_state(state);
  run(kernel, queue, pixels);
  EXPECT_EQ(table->renders(), 2);

  RecordingEncoder e;
  kernel.setup(e);
  namespace arg = module::film_print;
  // The print kernel must bind the very texture its table kernel rendered, not a copy that could
  // fall behind after a change of settings.
  EXPECT_EQ(e.textures.at(arg::lut), table->get_print_lut()->get_texture());
  EXPECT_FLOAT_EQ(e.get<float>(arg::strength), 1.0f);
  // The table is rendered by a kernel of its own with its own argument positions, hence a second
  // recorder and a second set of names.
  RecordingEncoder lut;
  table->setup(lut);
  namespace targ = module::film_print_lut;
  EXPECT_FLOAT_EQ(lut.get<float>(targ::exposure), 1.0f);
  EXPECT_FALSE(lut.get<bool>(targ::emulation));
  EXPECT_FLOAT_EQ(lut.get<float>(targ::print_density), 4.0f);
  EXPECT_EQ(lut.get<std::int32_t>(targ::print_model), 200);
}

TEST(FilmPrintKernel, NeutralTableIsTheIdentityAndExposureCountsStops) {
  const void* queue = make_queue();
  State state;
  impl::FilmPrintKernelProfile table(queue, state);
  table.process();
  std::vector<float> texels;
  ASSERT_EQ(table.get_print_lut()->get_texture()->get_bytes(texels).code.value(), 0);
  const std::size_t n = impl::FilmPrintKernelProfile::lut_size;
  // One RGBA texel of four floats for each point of the cube.
  ASSERT_EQ(texels.size(), n * n * n * 4);
  // The table spans encoded values 0 to 2.
  for (const std::size_t i : {std::size_t{0}, std::size_t{17}, n / 2, n - 1}) {
    // Red runs fastest, then green, then blue, with four floats per point. Green counts down while
    // red counts up, so mixing up those two axes fails: at i = 0 red must be 0 and green 2.
    const std::size_t at = ((i * n + (n - 1 - i)) * n + i) * 4;  // point (i, n - 1 - i, i)
    EXPECT_NEAR(texels[at], 2.0f * i / (n - 1), 1e-5f) << i;
    EXPECT_NEAR(texels[at + 1], 2.0f * (n - 1 - i) / (n - 1), 1e-5f) << i;
  }

  // One stop up, at full strength: mid grey doubles its light.
  state.print_options.exposure = 1;
  FilmPrintKernel kernel(queue, state, nullptr, nullptr);
  const Pixel out = run(kernel, queue, {{0.4f, 0.4f, 0.4f, 1.0f}})[0];
  // Encoded 0.4 is about 0.133 in light. One stop doubles that to 0.266, which encodes to about
  // 0.548. The tolerance is wider than elsewhere because the value is interpolated between table
  // points.
  EXPECT_NEAR(decode(out.g), 2 * decode(0.4f), 2e-3f);
}

TEST(FilmPrintKernel, TheRangeLimiterKeepsHighlightsBelowPaperWhite) {
  const void* queue = make_queue();
  State state;
  state.print_options.print_film_emulation = true;
  FilmPrintKernel kernel(queue, state, nullptr, nullptr);
  // Emulation alone sets the strength to 1, so the greys come fully from the table. The brightest,
  // 1.9, still lies within the table's range of 0 to 2; it must land below 1 and yet above its
  // darker neighbours, which a plain clip would not achieve.
  const auto out = run(kernel, queue, {{0.2f, 0.2f, 0.2f, 1}, {0.6f, 0.6f, 0.6f, 1}, {1.0f, 1.0f, 1.0f, 1},
                                       {1.9f, 1.9f, 1.9f, 1}});
  for (std::size_t i = 1; i < out.size(); ++i) EXPECT_GT(out[i].g, out[i - 1].g) << i;
  EXPECT_LT(out.back().g, 1.0f);
  EXPECT_GT(out.front().g, 0.0f);
}

TEST(FilmSaturationKernel, OneKeepsThePixelZeroGivesGrey) {
  const void* queue = make_queue();
  State state;
  FilmSaturationKernel kernel(queue, state, nullptr, nullptr);
  RecordingEncoder e;
  kernel.setup(e);
  EXPECT_EQ(e.get<float>(module::film_saturation::reserved), 0.0f);
  EXPECT_FLOAT_EQ(e.get<float>(module::film_saturation::saturation), 1.0f);
  const std::vector<Pixel> pixels = test_row();
  expect_same(run(kernel, queue, pixels), pixels);

  state.print_options.saturation.value = 0;
  kernel.set_state(state);
  // The grey is the weighted sum of the encoded channels, with no decoding: 0.8, 0.3, 0.1 gives
  // 0.170 + 0.215 + 0.007 = 0.392.
  const auto grey = run(kernel, queue, pixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_NEAR(grey[i].r, luma(pixels[i]), 1e-6f) << i;
    EXPECT_NEAR(grey[i].b, grey[i].g, 1e-6f) << i;
  }
}

TEST(ColorHeadKernel, ArgumentsOfFiltersAndToning) {
  namespace arg = module::color_head;
  const void* queue = make_queue();
  // A source of 3 x 2 makes sure that the 1 x 1 mask found further down is not simply one of the
  // frame's size.
  const auto source = make_texture(queue, 3, 2);
  struct Row {
    const char* what;
    bool toning;
    float slider;
    Colour tones;
  };
  // The sliders are divided by 100 and scaled by 0.8, 0.65 and 0.8, so -50 gives -0.4, -0.325 and
  // -0.4. The first row leaves the sliders at 100 with toning off, to show that the switch wins
  // over them.
  for (const Row& row : {Row{"toning off", false, 100, {0, 0, 0}}, Row{"toning at 100", true, 100, {0.8f, 0.65f, 0.8f}},
                         Row{"toning at -50", true, -50, {-0.4f, -0.325f, -0.4f}}}) {
    SCOPED_TRACE(row.what);
    State state;
    state.print_options.toning.enabled = row.toning;
    state.print_options.toning.shadows.value = state.print_options.toning.midtones.value =
        state.print_options.toning.highlights.value = row.slider;
    ColorHeadKernel kernel(queue, state, source, nullptr);
    RecordingEncoder e;
    kernel.setup(e);
    EXPECT_FLOAT_EQ(e.get<float>(arg::shadows), row.tones[0]);
    EXPECT_FLOAT_EQ(e.get<float>(arg::midtones), row.tones[1]);
    EXPECT_FLOAT_EQ(e.get<float>(arg::highlights), row.tones[2]);
  }

  State state;
  ColorHeadKernel kernel(queue, state, source, nullptr);
  RecordingEncoder e;
  kernel.setup(e);
  for (const auto a : {arg::yellow, arg::magenta, arg::cyan}) EXPECT_EQ(e.get<float>(a), 0.0f);
  EXPECT_EQ(e.get<float>(arg::unit), 1.0f);
  EXPECT_EQ(e.get<float>(arg::preserve_exposure), 1.0f);
  EXPECT_EQ(e.get<float>(arg::opacity), 1.0f);
  EXPECT_EQ(e.get<std::int32_t>(arg::density_mode), 0);
  for (const auto a : {arg::red_gain, arg::green_gain, arg::blue_gain}) EXPECT_EQ(e.get<float>(a), 1.0f);
  // Without the overscan tool a 1 x 1 mask stands in, made once.
  const auto mask = e.textures.at(arg::mask);
  EXPECT_EQ(mask->get_width(), 1u);
  EXPECT_EQ(mask->get_height(), 1u);
  RecordingEncoder again;
  kernel.setup(again);
  EXPECT_EQ(again.textures.at(arg::mask), mask);

  state.print_options.color_head.yellow.value = 25;
  state.print_options.color_head.preserve_density = true;
  kernel.set_state(state);
  RecordingEncoder changed;
  kernel.setup(changed);
  // The slider's 25 arrives as 0.5, which the last check of this test reads as half a stop of blue
  // light.
  EXPECT_FLOAT_EQ(changed.get<float>(arg::yellow), 0.5f);
  EXPECT_EQ(changed.get<std::int32_t>(arg::density_mode), 2);
  // Yellow takes blue light away; with the exposure kept, red and green make up for it, so the
  // gains of linear light (the encoded gains to the 2.2) keep the luminance.
  const float r = changed.get<float>(arg::red_gain), g = changed.get<float>(arg::green_gain),
              b = changed.get<float>(arg::blue_gain);
  EXPECT_LT(b, 1.0f);
  EXPECT_GT(r, 1.0f);
  EXPECT_EQ(r, g);
  EXPECT_NEAR(0.2126f * decode(r) + 0.7152f * decode(g) + 0.0722f * decode(b), 1.0f, 1e-5f);
  // Without keeping it, only blue changes: half a stop of its light.
  state.print_options.color_head.preserve_exposure.value = 0;
  kernel.set_state(state);
  RecordingEncoder free;
  kernel.setup(free);
  EXPECT_EQ(free.get<float>(arg::red_gain), 1.0f);
  // Half a stop less is a factor of 2^-0.5, about 0.707 in light. The kernel receives the encoded
  // gain, about 0.854, so it is decoded before the comparison.
  EXPECT_NEAR(decode(free.get<float>(arg::blue_gain)), std::exp2(-0.5f), 1e-6f);
}

TEST(ColorHeadKernel, FiltersAndTonesMoveTheColourNeutralSettingsKeepIt) {
  const void* queue = make_queue();
  const std::vector<Pixel> pixels = test_row();
  State state;
  ColorHeadKernel neutral(queue, state, nullptr, nullptr);
  expect_same(run(neutral, queue, pixels), pixels);

  const Pixel grey{0.5f, 0.5f, 0.5f, 1.0f};
  struct Row {
    const char* what;
    // The lambdas capture nothing and so convert to plain function pointers. One edits a default
    // state, the other judges the pixel made from mid grey. Most rows test the order of the
    // channels and not exact values, so the curves can be tuned without breaking them.
    void (*change)(states::Print&);
    bool (*holds)(const Pixel&);
  };
  const Row rows[] = {
      {"yellow takes blue", [](states::Print& p) { p.color_head.yellow.value = 50; },
       [](const Pixel& c) { return c.b < c.g && c.b < c.r; }},
      {"magenta takes green", [](states::Print& p) { p.color_head.magenta.value = 50; },
       [](const Pixel& c) { return c.g < c.r && c.g < c.b; }},
      {"cyan takes red", [](states::Print& p) { p.color_head.cyan.value = 50; },
       [](const Pixel& c) { return c.r < c.g && c.r < c.b; }},
      {"blue below zero", [](states::Print& p) { p.color_head.yellow.value = -50; },
       [](const Pixel& c) { return c.b > c.g; }},
      {"warm midtones", [](states::Print& p) {
         p.toning.enabled = true;
         p.toning.midtones.value = 100;
       },
       [](const Pixel& c) { return c.r > c.g && c.g > c.b; }},
      {"cool shadows leave white alone", [](states::Print& p) {
         p.toning.enabled = true;
         p.toning.shadows.value = -100;
       },
       [](const Pixel& c) { return c.b > c.r; }},
      {"no impact", [](states::Print& p) {
         p.color_head.yellow.value = 50;
         p.color_head.blending.opacity.value = 0;
       },
       [](const Pixel& c) { return c.r == 0.5f && c.b == 0.5f; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    State s;
    row.change(s.print_options);
    ColorHeadKernel kernel(queue, s, nullptr, nullptr);
    const Pixel out = run(kernel, queue, {grey})[0];
    EXPECT_TRUE(row.holds(out)) << out.r << " " << out.g << " " << out.b;
    EXPECT_EQ(out.a, 1.0f);
  }

  // Kept exposure: the filtration moves the colour, not the luminance.
  State s;
  s.print_options.color_head.yellow.value = 50;
  ColorHeadKernel kept(queue, s, nullptr, nullptr);
  const Pixel out = run(kept, queue, {grey})[0];
  // Luminance is summed in linear light, since equal weighted sums of encoded values would not
  // mean equal light. Mid grey 0.5 stands for about 0.218.
  const float light = 0.2126f * decode(out.r) + 0.7152f * decode(out.g) + 0.0722f * decode(out.b);
  EXPECT_NEAR(light, decode(0.5f), 1e-4f);
}

TEST(ColorHeadKernel, OutsideTheGateThePictureStaysAndInPlaceMatches) {
  const void* queue = make_queue(8, true);
  State state;
  state.print_options.color_head.cyan.value = 40;
  std::vector<Pixel> pixels;
  for (int i = 0; i < 32 * 8; ++i) pixels.push_back({0.1f + i % 32 * 0.02f, 0.4f, 0.3f, 1.0f});
  // A gate open on the left half.
  std::vector<Pixel> gate;
  for (int i = 0; i < 32 * 8; ++i) gate.push_back(i % 32 < 16 ? Pixel{1, 1, 1, 1} : Pixel{0, 0, 0, 1});
  ColorHeadKernel kernel(queue, state, nullptr, nullptr);
  // The mask has the frame's size, white where the filters act and black where the picture must
  // stay. Pixel 3 of the first row lies in the open half and pixel 30 in the closed one.
  kernel.set_gate_mask(make_texture(queue, 32, 8, gate));
  const auto source = make_texture(queue, 32, 8, pixels);
  const auto destination = make_texture(queue, 32, 8);
  kernel.process(source, destination);
  const auto out = read(destination);
  EXPECT_LT(out[3].r, pixels[3].r);
  EXPECT_EQ(out[30].r, pixels[30].r);

  // This overwrites the source, so it has to come after the run into a separate texture that
  // supplies the expected values.
  kernel.process(source, source);
  const auto in_place = read(source);
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(in_place[i].r, out[i].r) << i;
}

TEST(FilmExpandKernel, PointsAreStretchedToBlackAndWhite) {
  namespace arg = module::film_expand;
  const void* queue = make_queue();
  State state;
  FilmExpandKernel kernel(queue, state, nullptr, nullptr);
  RecordingEncoder e;
  kernel.setup(e);
  EXPECT_EQ(e.get<float>(arg::blacks), 0.0f);
  EXPECT_EQ(e.get<float>(arg::whites), 1.0f);
  EXPECT_EQ(e.get<float>(arg::impact), 1.0f);
  EXPECT_EQ(e.get<std::int32_t>(arg::mode), 0);
  const std::vector<Pixel> pixels = test_row();
  expect_same(run(kernel, queue, pixels), pixels);

  state.expand.blacks.value = -20;
  state.expand.whites.value = 120;
  kernel.set_state(state);
  RecordingEncoder limits;
  kernel.setup(limits);
  // Points outside 0 to 1 are passed on as they are, not clamped to the range.
  EXPECT_FLOAT_EQ(limits.get<float>(arg::blacks), -0.2f);
  EXPECT_FLOAT_EQ(limits.get<float>(arg::whites), 1.2f);

  state.expand.blacks.value = 10;
  state.expand.whites.value = 90;
  kernel.set_state(state);
  const auto stretched = run(kernel, queue, {{0.1f, 0.5f, 0.9f, 1}});
  // With points at 0.1 and 0.9 a channel becomes (v - 0.1) / 0.8, so the ends reach 0 and 1 while
  // 0.5 stays in the middle.
  EXPECT_NEAR(stretched[0].r, 0.0f, 1e-6f);
  EXPECT_NEAR(stretched[0].g, 0.5f, 1e-6f);
  EXPECT_NEAR(stretched[0].b, 1.0f, 1e-6f);
  state.expand.value.mode = 1;
  kernel.set_state(state);
  const Pixel luma_only = run(kernel, queue, {{0.3f, 0.5f, 0.7f, 1}})[0];
  // Stretching each channel would widen the difference from 0.4 to 0.4 / 0.8 = 0.5. Mode 1 moves
  // the channels by a common amount instead.
  EXPECT_NEAR(luma_only.b - luma_only.r, 0.4f, 1e-6f) << "colour differences kept";
  state.expand.value.impact = 0;
  kernel.set_state(state);
  // The points and the mode are still set, so the exact copy is due to the impact of 0 alone.
  expect_same(run(kernel, queue, pixels), pixels);
}

TEST(FilmNormalizeKernel, NegativesGoToZeroTheRestStays) {
  const void* queue = make_queue();
  FilmNormalizeKernel kernel(queue, nullptr, nullptr, false);
  RecordingEncoder e;
  kernel.setup(e);
  EXPECT_FALSE(e.get<bool>(module::korvanta_clut_normalize::full_range));
  const std::vector<Pixel> pixels = test_row();
  const auto out = run(kernel, queue, pixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Red is the one channel with a negative value in the row, so the floor is expected there. Red
    // 1.6 must also survive, because this kernel was made without the full range limit.
    EXPECT_EQ(out[i].r, std::max(pixels[i].r, 0.0f)) << i;
    EXPECT_EQ(out[i].g, pixels[i].g) << i;
    EXPECT_EQ(out[i].a, pixels[i].a) << i;
  }
  FilmNormalizeKernel full(queue, nullptr, nullptr, true);
  // With the last argument true, values above 1 are cut as well.
  EXPECT_EQ(run(full, queue, {{1.6f, 0.5f, -1.0f, 1}})[0].r, 1.0f);
}

}  // namespace
}  // namespace korvanta::test
