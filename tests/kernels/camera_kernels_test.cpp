/*
 * Checks kernels at two levels: what setup hands to the encoder, and, for the camera profile
 * kernel, what process writes to the destination. The encoder tests fill a State with slider
 * values, call setup on a RecordingEncoder and read the bound values back by slot number, so they
 * pin both the mapping and the argument order. The profile tests also run the kernel on small
 * textures and compare pixels with and without a usable table file.
 */
#include <korvanta/common/globals.h>
#include <korvanta/kernels/camera_profile_kernel.h>
#include <korvanta/kernels/source_boost.h>
#include <korvanta/kernels/wb_kernel.h>
#include <korvanta/states/state.h>

#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "profile_key.h"
#include "user/lut_fixture.h"
#include "common/temp_folder.h"

namespace korvanta::test {
namespace {

// The kernel starts from a default State and gets the real one through set_state, so the expected
// values show that setup encodes the latest settings. The developer is disabled here, yet its
// mapped sliders are still encoded; only the flag in slot 7 tells that it is off.
TEST(SourceBoost, EncodesExposureAsStoredAndTheDeveloperMapped) {
  const void* queue = make_queue();
  State state;
  state.input.camera.exposure.compensation = 1.5f;
  state.input.developer.enabled = false;
  state.input.developer.contrast.value = 50;        // -100..100 onto -1..1
  state.input.developer.midtone_point.value = -25;  // -50..50 onto -0.5..0.5
  state.input.developer.color_contrast.value = 40;  // 0..100 onto 0..1
  state.input.developer.color_boost.value = -100;
  SourceBoost boost(queue, State(), nullptr, nullptr);
  boost.set_state(state);
  RecordingEncoder e;
  boost.setup(e);
  EXPECT_EQ(e.get<float>(2), 1.5f);
  EXPECT_FLOAT_EQ(e.get<float>(3), 0.5f);
  EXPECT_FLOAT_EQ(e.get<float>(4), -0.25f);
  EXPECT_FLOAT_EQ(e.get<float>(5), 0.4f);
  EXPECT_FLOAT_EQ(e.get<float>(6), -1.0f);
  EXPECT_FALSE(e.get<bool>(7));
  // Slots 2 to 7 account for all six values, so an argument added to setup fails here even if the
  // earlier slots keep their places.
  EXPECT_EQ(e.count(), 6u);
}

TEST(WBKernel, EncodesTemperatureAndTintMapped) {
  const void* queue = make_queue();
  State state;
  state.input.wb.temperature.value = 100;
  state.input.wb.tint.value = -50;
  WBKernel wb(queue, state, nullptr, nullptr);
  RecordingEncoder e;
  wb.setup(e);
  // Both sliders are scaled by 0.008: 100 gives 0.8 and -50 gives -0.4.
  EXPECT_FLOAT_EQ(e.get<float>(2), 0.8f);
  EXPECT_FLOAT_EQ(e.get<float>(3), -0.4f);
  EXPECT_EQ(e.count(), 2u);
}

TEST(CameraProfileKernel, WithoutAProfileCopiesTheSource) {
  const void* queue = make_queue();
  const testing::TempFolder folder;
  std::vector<Pixel> pixels;
  for (int i = 0; i < 20; ++i) pixels.push_back({i * 0.05f, 1 - i * 0.05f, 0.25f, 0.5f});
  auto source = make_texture(queue, 5, 4, pixels);
  auto destination = make_texture(queue, 5, 4);
  State state;
  for (const std::string local : {"", "/missing.clut"}) {
    state.input.camera.profile.storage_dir_path = folder.path();
    state.input.camera.profile.local_path = local;
    CameraProfileKernel kernel(queue, state, source, destination, true);
    EXPECT_EQ(kernel.get_profile(), nullptr);
    RecordingEncoder e;
    kernel.setup(e);
    EXPECT_EQ(e.count(), 0u);
    kernel.process();
    const auto out = read(destination);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Exact equality is intended: without a profile the pixels must pass through with no
      // arithmetic that could round them.
      EXPECT_EQ(out[i].r, pixels[i].r);
      EXPECT_EQ(out[i].a, pixels[i].a);
    }
  }
}

TEST(CameraProfileKernel, AppliesTheProfileTable) {
  install_test_key();
  ASSERT_TRUE(profile_cipher_key_copy().has_value());
  const void* queue = make_queue();
  const testing::TempFolder folder;
  // Inversion is linear in each channel, so linear interpolation between table entries adds no
  // error of its own and the tolerance below can stay at 1e-4.
  const auto inverse = [](float r, float g, float b) { return std::array{1 - r, 1 - g, 1 - b}; };
  testing::write_lut_file(folder.path("camera.clut"), true, {{"nsid", "inverse"}}, {testing::make_square_lut_png(4, inverse)});

  State state;
  state.input.camera.profile.storage_dir_path = folder.path();
  state.input.camera.profile.local_path = "/camera.clut";
  std::vector<Pixel> pixels;
  for (int i = 0; i < 12; ++i) pixels.push_back({i / 11.0f, 0.3f, 1 - i / 11.0f, 0.75f});
  auto source = make_texture(queue, 4, 3, pixels);
  auto destination = make_texture(queue, 4, 3);
  CameraProfileKernel kernel(queue, state, source, destination, true);
  ASSERT_NE(kernel.get_profile(), nullptr);
  ASSERT_NE(kernel.get_profile()->get_clut(), nullptr);
  // The 4 given to make_square_lut_png comes back as a size of 16, which is 4 x 4.
  EXPECT_EQ(kernel.get_profile()->get_clut()->get_lut_size(), 16u);
  RecordingEncoder e;
  kernel.setup(e);
  EXPECT_EQ(e.textures.at(2), kernel.get_profile()->get_clut()->get_texture());
  kernel.process();
  const auto out = read(destination);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_NEAR(out[i].r, 1 - pixels[i].r, 1e-4f) << i;
    EXPECT_NEAR(out[i].g, 1 - pixels[i].g, 1e-4f) << i;
    EXPECT_NEAR(out[i].b, 1 - pixels[i].b, 1e-4f) << i;
    // The table maps colour only; alpha has to come through bit for bit.
    EXPECT_EQ(out[i].a, pixels[i].a) << i;
  }
  // A second kernel of the queue gets the cached profile.
  CameraProfileKernel again(queue, state, source, destination, true);
  EXPECT_EQ(again.get_profile(), kernel.get_profile());
}

}  // namespace
}  // namespace korvanta::test
