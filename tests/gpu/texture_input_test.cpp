// Texture loading: raw pixel buffers, and encoded images of every layout the decoder hands over,
// converted to the input's pixel format.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <zlib.h>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/texture_input.h>

#include "encoded_images.h"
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
  std::vector<std::uint8_t> png = test::png_start(width, height, 8, 4);
  std::vector<std::uint8_t> raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Every PNG row starts with a filter byte, and 0 means no filter. With a width of 3 each row
    // is 0, 0, 200, 10, 200, 20, 200, so a 3 x 2 picture has 14 raw bytes. Grey is x * 10, which
    // fits in a byte up to a width of 26.
    raw.push_back(0);
    for (std::uint32_t x = 0; x < width; ++x) raw.insert(raw.end(), {static_cast<std::uint8_t>(x * 10), 200});
  }
  // compressBound gives the worst-case size for the buffer; compress then overwrites length with
  // the size used, so the buffer has to be cut down before it goes into the chunk.
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> compressed(length);
  EXPECT_EQ(compress(compressed.data(), &length, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  compressed.resize(length);
  test::put_png_chunk(png, "IDAT", compressed);
  test::put_png_chunk(png, "IEND", {});
  return png;
}

/// 3 x 2 pixels whose channel values differ, in the decoder's blue-first order.
cv::Mat image_of(int depth, int channels) {
  cv::Mat image(2, 3, CV_MAKETYPE(depth, channels));
  // 257 repeats an 8-bit value in both bytes of a 16-bit one, so 10 becomes 2570, and the largest
  // value, 147, becomes 37779 and still fits.
  const double unit = depth == CV_16U ? 257.0 : 1.0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < channels; ++c) {
        // Position adds at most 17, less than the channel step of 40, so no two values in the
        // image are equal and a swapped channel, row or column shows up. Channel 2 of pixel (1, 1)
        // is 10 + 80 + 7 + 3 = 100.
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
  // An image without alpha counts as opaque, so the expected alpha is the full value of its own
  // depth, which the caller then scales like any colour.
  if (rgba == 3 && channels < 4) return full;
  // Grey feeds all three colours from its single channel. Otherwise 2 - rgba reverses the
  // blue-first order, so red (0) reads channel 2 and blue (2) reads channel 0, while alpha stays
  // at 3.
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
      // Both floating-point formats end here, so a half texture is also read back as 32-bit floats
      // on the host side.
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

// Gives each test a queue of its own. The second anonymous namespace further down is the same one
// within this file, so its tests use this fixture too.
class TextureInputTest : public testing::Test {
 protected:
  void SetUp() override { queue = test::make_queue(); }
  const void* queue = nullptr;
};

// Runs 6 layouts against 4 formats. Expected values come from the source matrix through stored and
// a scale that depends on both depths, so the check does not rely on the loader's own arithmetic.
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
      // The clamp matters when 16-bit white goes to 8-bit: 65535 / 256 is about 255.996, which
      // rounds to 256 and must end at 255. For the floating-point formats the expected value is
      // not clamped.
      const double top = target.format == TextureDesc::rgba_8u ? 255 : target.format == TextureDesc::rgba_16u ? 65535 : 1e9;
      // Integer formats must match exactly. Half floats carry about 11 significant bits and get a
      // wider margin. The condition format <= 1 stands for the floating-point formats, so it
      // depends on their place in the enum.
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
  // The shared pointer is kept so that later checks compare identity: a refused load must leave
  // the same texture object, not an equal one.
  const std::shared_ptr<TextureHolder> first = input.get_texture();

  std::vector<std::uint8_t> garbage(64, 0x5a);
  EXPECT_EQ(input.load_from_image(garbage).code.value(), 400);
  std::vector<std::uint8_t> corrupt = png(image_of(CV_8U, 4));
  // Half a PNG still has its signature, so this load fails on missing data rather than on an
  // unknown format, with the same code 400.
  corrupt.resize(corrupt.size() / 2);
  EXPECT_EQ(input.load_from_image(corrupt).code.value(), 400);
  EXPECT_EQ(input.load_from_image(std::vector<std::uint8_t>{}).code.value(), 400);
  EXPECT_EQ(input.load_from_image(nullptr, 0).code.value(), 400);
  EXPECT_EQ(input.get_texture(), first);

  std::vector<std::uint8_t> pixels{7};
  // Non-zero starting values show that a failed read_pixels resets all three sizes to zero.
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
  // Values 4 to 7 are the second pixel, where x is 1: grey 10 in all three colours and alpha 200.
  EXPECT_THAT(std::vector<double>(values.begin() + 4, values.begin() + 8), testing::ElementsAre(10, 10, 10, 200));
}

TEST_F(TextureInputTest, SignedSixteenBitImagesAreRefusedByDepth) {
  cv::Mat image(2, 2, CV_16SC1, cv::Scalar(5));
  std::vector<std::uint8_t> bytes;
  // The file has to come back as signed 16-bit for the test to mean anything; if the encoder
  // refuses or converts, the test is skipped rather than passed.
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
  // cv::Mat takes rows first, so this picture is 65 wide and 10 high: one column too many is
  // enough, and the message gives the width first.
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
  // A 2 x 2 picture needs 16 floats and gets 12. As bytes it needs 16 per pixel: 64 in all, and
  // 128 with a depth of 2, so one byte short is already refused.
  EXPECT_EQ(input.load_from_data(std::vector<float>(4 * 3), 2, 2).code.value(), 603);
  EXPECT_EQ(input.load_from_data(std::vector<std::uint8_t>(16 * 4 - 1), 2, 2).code.value(), 603);
  EXPECT_EQ(input.load_from_data(std::vector<std::uint8_t>(16 * 8 - 1), 2, 2, 2).code.value(), 603);
  // All three loaders give the same error, and load_from_device does so even for the memory of a
  // texture that is loaded.
  for (const Error& e : {input.load_from_file("/tmp/anything.png"), input.load_from_files({"a.png"}),
                         input.load_from_device(first->get_memory(), 2, 2, 1)}) {
    EXPECT_EQ(e.code.value(), 300);
    EXPECT_EQ(e.message(), "Not supported format");
  }
  EXPECT_EQ(input.get_texture(), first);
}


std::size_t thread_count() {
  std::size_t count = 0;
  // Linux lists one directory per thread of the process here, so counting entries counts threads.
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

TEST(TextureInputThreadsTest, DecodingStartsNoThread) {
  // Large enough that the image library would split the conversions across a worker pool.
  cv::Mat image(2048, 2048, CV_16UC3);
  cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(65535));
  const std::vector<std::uint8_t> bytes = png(image);
  // Counted after the image is made and encoded, so the decode is all that lies between the two
  // counts.
  const std::size_t before = thread_count();
  std::vector<std::uint8_t> pixels;
  std::size_t w = 0, h = 0, c = 0;
  ASSERT_FALSE(TextureInput::load_image_bits(bytes, TextureDesc::rgba_float, pixels, w, h, c));
  EXPECT_EQ(thread_count(), before);
}

}  // namespace
}  // namespace korvanta

namespace korvanta {
namespace {

using test::header_only_png;

// Copies by iterator range, so zero bytes inside a header survive.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST_F(TextureInputTest, HeadersOverTheBudgetAreRefusedBeforeDecoding) {
  // 57 bytes leave room for the PNG signature (8), the header chunk (25) and two empty chunks (12
  // each), so the huge claimed size comes with no pixel data.
  ASSERT_EQ(header_only_png(32768, 32768, 8).size(), 57u);
  const std::string garbage(64, 'x');
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    TextureDesc::PixelFormat format;
    int code;
  };
  // Size is judged in the target format, not in the file's own: 8192 x 8192 takes 16 bytes per
  // pixel as float, 1 GiB, but 4 as 8-bit, 256 MiB, against a budget of 512 MiB. Code 300 means
  // refused for its size and 400 means the bytes could not be decoded. Headers with zero bytes
  // pass an explicit length, since a string built from a bare literal ends at the first zero.
  const Case cases[] = {
      {"PNG 32768x32768", header_only_png(32768, 32768, 8), TextureDesc::rgba_float, 300},  // 16 GiB as float
      {"PNG 32768x32768 16-bit", header_only_png(32768, 32768, 16), TextureDesc::rgba_8u, 300},
      {"PNG 8192x8192 as float", header_only_png(8192, 8192, 8), TextureDesc::rgba_float, 300},
      // 256 MiB as 8-bit RGBA: within the budget, so the empty data is decoded and fails.
      {"PNG 8192x8192 as 8-bit", header_only_png(8192, 8192, 8), TextureDesc::rgba_8u, 400},
      {"BMP 100000x100000", bytes_of(std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0\xa0\x86\x01\0\xa0\x86\x01\0\x01\0\x18\0", 16) + garbage),
       TextureDesc::rgba_8u, 300},
      {"JPEG 65535x65535", bytes_of(std::string("\xff\xd8\xff\xc0\x00\x11\x08\xff\xff\xff\xff\x03", 12) + garbage), TextureDesc::rgba_8u, 300},
      {"TIFF 100000x100000", bytes_of(std::string("II*\0\x08\0\0\0\x02\0\x00\x01\x04\0\x01\0\0\0\xa0\x86\x01\0\x01\x01\x04\0\x01\0\0\0\xa0\x86\x01\0", 34) + garbage),
       TextureDesc::rgba_8u, 300},
      {"PPM 100000x100000", bytes_of("P6\n# big\n100000 100000\n255\n" + garbage), TextureDesc::rgba_8u, 300},
      {"PAM 100000x100000", bytes_of("P7\nWIDTH 100000\nHEIGHT 100000\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + garbage),
       TextureDesc::rgba_8u, 300},
      {"WebP 16777216x16777216", bytes_of(std::string("RIFF\x40\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff", 30) + garbage),
       TextureDesc::rgba_8u, 300},
      {"cut-off PNG header", [] {
         std::vector<std::uint8_t> png = header_only_png(1, 1, 8);
         png.resize(20);
         return png;
       }(), TextureDesc::rgba_8u, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextureInput input(queue, c.format);
    const Error e = input.load_from_image(c.bytes);
    EXPECT_EQ(e.code.value(), c.code) << e.message();
    if (c.code == 300) EXPECT_THAT(e.message(), HasSubstr(" pixels is larger than the "));
    std::vector<std::uint8_t> pixels;
    std::size_t w = 0, h = 0, channels = 0;
    EXPECT_EQ(input.read_pixels(c.bytes, pixels, w, h, channels).code.value(), c.code);
    EXPECT_FALSE(input.get_texture());
  }
  EXPECT_EQ(TextureInput(queue, TextureDesc::rgba_float).load_from_image(header_only_png(32768, 32768, 8)).message(),
            "Korvanta error: Image of 32768x32768 pixels is larger than the 512 MiB an image may take");
  // The texture limit is read from the header too.
  cudaDeviceProp small = test::device();
  // 65 x 64 as float is only 66560 bytes, so the budget is no obstacle and the texture limit
  // decides. A height of 1 makes a 1-D texture, which is why maxTexture1D is set too and the last
  // message gives the limit as 64x1.
  small.maxTexture1D = 64;
  small.maxTexture2D[0] = 64;
  small.maxTexture2D[1] = 64;
  TextureInput limited(test::make_cache({small}).get_default_command_queue(), TextureDesc::rgba_float);
  EXPECT_THAT(limited.load_from_image(header_only_png(65, 64, 8)).message(), HasSubstr("65x64 pixels is larger than the device's texture limit 64x64"));
  EXPECT_THAT(limited.load_from_image(header_only_png(65, 1, 8)).message(), HasSubstr("65x1 pixels is larger than the device's texture limit 64x1"));
}

/// Points TMPDIR and the image library's own temp folder at a private folder for one test.
class PrivateTempFolder {
 public:
  PrivateTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvanta-decode-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    for (const char* name : {"TMPDIR", "OPENCV_TEMP_PATH"}) {
      const char* old = std::getenv(name);
      // The old value is copied before setenv runs, because the pointer from getenv may not
      // survive it. An unset variable is kept as nullopt, distinct from one set to an empty text.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name, path_.c_str(), 1);
    }
  }
  ~PrivateTempFolder() {
    // The environment belongs to the whole process, so each variable goes back to its old value,
    // or is removed if it was unset, before the folder is deleted.
    for (const auto& [name, old] : saved_) old ? ::setenv(name, old->c_str(), 1) : ::unsetenv(name);
    std::filesystem::remove_all(path_);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The image library decodes some formats only through a temporary file, which it leaves behind on
// some error paths (a header over its own size limit): no such format reaches it.
TEST_F(TextureInputTest, DecodingGarbageOfEveryFormatLeavesNoTemporaryFile) {
  // The object needs a name: a temporary would be destroyed at the end of this line and take the
  // folder and the redirected variables with it.
  const PrivateTempFolder temp;
  const std::string garbage(64, 'x');
  const std::string bytes[] = {
      "\x89PNG\r\n\x1a\n" + garbage,
      "\xff\xd8\xff\xe0" + garbage,
      std::string("II*\0", 4) + garbage,
      std::string("MM\0*", 4) + garbage,
      "BM" + garbage,
      "RIFF\x40\x00\x00\x00WEBPVP8 " + garbage,
      "P1\n" + garbage, "P2\n" + garbage, "P3\n" + garbage, "P4\n" + garbage, "P5\n" + garbage, "P6\n" + garbage,
      "P7\n" + garbage,
      "PF\n100000 100000\n-1.0\n" + garbage,
      "Pf\n" + garbage,
      std::string("\x59\xa6\x6a\x95\x00\x01\x86\xa0\x00\x01\x86\xa0\x00\x00\x00\x18", 16) + garbage,
      "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 100000 +X 100000\n" + garbage,
      "#?RGBE\n" + garbage,
      std::string("\x76\x2f\x31\x01", 4) + garbage,
      std::string("\x00\x00\x00\x0cjP  \r\n\x87\n", 12) + garbage,
      "\xff\x4f\xff\x51" + garbage,
      std::string(128, '\0') + "DICM" + garbage,
      "GIF89a" + garbage,
      garbage,
  };
  TextureInput input(queue, TextureDesc::rgba_float);
  for (const std::string& image : bytes) {
    const Error e = input.load_from_image(bytes_of(image));
    // Either refusal will do, since some inputs claim a size over the budget and others cannot be
    // decoded; what counts is that an Error comes back.
    EXPECT_TRUE(e.code.value() == 300 || e.code.value() == 400) << image.substr(0, 12) << ": " << e.message();
    // Listed after each load, so the first failure names the input that left a file behind.
    EXPECT_THAT(temp.entries(), testing::IsEmpty()) << image.substr(0, 12);
  }
}

}  // namespace
}  // namespace korvanta
