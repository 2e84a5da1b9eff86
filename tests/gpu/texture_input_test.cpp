// Texture loading: raw pixel buffers, and encoded images of every layout the decoder hands over,
// converted to the input's pixel format.

#include <cmath>
#include <cstring>
#include <filesystem>

#include <gmock/gmock.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <zlib.h>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/texture_input.h>

#include "fixture.h"

namespace korvanta {
namespace {

using testing::HasSubstr;

std::vector<std::uint8_t> png(const cv::Mat& image) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(cv::imencode(".png", image, bytes));
  return bytes;
}

// The image library writes no grey-with-alpha PNG, so this one is assembled by hand: 8-bit, colour
// type 4, every row unfiltered.
std::vector<std::uint8_t> grey_alpha_png(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  std::vector<std::uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 4, 0, 0, 0});
  chunk("IHDR", header);
  std::vector<std::uint8_t> raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (std::uint32_t x = 0; x < width; ++x) raw.insert(raw.end(), {static_cast<std::uint8_t>(x * 10), 200});
  }
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> compressed(length);
  EXPECT_EQ(compress(compressed.data(), &length, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  compressed.resize(length);
  chunk("IDAT", compressed);
  chunk("IEND", {});
  return png;
}

/// 3 x 2 pixels whose channel values differ, in the decoder's blue-first order.
cv::Mat image_of(int depth, int channels) {
  cv::Mat image(2, 3, CV_MAKETYPE(depth, channels));
  const double unit = depth == CV_16U ? 257.0 : 1.0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < channels; ++c) {
        const double v = (10 + 40 * c + 7 * x + 3 * y) * unit;
        if (depth == CV_16U) image.ptr<std::uint16_t>(y)[x * channels + c] = static_cast<std::uint16_t>(v);
        else image.ptr<std::uint8_t>(y)[x * channels + c] = static_cast<std::uint8_t>(v);
      }
  return image;
}

/// Stored value of channel c (red first) of pixel (x, y), as the decoder holds it.
double stored(const cv::Mat& image, int x, int y, int rgba) {
  const int channels = image.channels();
  const double full = image.depth() == CV_16U ? 65535.0 : 255.0;
  if (rgba == 3 && channels < 4) return full;
  const int c = channels == 1 ? 0 : (rgba == 3 ? 3 : 2 - rgba);
  return image.depth() == CV_16U ? image.ptr<std::uint16_t>(y)[x * channels + c]
                                 : image.ptr<std::uint8_t>(y)[x * channels + c];
}

/// The texture's pixels as doubles, whatever the format.
std::vector<double> values_of(const std::shared_ptr<TextureHolder>& texture) {
  std::vector<std::uint8_t> bytes(texture->get_host_length());
  EXPECT_FALSE(texture->get_bytes(bytes.data(), bytes.size()));
  std::vector<double> values;
  for (std::size_t i = 0; i < bytes.size();) {
    switch (texture->get_pixel_format()) {
      case TextureDesc::rgba_8u:
        values.push_back(bytes[i]);
        i += 1;
        break;
      case TextureDesc::rgba_16u: {
        std::uint16_t v;
        std::memcpy(&v, &bytes[i], 2);
        values.push_back(v);
        i += 2;
        break;
      }
      default: {
        float v;
        std::memcpy(&v, &bytes[i], 4);
        values.push_back(v);
        i += 4;
        break;
      }
    }
  }
  return values;
}

class TextureInputTest : public testing::Test {
 protected:
  void SetUp() override { queue = test::make_queue(); }
  const void* queue = nullptr;
};

TEST_F(TextureInputTest, EveryPngLayoutBecomesRgbaOfTheFormat) {
  struct Layout {
    int depth, channels;
  };
  struct Target {
    TextureDesc::PixelFormat format;
    double scale_8bit, scale_16bit;
  };
  const Layout layouts[] = {{CV_8U, 1}, {CV_8U, 3}, {CV_8U, 4}, {CV_16U, 1}, {CV_16U, 3}, {CV_16U, 4}};
  // Powers of two: 8-bit white becomes 255/256 in float and 16-bit values lose their low byte in 8-bit.
  const Target targets[] = {{TextureDesc::rgba_float, 1.0 / 256, 1.0 / 65536},
                            {TextureDesc::rgba_half, 1.0 / 256, 1.0 / 65536},
                            {TextureDesc::rgba_8u, 1.0, 1.0 / 256},
                            {TextureDesc::rgba_16u, 256.0, 1.0}};
  for (const Layout& layout : layouts) {
    const cv::Mat image = image_of(layout.depth, layout.channels);
    const std::vector<std::uint8_t> bytes = png(image);
    for (const Target& target : targets) {
      SCOPED_TRACE(testing::Message() << "depth " << layout.depth << " channels " << layout.channels << " format "
                                      << target.format);
      TextureInput input(queue, target.format);
      ASSERT_FALSE(input.load_from_image(bytes.data(), bytes.size()));
      const auto& texture = input.get_texture();
      ASSERT_TRUE(texture);
      EXPECT_EQ(texture->get_width(), 3u);
      EXPECT_EQ(texture->get_height(), 2u);
      EXPECT_EQ(texture->get_type(), TextureDesc::type_2d);
      const std::vector<double> values = values_of(texture);
      const double scale = layout.depth == CV_16U ? target.scale_16bit : target.scale_8bit;
      const double top = target.format == TextureDesc::rgba_8u ? 255 : target.format == TextureDesc::rgba_16u ? 65535 : 1e9;
      const double tolerance = target.format == TextureDesc::rgba_half ? 2e-3 : target.format <= 1 ? 1e-7 : 0.0;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
          for (int c = 0; c < 4; ++c) {
            // The image library rounds to nearest and saturates.
            const double exact = stored(image, x, y, c) * scale;
            const double want = target.format <= 1 ? exact : std::min(std::nearbyint(exact), top);
            ASSERT_NEAR(values[4 * (y * 3 + x) + c], want, tolerance) << x << "," << y << " channel " << c;
          }
    }
  }
}

TEST_F(TextureInputTest, RefusedImagesKeepThePreviousTexture) {
  TextureInput input(queue, TextureDesc::rgba_float);
  EXPECT_FALSE(input.get_texture());
  ASSERT_FALSE(input.load_from_image(png(image_of(CV_8U, 3))));
  const std::shared_ptr<TextureHolder> first = input.get_texture();

  std::vector<std::uint8_t> garbage(64, 0x5a);
  EXPECT_EQ(input.load_from_image(garbage).code.value(), 400);
  std::vector<std::uint8_t> corrupt = png(image_of(CV_8U, 4));
  corrupt.resize(corrupt.size() / 2);
  EXPECT_EQ(input.load_from_image(corrupt).code.value(), 400);
  EXPECT_EQ(input.load_from_image(std::vector<std::uint8_t>{}).code.value(), 400);
  EXPECT_EQ(input.load_from_image(nullptr, 0).code.value(), 400);
  EXPECT_EQ(input.get_texture(), first);

  std::vector<std::uint8_t> pixels{7};
  std::size_t w = 9, h = 9, c = 9;
  EXPECT_EQ(input.read_pixels(garbage, pixels, w, h, c).code.value(), 400);
  EXPECT_EQ(w + h + c, 0u);
}

TEST_F(TextureInputTest, GreyWithAlphaReachesTheTextureAsRgba) {
  // The decoder hands grey-with-alpha PNGs over as four channels, so they load rather than being
  // refused for their channel count.
  TextureInput input(queue, TextureDesc::rgba_8u);
  ASSERT_FALSE(input.load_from_image(grey_alpha_png(3, 2)));
  const std::vector<double> values = values_of(input.get_texture());
  ASSERT_EQ(values.size(), 24u);
  EXPECT_THAT(std::vector<double>(values.begin() + 4, values.begin() + 8), testing::ElementsAre(10, 10, 10, 200));
}

TEST_F(TextureInputTest, SignedSixteenBitImagesAreRefusedByDepth) {
  cv::Mat image(2, 2, CV_16SC1, cv::Scalar(5));
  std::vector<std::uint8_t> bytes;
  if (!cv::imencode(".tiff", image, bytes) || cv::imdecode(bytes, cv::IMREAD_UNCHANGED).depth() != CV_16S) {
    GTEST_SKIP() << "the image library writes no signed 16-bit file";
  }
  TextureInput input(queue, TextureDesc::rgba_float);
  const Error e = input.load_from_image(bytes);
  EXPECT_EQ(e.code.value(), 300);
  EXPECT_EQ(e.message(), "Korvanta error: Image pixel depth is not supported");
}

TEST_F(TextureInputTest, PictureBeyondTheDeviceTextureLimitIsRefused) {
  cudaDeviceProp small = test::device();
  small.maxTexture2D[0] = 64;
  small.maxTexture2D[1] = 64;
  const void* limited = test::make_cache({small}).get_default_command_queue();
  TextureInput input(limited, TextureDesc::rgba_float);
  ASSERT_FALSE(input.load_from_image(png(cv::Mat(64, 64, CV_8UC3, cv::Scalar(1, 2, 3)))));
  const std::shared_ptr<TextureHolder> first = input.get_texture();
  const Error e = input.load_from_image(png(cv::Mat(10, 65, CV_8UC3, cv::Scalar(1, 2, 3))));
  EXPECT_EQ(e.code.value(), 300);
  EXPECT_THAT(e.message(), HasSubstr("65x10"));
  EXPECT_EQ(input.get_texture(), first);
  // Raw pixels over the limit fail at the allocation, also keeping the texture.
  const std::vector<float> wide(4 * 65 * 2);
  EXPECT_EQ(input.load_from_data(wide, 65, 2).code.value(), 400);
  EXPECT_EQ(input.get_texture(), first);
}

TEST_F(TextureInputTest, DecodingWithoutTheGpuReportsSizeAndPixels) {
  const cv::Mat image = image_of(CV_8U, 3);
  std::vector<std::uint8_t> pixels;
  std::size_t w = 0, h = 0, c = 0;
  ASSERT_FALSE(TextureInput::load_image_bits(png(image), TextureDesc::rgba_8u, pixels, w, h, c));
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(c, 4u);
  ASSERT_EQ(pixels.size(), 24u);
  EXPECT_EQ(pixels[0], stored(image, 0, 0, 0));
  EXPECT_EQ(pixels[3], 255);
  TextureInput input(queue, TextureDesc::rgba_float);
  ASSERT_FALSE(input.read_pixels(png(image), pixels, w, h, c));
  EXPECT_EQ(pixels.size(), 3u * 2 * 4 * sizeof(float));
  EXPECT_FALSE(input.get_texture());
}

TEST_F(TextureInputTest, RawDataTakesItsDimensionalityFromItsExtent) {
  TextureInput input(queue, TextureDesc::rgba_float);
  struct Case {
    std::size_t w, h, d;
    TextureDesc::Type type;
  };
  for (const Case& c : {Case{256, 1, 1, TextureDesc::type_1d}, Case{16, 16, 1, TextureDesc::type_2d},
                        Case{4, 4, 32, TextureDesc::type_3d}}) {
    const std::vector<float> pixels(4 * c.w * c.h * c.d, 0.25f);
    ASSERT_FALSE(input.load_from_data(pixels.data(), c.w, c.h, c.d));
    EXPECT_EQ(input.get_texture()->get_type(), c.type) << c.w << "x" << c.h << "x" << c.d;
  }
  ASSERT_FALSE(input.load_from_data(std::vector<float>(4 * 256 * 256, 0.5f), 256, 256));
  EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::type_2d);
  const std::vector<float> back = [&] {
    std::vector<float> v;
    EXPECT_FALSE(input.get_texture()->get_bytes(v));
    return v;
  }();
  EXPECT_EQ(back[4 * 256 * 256 - 1], 0.5f);

  // An image one pixel high is a 1-D texture.
  ASSERT_FALSE(input.load_from_image(png(cv::Mat(1, 5, CV_8UC3, cv::Scalar(0, 0, 0)))));
  EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::type_1d);

  TextureInput bytes_input(queue, TextureDesc::rgba_8u);
  ASSERT_FALSE(bytes_input.load_from_data(std::vector<std::uint8_t>(4 * 6, 9), 3, 2));
  EXPECT_EQ(bytes_input.get_texture()->get_pixel_format(), TextureDesc::rgba_8u);
}

TEST_F(TextureInputTest, ShortListsAndUnsupportedLoadersLeaveTheTexture) {
  TextureInput input(queue, TextureDesc::rgba_float);
  ASSERT_FALSE(input.load_from_data(std::vector<float>(4 * 4, 1.0f), 2, 2));
  const std::shared_ptr<TextureHolder> first = input.get_texture();
  EXPECT_EQ(input.load_from_data(std::vector<float>(4 * 3), 2, 2).code.value(), 603);
  EXPECT_EQ(input.load_from_data(std::vector<std::uint8_t>(16 * 4 - 1), 2, 2).code.value(), 603);
  EXPECT_EQ(input.load_from_data(std::vector<std::uint8_t>(16 * 8 - 1), 2, 2, 2).code.value(), 603);
  for (const Error& e : {input.load_from_file("/tmp/anything.png"), input.load_from_files({"a.png"}),
                         input.load_from_device(first->get_memory(), 2, 2, 1)}) {
    EXPECT_EQ(e.code.value(), 300);
    EXPECT_EQ(e.message(), "Not supported format");
  }
  EXPECT_EQ(input.get_texture(), first);
}


std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

TEST(TextureInputThreadsTest, DecodingStartsNoThread) {
  // Large enough that the image library would split the conversions across a worker pool.
  cv::Mat image(2048, 2048, CV_16UC3);
  cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(65535));
  const std::vector<std::uint8_t> bytes = png(image);
  const std::size_t before = thread_count();
  std::vector<std::uint8_t> pixels;
  std::size_t w = 0, h = 0, c = 0;
  ASSERT_FALSE(TextureInput::load_image_bits(bytes, TextureDesc::rgba_float, pixels, w, h, c));
  EXPECT_EQ(thread_count(), before);
}

}  // namespace
}  // namespace korvanta
