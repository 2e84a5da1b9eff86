// The overlay kernel: the fit of a picture to the frame, the image cache's tiers and keys, and the
// composite.

#include <gmock/gmock.h>

#include <opencv2/imgcodecs.hpp>

#include <korvanta/kernels/overlay_kernel.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

TEST(Overlay, TheResolutionTierFollowsTheWidth) {
  const void* queue = make_queue();
  const struct {
    std::size_t width;
    int tier;
  } rows[] = {{1024, 0}, {1025, 1}, {4096, 1}, {4097, 2}};
  for (const auto& r : rows) EXPECT_EQ(overlay::resolution_tier(make_texture(queue, r.width, 1)), r.tier) << r.width;
  EXPECT_EQ(overlay::resolution_tier(nullptr), 0);
}

TEST(Overlay, APictureFitsKeepingItsAspectAndIsCentred) {
  const void* queue = make_queue();
  const auto picture = make_texture(queue, 384, 216, flat(384, 216, {1, 1, 1, 1}));
  const struct {
    std::size_t width, height, fitted_width, fitted_height;
    float x, y;
  } rows[] = {
      {192, 108, 192, 108, 0, 0},      // half the size: fills the frame
      {108, 192, 108, 60, 0, 66},      // portrait: full width, centred vertically (60.75 rows floor to 60)
      {400, 100, 177, 100, 111.5f, 0}, // wider frame: full height, centred horizontally
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.width);
    auto source = make_texture(queue, r.width, r.height), destination = make_texture(queue, r.width, r.height);
    OverlayKernel kernel(queue, source, destination, picture, {});
    ASSERT_NE(kernel.get_scaled_image(), nullptr);
    EXPECT_EQ(kernel.get_scaled_image()->get_width(), r.fitted_width);
    EXPECT_EQ(kernel.get_scaled_image()->get_height(), r.fitted_height);
    EXPECT_FLOAT_EQ(kernel.get_offset().x, r.x);
    EXPECT_FLOAT_EQ(kernel.get_offset().y, r.y);
  }
  // A UHD picture refitted to a portrait HD frame: 3840 x 2160 on 1080 x 1920.
  const auto large = make_texture(queue, 3840, 2160);
  auto portrait = make_texture(queue, 1080, 1920);
  OverlayKernel kernel(queue, portrait, portrait, large, {});
  EXPECT_EQ(kernel.get_scaled_image()->get_height(), 607u);
  EXPECT_FLOAT_EQ(kernel.get_offset().y, 656.5f);
  kernel.set_destination(make_texture(queue, 4000, 2160));  // now the width has room: y goes back to 0
  EXPECT_FLOAT_EQ(kernel.get_offset().x, 80.0f);
  EXPECT_FLOAT_EQ(kernel.get_offset().y, 0.0f);
}

// Kernels are made anew for every frame: a frame of the size before takes the fit made for it.
TEST(Overlay, AFitIsKeptForKernelsOfTheSameSizeAndPicture) {
  const void* queue = make_queue();
  const auto picture = make_texture(queue, 384, 216, flat(384, 216, {1, 1, 1, 1}));
  auto frame = [&](std::size_t w, std::size_t h) { return make_texture(queue, w, h); };
  auto fit = [&](const std::shared_ptr<TextureHolder>& image, std::size_t w, std::size_t h, int mode) {
    auto destination = frame(w, h);
    return OverlayKernel(queue, destination, destination, image, {}, mode).get_scaled_image();
  };
  const auto first = fit(picture, 192, 108, ResampleKernel::bilinear);
  EXPECT_EQ(fit(picture, 192, 108, ResampleKernel::bilinear), first);
  EXPECT_NE(fit(picture, 192, 108, ResampleKernel::bicubic), first);
  EXPECT_NE(fit(make_texture(queue, 384, 216), 192, 108, ResampleKernel::bilinear), first);
  const auto other = fit(picture, 96, 54, ResampleKernel::bilinear);
  EXPECT_EQ(other->get_width(), 96u);
  EXPECT_NE(fit(picture, 192, 108, ResampleKernel::bilinear), first) << "only the last size is kept";
  // At its own size the picture is drawn as it is where resampling it would copy it.
  EXPECT_EQ(fit(picture, 384, 216, ResampleKernel::box_average), picture);
  EXPECT_NE(fit(picture, 384, 216, ResampleKernel::bicubic), picture);
  std::vector<Pixel> varied;
  for (int i = 0; i < 37 * 21; ++i)
    varied.push_back({(i % 37) / 36.0f, (i % 5) / 4.0f, (i / 37) / 20.0f, (i % 2) * 1.0f});
  const auto source = make_texture(queue, 37, 21, varied);
  for (const int mode : {ResampleKernel::bilinear, ResampleKernel::box_average}) {
    SCOPED_TRACE(mode);
    auto copy = frame(37, 21);
    ResampleKernel(queue, source, copy, mode).process();
    const auto a = read(copy), b = read(source);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel)), 0);
  }
}

TEST(Overlay, ThePictureIsDrawnOverTheSourceAndWithoutOneTheSourceIsCopied) {
  const void* queue = make_queue();
  const std::size_t w = 40, h = 20;
  auto source = make_texture(queue, w, h, flat(w, h, {0.2f, 0.2f, 0.2f, 1}));
  std::vector<Pixel> panel(10 * 10, {1, 1, 1, 0});
  for (std::size_t x = 0; x < 5; ++x) panel[5 * 10 + x] = {1, 0, 0, 1};  // an opaque red run in row 5
  auto picture = make_texture(queue, 10, 10, panel);
  auto destination = make_texture(queue, w, h);
  OverlayKernel(queue, source, destination, picture, {.amount = 0.5f}, ResampleKernel::box_average).process();
  const auto out = read(destination);
  // Fitted to 20 x 20 at x 10: the red run covers rows 10 and 11, columns 10 to 19.
  EXPECT_NEAR(out[10 * w + 12].r, 0.6f, 1e-5f);
  EXPECT_NEAR(out[10 * w + 12].g, 0.1f, 1e-5f);
  EXPECT_EQ(out[2 * w + 2].r, 0.2f);   // outside the picture
  EXPECT_EQ(out[2 * w + 12].r, 0.2f);  // the picture is transparent there

  auto copy = make_texture(queue, w, h);
  OverlayKernel(queue, source, copy, nullptr, {}).process();
  EXPECT_EQ(read(copy)[0].r, 0.2f);
}

// An image kind of two tiers over PNG bytes made here; the second tier's bytes do not decode.
class TestImages : public overlay::image_cache {
 public:
  TestImages() : image_cache(7) {
    cv::Mat picture(4, 8, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    cv::imencode(".png", picture, png_);
    broken_ = {1, 2, 3};
    rows_ = {{0, "test_1k", png_.data(), png_.size()}, {1, "test_4k", broken_.data(), broken_.size()}};
  }
  const std::vector<overlay::image_item>& images() const override { return rows_; }

 private:
  std::vector<std::uint8_t> png_, broken_;
  std::vector<overlay::image_item> rows_;
};

TEST(Overlay, TheImageCacheKeepsOneTexturePerQueueTierAndSpace) {
  const void* queue = make_queue();
  const void* other = make_queue();
  TestImages images;
  const auto a = images.get(queue);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->get_width(), 8u);
  EXPECT_EQ(images.get(queue, 0), a);
  EXPECT_NE(images.get(other, 0), a);
  StreamSpace space;
  space.type = 1;
  EXPECT_NE(images.get(queue, 0, space), a);
  EXPECT_EQ(images.get(queue, 1), nullptr);  // does not decode, tried again each time
  EXPECT_EQ(images.get(queue, 1), nullptr);
  EXPECT_EQ(images.get(queue, 3), nullptr);  // no row of that tier
}

}  // namespace
}  // namespace korvanta::test
