/*
 * Sends RGBA float images into textures with Rgba2Texture and back with RgbaFromTexture, and
 * checks that the pixels return unchanged. Each test runs for the listed mixes of device version,
 * host or device buffer, and conversion flag. SetUp configures the device before it creates the
 * queue that the tests use. Some tests then edit the global configuration to limit allocations or
 * host mapping, and put those settings back at the end.
 */
#include <cstring>

#include <gmock/gmock.h>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/device_cache.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/processor/converters.h>

namespace korvanta::processor {
namespace {

// One mode. A converted pixel takes 8 bytes, four halves, on the major 8 device but stays at 16,
// four floats, on the major 3 one, so the conversion flag alone doesn't tell how the texture is
// stored.
struct Case {
  int major;
  bool device_buffer;
  bool conversion;
  std::size_t stored_bytes_per_pixel;
};

class Converters : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // Starts from the defaults, not the current configuration, so an allocation limit or mapping
    // setting left by an earlier test isn't carried over.
    cuda_host::Config config = cuda_host::default_config();
    config.devices.front().major = GetParam().major;
    config.workers = 2;
    cuda_host::configure(config);
    static std::vector<std::unique_ptr<gpu_device_cache>> caches;  // queues outlive every test
    caches.push_back(std::make_unique<gpu_device_cache>());
    queue = caches.back()->get_default_command_queue();
  }
  const void* queue = nullptr;
};

TEST_P(Converters, RoundTripThroughATexture) {
  const Case& c = GetParam();
  // Different, odd sides make a swap of width and height show up.
  const std::size_t w = 7, h = 5;
  std::vector<float> in(w * h * 4);
  // The values run from -3 to 14.375 in steps of 1/8. Halves hold these exactly, which is why the
  // result can be compared with == even in the converted modes.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 8.0f - 3.0f;  // exact in halves

  // Declared outside the branches because source is a bare pointer into device_in, which has to
  // live until the upload is done.
  std::shared_ptr<MemoryHolder> device_in, device_out;
  const float* source = in.data();
  if (c.device_buffer) {
    device_in = MemoryHolder::Make(queue, in.data(), in.size() * sizeof(float));
    source = static_cast<const float*>(device_in->get_memory());
  }
  const Rgba2Texture upload(queue, source, w, h, c.device_buffer, c.conversion);
  const auto texture = upload.get_texture();
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->get_width(), w);
  // 35 pixels: 280 bytes as halves, 560 as floats.
  EXPECT_EQ(texture->get_length(), w * h * c.stored_bytes_per_pixel);

  // -100 lies outside the input's range, so a pixel that was never written back is noticed.
  std::vector<float> out(in.size(), -100.0f);
  if (c.device_buffer) {
    device_out = MemoryHolder::Make(queue, nullptr, out.size() * sizeof(float));
    RgbaFromTexture(queue, static_cast<float*>(const_cast<void*>(device_out->get_memory())), texture, true,
                    c.conversion);
    std::vector<std::uint8_t> bytes;
    ASSERT_FALSE(device_out->get_bytes(bytes));
    std::memcpy(out.data(), bytes.data(), bytes.size());
  } else {
    RgbaFromTexture(queue, out.data(), texture, false, c.conversion);
  }
  EXPECT_EQ(out, in);
}

INSTANTIATE_TEST_SUITE_P(Modes, Converters,
                         testing::Values(Case{8, false, false, 16}, Case{8, false, true, 8}, Case{8, true, false, 16},
                                         Case{8, true, true, 8}, Case{3, false, true, 16}, Case{3, true, true, 16}),
                         [](const auto& info) {
                           // Only forms the test's name. The three parts together differ for all
                           // six cases, as gtest requires.
                           const Case& c = info.param;
                           return std::string(c.major >= 5 ? "HalfDevice" : "FloatDevice") +
                                  (c.device_buffer ? "_Device" : "_Host") + (c.conversion ? "_Converted" : "_Float");
                         });

// The texture's own format decides whether halves are widened to floats, even with the conversion
// flag off. Copying the raw halves would fill half of the buffer with wrong numbers.
TEST_P(Converters, AHalfTextureIsConvertedWithoutTheFlag) {
  TextureDesc desc;
  desc.width = 3;
  desc.height = 2;
  desc.pixel_format = TextureDesc::rgba_half;
  const std::vector<float> in(24, 0.75f);
  const auto texture = TextureHolder::Make(queue, desc, in.data());

  // One float more than the 24 of the image serves as a guard for the write's end.
  std::vector<float> host(in.size() + 1, -1.0f);
  RgbaFromTexture(queue, host.data(), texture, false, false);
  EXPECT_EQ(host.back(), -1.0f) << "nothing written past the image";
  host.pop_back();
  EXPECT_EQ(host, in);

  auto device_out = MemoryHolder::Make(queue, nullptr, in.size() * sizeof(float));
  RgbaFromTexture(queue, static_cast<float*>(const_cast<void*>(device_out->get_memory())), texture, true, false);
  std::vector<std::uint8_t> bytes;
  ASSERT_FALSE(device_out->get_bytes(bytes));
  std::vector<float> out(in.size());
  std::memcpy(out.data(), bytes.data(), bytes.size());
  EXPECT_EQ(out, in);
}

TEST_P(Converters, ADeviceBufferShorterThanTheImageFails) {
  const Case& c = GetParam();
  if (!c.device_buffer) GTEST_SKIP() << "host buffers carry no length";
  const std::size_t w = 4, h = 3;
  const std::vector<float> in(w * h * 4, 0.5f);
  // One pixel short of the image.
  const auto device = MemoryHolder::Make(queue, in.data(), (w * h - 1) * 16);
  // The buffer holds 11 * 16 = 176 bytes while the image needs 192, so both directions have to
  // fail.
  auto* pixels = static_cast<float*>(const_cast<void*>(device->get_memory()));
  EXPECT_ANY_THROW(Rgba2Texture(queue, pixels, w, h, true, c.conversion));

  TextureDesc desc;
  desc.width = w;
  desc.height = h;
  desc.pixel_format = c.conversion ? TextureDesc::rgba_half : TextureDesc::rgba_float;
  // Made from the full host image, so that the short device buffer is the only thing that can stop
  // the write-back.
  const auto texture = TextureHolder::Make(queue, desc, in.data());
  try {
    RgbaFromTexture(queue, pixels, texture, true, c.conversion);
    ADD_FAILURE() << "the write-back ran past the buffer";
  } catch (const std::runtime_error& e) {
    // The message is fixed only for the converting path; the plain copy just has to throw a
    // std::runtime_error.
    if (c.conversion) {
      EXPECT_STREQ(e.what(), "Buffer length not enough to copy memory object");
    }
  }
}

TEST_P(Converters, AnUploadThatDoesNotFitIsATextureMemoryFailure) {
  const Case& c = GetParam();
  const std::vector<float> in(4 * 4 * 4, 0.5f);
  std::shared_ptr<MemoryHolder> device;
  const float* source = in.data();
  if (c.device_buffer) {
    // The device copy has to exist before the limit below is set, or this allocation would fail
    // instead of the texture's.
    device = MemoryHolder::Make(queue, in.data(), in.size() * sizeof(float));
    source = static_cast<const float*>(device->get_memory());
  }
  // Takes the current configuration, since the defaults would lose the device version this case
  // runs on.
  cuda_host::Config config = cuda_host::current_config();
  config.fail_allocation_after = 0;
  cuda_host::configure(config);
  EXPECT_THROW(Rgba2Texture(queue, source, 4, 4, c.device_buffer, c.conversion), texture::memory_exception);
  // The configuration is global, so the limit is lifted again; -1 means that no allocation is made
  // to fail.
  config.fail_allocation_after = -1;
  cuda_host::configure(config);
}

// A host image that the converting kernels read or write is mapped where the device can map host
// memory: no device buffer beside the texture (the second allocation fails here). Without mapping
// it is staged through one.
TEST_P(Converters, AConvertedHostImageIsMappedWhereTheDeviceAllows) {
  const Case& c = GetParam();
  // Device buffers need no mapping, and without conversion the converting kernels aren't used.
  if (c.device_buffer || !c.conversion) GTEST_SKIP() << "only host images go through the converting kernels";
  const std::size_t w = 6, h = 3;
  std::vector<float> in(w * h * 4);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 4.0f;
  for (const int can_map : {1, 0}) {
    SCOPED_TRACE(can_map);
    cuda_host::Config config = cuda_host::current_config();
    config.devices.front().canMapHostMemory = can_map;
    config.fail_allocation_after = 1;  // the texture only
    cuda_host::configure(config);
    if (can_map) {
      const Rgba2Texture upload(queue, in.data(), w, h, false, true);
      config.fail_allocation_after = 0;  // reading back allocates nothing either
      cuda_host::configure(config);
      std::vector<float> out(in.size(), -1.0f);
      RgbaFromTexture(queue, out.data(), upload.get_texture(), false, true);
      EXPECT_EQ(out, in);
    } else {
      // Staging needs a device buffer as well as the texture, which is one allocation more than
      // allowed, so the throw shows that the image was not mapped.
      EXPECT_ANY_THROW(Rgba2Texture(queue, in.data(), w, h, false, true));
    }
    config.fail_allocation_after = -1;
    config.devices.front().canMapHostMemory = 1;
    cuda_host::configure(config);
  }
}

// Images as hosts lay them out: padded rows, and rows stored top first (negative row bytes, the
// pointer naming the bottom row). The padding between rows comes back untouched.
TEST_P(Converters, RowsAPitchApartRoundTrip) {
  const Case& c = GetParam();
  const std::size_t w = 5, h = 4, pad_floats = 3;
  // 5 * 4 + 3 = 23 floats, or 92 bytes, from one row to the next.
  const std::size_t pitch_floats = w * 4 + pad_floats;
  for (const bool top_first : {false, true}) {
    SCOPED_TRACE(top_first ? "top row first" : "bottom row first");
    std::vector<float> image(pitch_floats * h, -7.0f);  // padding holds -7
    // Pixel (x, y) of the image, y counted from the bottom row, holds 100 y + x.
    auto row = [&](std::size_t y) { return (top_first ? h - 1 - y : y) * pitch_floats; };
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x)
        for (std::size_t k = 0; k < 4; ++k) image[row(y) + 4 * x + k] = static_cast<float>(100 * y + x);
    // The cast comes before the sign: multiplying an unsigned size by -1 would wrap around.
    const std::ptrdiff_t row_bytes = static_cast<std::ptrdiff_t>(pitch_floats * sizeof(float)) * (top_first ? -1 : 1);

    std::shared_ptr<MemoryHolder> device;
    float* base = image.data();
    if (c.device_buffer) {
      // Uploads the padding too, so the device buffer has the same layout and the same offsets as
      // the host image.
      device = MemoryHolder::Make(queue, image.data(), image.size() * sizeof(float));
      base = static_cast<float*>(const_cast<void*>(device->get_memory()));
    }
    // The pointer names the bottom row in both layouts; with negative row bytes the following rows
    // lie before it in memory.
    float* bottom = base + row(0);
    const Rgba2Texture upload(queue, bottom, w, h, c.device_buffer, c.conversion, false, "", row_bytes);
    std::vector<float> tight;
    ASSERT_FALSE(upload.get_texture()->get_bytes(tight));
    // The texture has no padding, so x = 3, y = 2 starts at 4 * (2 * 5 + 3) = 52 and holds 100 * 2
    // + 3.
    EXPECT_EQ(tight[4 * (2 * w + 3)], 203.0f) << "texture row 0 is the image's bottom row";

    // Write the texture back into a cleared copy of the layout.
    std::vector<float> cleared(image.size(), -7.0f);
    std::shared_ptr<MemoryHolder> device_out;
    float* out_base = cleared.data();
    if (c.device_buffer) {
      // Filled with -7 and not left blank, so that padding the write-back leaves alone still reads
      // -7 afterwards.
      device_out = MemoryHolder::Make(queue, cleared.data(), cleared.size() * sizeof(float));
      out_base = static_cast<float*>(const_cast<void*>(device_out->get_memory()));
    }
    RgbaFromTexture(queue, out_base + row(0), upload.get_texture(), c.device_buffer, c.conversion, false, "",
                    row_bytes);
    if (c.device_buffer) {
      std::vector<std::uint8_t> bytes;
      ASSERT_FALSE(device_out->get_bytes(bytes));
      std::memcpy(cleared.data(), bytes.data(), bytes.size());
    }
    // Compares the padding along with the pixels, so a stray write between rows fails as well.
    EXPECT_EQ(cleared, image);
  }
}

TEST_P(Converters, RowsShorterThanTheImageAreRefused) {
  const std::vector<float> in(64, 0.5f);
  // Four pixels need 64 bytes, and 60 is too short.
  EXPECT_THROW(Rgba2Texture(queue, in.data(), 4, 4, false, false, false, "", 60), std::invalid_argument);
  // 50 bytes cover the 48 of three pixels but aren't a whole number of floats, and are refused
  // too.
  EXPECT_THROW(Rgba2Texture(queue, in.data(), 3, 4, false, false, false, "", 50), std::invalid_argument);
}

// A null source doesn't throw but leaves the texture empty, so a caller has to check get_texture
// before using it.
TEST_P(Converters, ANullBufferMakesNoTexture) {
  Rgba2Texture upload(queue, nullptr, 4, 4, false, true);
  EXPECT_FALSE(upload.get_texture());
}

}  // namespace
}  // namespace korvanta::processor
