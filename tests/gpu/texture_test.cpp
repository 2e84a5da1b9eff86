/*
 * Checks how textures are created, read back, copied and released, mostly by writing known texels
 * and comparing bytes. The parameterized round trip carries the bulk: host bytes go into a
 * texture, back to the host, through device memory and out again, for several formats,
 * dimensionalities and device majors. The remaining tests fix sizes, half-float rounding, the byte
 * layout of the texture record, the failure message, cleanup and the comparison of descriptions.
 * Queues come from the fixture, which also holds the switch that makes allocations fail; a test
 * that sets this switch has to turn it off again.
 */
#include <cstring>
#include <numeric>

#include <gmock/gmock.h>

#include <korvanta/cuda_host/half.h>
#include <korvanta/gpu/command.h>
#include <korvanta/cuda_host/cuda_api.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>

#include "fixture.h"

namespace korvanta {
namespace {

using Texture = std::shared_ptr<TextureHolder>;

TextureDesc desc_of(std::size_t w, std::size_t h, std::size_t d, TextureDesc::PixelFormat format) {
  TextureDesc desc;
  desc.width = w;
  desc.height = h;
  desc.depth = d;
  desc.pixel_format = format;
  // Depth is looked at first, so a description with depth 2 or more is 3D whatever its height;
  // only then does a height of 1 make it 1D. Fields not set here keep the defaults of TextureDesc.
  desc.type = d >= 2 ? TextureDesc::type_3d : h == 1 ? TextureDesc::type_1d : TextureDesc::type_2d;
  return desc;
}

/// Host bytes of a texel count in a format: float RGBA for format 0.
std::size_t host_texel_bytes(TextureDesc::PixelFormat format) {
  switch (format) {
    case TextureDesc::rgba_8u:
      return 4;
    case TextureDesc::rgba_16u:
      return 8;
    // Half-float textures land here as well: the host side exchanges them as full floats, 16 bytes
    // a texel, even where the device stores 8.
    default:
      return 16;
  }
}

/// Pixels whose every value survives the format: multiples of 1/8 below 4 for half floats.
std::vector<std::uint8_t> pixels(std::size_t texels, TextureDesc::PixelFormat format) {
  std::vector<std::uint8_t> bytes(texels * host_texel_bytes(format));
  if (format == TextureDesc::rgba_half || format == TextureDesc::rgba_float) {
    std::vector<float> values(texels * 4);
    // The values run from -1 to 2.875 in steps of 1/8 and repeat every 32 elements, so negative
    // numbers and zero are covered too.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 32) / 8.0f - 1.0f;
    std::memcpy(bytes.data(), values.data(), bytes.size());
  } else {
    // The byte counter wraps after 255, which the larger cases reach: 24 texels of 16 bytes make
    // 384 bytes.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{3});
  }
  return bytes;
}

// One case of the round trip: the device major, the texture's format and size, and the bytes a
// texel is expected to take on the device, which can differ from its size on the host.
struct RoundTrip {
  int major;
  TextureDesc::PixelFormat format;
  std::size_t w, h, d;
  std::size_t device_bytes_per_texel;
};

class TextureRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(TextureRoundTrip, UploadAndReadBack) {
  const RoundTrip& c = GetParam();
  const void* queue = test::make_queue(c.major);
  const TextureDesc desc = desc_of(c.w, c.h, c.d, c.format);
  const std::size_t texels = c.w * c.h * c.d;
  const auto in = pixels(texels, c.format);
  const Texture texture = TextureHolder::Make(queue, desc, in.data());
  EXPECT_EQ(texture->get_length(), texels * c.device_bytes_per_texel);
  EXPECT_EQ(texture->get_host_length(), in.size());
  EXPECT_EQ(texture->get_type(), desc.type);

  // A guard byte past the end catches a read-back that writes too much.
  std::vector<std::uint8_t> out(in.size() + 1, 0xee);
  // An Error converts to true when something failed, so EXPECT_FALSE means success here and in the
  // calls below.
  EXPECT_FALSE(texture->get_bytes(out.data(), in.size()));
  EXPECT_EQ(out.back(), 0xee);
  // The guard has to go before the comparison, or the two vectors would differ in length.
  out.pop_back();
  EXPECT_EQ(out, in);

  // A buffer one byte too short must be refused before anything is written, so the zeros have to
  // survive.
  std::vector<std::uint8_t> short_out(in.size() - 1, 0);
  const Error error = texture->get_bytes(short_out.data(), short_out.size());
  EXPECT_EQ(error.code.value(), 603);
  EXPECT_EQ(error.message(), "Texture length greater then buffer length");
  EXPECT_EQ(short_out, std::vector<std::uint8_t>(in.size() - 1, 0));

  // From device memory, and back into it.
  auto device_in = MemoryHolder::Make(queue, in.data(), in.size());
  // The last argument says that the pointer refers to device memory rather than host memory.
  const Texture copy = TextureHolder::Make(queue, desc, device_in->get_memory(), true);
  std::vector<float> floats;
  EXPECT_FALSE(copy->get_bytes(floats));
  ASSERT_EQ(floats.size() * sizeof(float), in.size());
  // Bytes are compared rather than floats, because for the integer formats the float vector is
  // only a container for raw bits.
  EXPECT_EQ(std::memcmp(floats.data(), in.data(), in.size()), 0);

  // Device memory receives the stored elements: the halves themselves for a half-float texture.
  auto device_out = MemoryHolder::Make(queue, nullptr, texture->get_length());
  EXPECT_FALSE(texture->copy_to_device(const_cast<void*>(device_out->get_memory())));
  std::vector<std::uint8_t> stored;
  ASSERT_FALSE(device_out->get_bytes(stored));
  // Equal sizes mean that the device keeps the host's representation. Otherwise there are two
  // stored bytes for every four on the host: a 5x3 half-float texture stores 120 bytes against
  // 240, which widen to 60 floats. The exact comparison after widening works because every test
  // value fits a half float.
  if (stored.size() == in.size()) {
    EXPECT_EQ(stored, in);
  } else {
    ASSERT_EQ(stored.size() * 2, in.size());
    std::vector<float> widened(stored.size() / 2);
    for (std::size_t i = 0; i < widened.size(); ++i) {
      std::uint16_t bits;
      // Copying the two bytes out avoids reading a 16-bit value through a byte pointer.
      std::memcpy(&bits, stored.data() + 2 * i, sizeof bits);
      widened[i] = __half2float(__ushort_as_half(bits));
    }
    EXPECT_EQ(std::memcmp(widened.data(), in.data(), in.size()), 0);
  }
  EXPECT_EQ(texture->copy_to_device(nullptr).message(), "Target buffer undefined");
}

// Halves are expected to take 8 bytes a texel only on major 8 with two or three dimensions. The
// 7x1 textures and all of major 3 keep floats at 16 bytes, although the format asked for is still
// rgba_half.
INSTANTIATE_TEST_SUITE_P(
    Texture, TextureRoundTrip,
    testing::Values(RoundTrip{8, TextureDesc::rgba_half, 5, 3, 1, 8}, RoundTrip{8, TextureDesc::rgba_half, 4, 3, 2, 8},
                    RoundTrip{8, TextureDesc::rgba_half, 7, 1, 1, 16}, RoundTrip{3, TextureDesc::rgba_half, 5, 3, 1, 16},
                    RoundTrip{3, TextureDesc::rgba_half, 4, 3, 2, 16}, RoundTrip{3, TextureDesc::rgba_half, 7, 1, 1, 16},
                    RoundTrip{8, TextureDesc::rgba_float, 5, 3, 1, 16}, RoundTrip{8, TextureDesc::rgba_float, 4, 3, 2, 16},
                    RoundTrip{8, TextureDesc::rgba_float, 7, 1, 1, 16}, RoundTrip{8, TextureDesc::rgba_8u, 5, 3, 1, 4},
                    RoundTrip{8, TextureDesc::rgba_8u, 4, 3, 2, 4}, RoundTrip{8, TextureDesc::rgba_8u, 7, 1, 1, 4},
                    RoundTrip{8, TextureDesc::rgba_16u, 5, 3, 1, 8}, RoundTrip{8, TextureDesc::rgba_16u, 4, 3, 2, 8},
                    RoundTrip{8, TextureDesc::rgba_16u, 7, 1, 1, 8}, RoundTrip{8, TextureDesc::rgba_32u, 5, 3, 1, 16},
                    RoundTrip{8, TextureDesc::rgba_32u, 4, 3, 2, 16}, RoundTrip{8, TextureDesc::rgba_32u, 7, 1, 1, 16}));

TEST(Texture, LengthsOfAFullHdFrame) {
  const void* queue = test::make_queue();
  EXPECT_EQ(TextureHolder::Make(queue, desc_of(1920, 1080, 1, TextureDesc::rgba_float))->get_length(), 33'177'600u);
  EXPECT_EQ(TextureHolder::Make(queue, desc_of(1920, 1080, 1, TextureDesc::rgba_half))->get_length(), 16'588'800u);
}

TEST(Texture, HalfFloatsRoundToNearest) {
  const void* queue = test::make_queue();
  std::vector<float> in{1.0f / 3.0f, 65504.0f, 1e6f, -2.5e-8f, 6.0e-8f, 1.0f + 1.0f / 4096.0f, 0.0f, -1.0f};
  // A 2x2 texture reads 16 floats from the pointer, so the eight listed values are padded with
  // zeros.
  in.resize(16);
  const Texture t = TextureHolder::Make(queue, desc_of(2, 2, 1, TextureDesc::rgba_half), in.data());
  std::vector<float> out;
  ASSERT_FALSE(t->get_bytes(out));
  ASSERT_EQ(out.size(), 16u);
  // Between 0.25 and 0.5 half floats are 1/4096 apart, so 1/3 becomes 1365/4096.
  EXPECT_FLOAT_EQ(out[0], 0.333251953125f);
  EXPECT_EQ(out[1], 65504.0f);
  // 65504 is the largest finite half float, so a million overflows to infinity instead of being
  // clamped.
  EXPECT_TRUE(std::isinf(out[2]));
  // The smallest half float is about 5.96e-8. A magnitude of 2.5e-8 is under half of that and goes
  // to zero, while 6.0e-8 below lands on that smallest value. The comparison does not tell -0 from
  // +0.
  EXPECT_EQ(out[3], -0.0f);
  EXPECT_FLOAT_EQ(out[4], 5.9604645e-8f);
  EXPECT_EQ(out[5], 1.0f) << "ties go to even";
  EXPECT_EQ(out[7], -1.0f);
}

TEST(Texture, RecordLayoutSharedWithKernels) {
  const void* queue = test::make_queue();
  // Here get_memory gives a record that the host can read, not the texels. The value argument only
  // supplies the type to read and is overwritten by the copy.
  auto field = [](const Texture& t, std::size_t offset, auto value) {
    std::memcpy(&value, static_cast<const char*>(t->get_memory()) + offset, sizeof value);
    return value;
  };
  const Texture one = TextureHolder::Make(queue, desc_of(9, 1, 1, TextureDesc::rgba_float));
  // The width sits at 24 in every layout. Each further dimension adds 8 bytes after it and pushes
  // the flags back, from 32 to 40 to 48. Kernels read the same bytes, so a moved field has to
  // change on both sides.
  EXPECT_EQ(field(one, 24, std::uint64_t{}), 9u);
  EXPECT_TRUE(field(one, 32, bool{}));

  const Texture two = TextureHolder::Make(queue, desc_of(9, 5, 1, TextureDesc::rgba_half));
  EXPECT_EQ(field(two, 24, std::uint64_t{}), 9u);
  EXPECT_EQ(field(two, 32, std::uint64_t{}), 5u);
  EXPECT_TRUE(field(two, 40, bool{}));
  EXPECT_TRUE(field(two, 41, bool{}));
  // The 64-bit field after the two flags starts at the next multiple of 8, hence 48 here and 56
  // for 3D. It equals the bytes of a texel, 8 for halves and 4 for rgba_8u.
  EXPECT_EQ(field(two, 48, std::uint64_t{}), 8u);
  EXPECT_NE(field(two, 8, std::uint64_t{}), 0u) << "texture object";
  EXPECT_NE(field(two, 16, std::uint64_t{}), 0u) << "surface object";

  const Texture three = TextureHolder::Make(queue, desc_of(4, 3, 2, TextureDesc::rgba_8u));
  EXPECT_EQ(field(three, 40, std::uint64_t{}), 2u);
  EXPECT_TRUE(field(three, 48, bool{}));
  EXPECT_FALSE(field(three, 49, bool{}));
  EXPECT_EQ(field(three, 56, std::uint64_t{}), 4u);
}

TEST(Texture, AllocationFailureIsAMemoryException) {
  const void* queue = test::make_queue();
  // With 0 the very next allocation fails.
  test::fail_allocations_after(0);
  try {
    TextureHolder::Make(queue, desc_of(8, 6, 1, TextureDesc::rgba_half));
    ADD_FAILURE();
  } catch (const texture::memory_exception& e) {
    // The message is matched in pieces because the memory figures between them vary.
    EXPECT_THAT(e.what(), testing::StartsWith("GPU runtime error: texture: 8x6 type: 1 CUDA error at "));
    EXPECT_THAT(e.what(), testing::HasSubstr("has total dedicated memory "));
    EXPECT_THAT(e.what(), testing::EndsWith(
                              " MB is free. \r\nPlease lower Project resolution, turn on Proxy Mode or upgrade your hardware"));
  }
  // The switch belongs to the fixture rather than to this queue; left on, it would make later
  // tests fail to allocate.
  test::fail_allocations_after(-1);
}

TEST(Texture, DestroyingReleasesTheArrayAndLeavesTheContextStackAsItWas) {
  const void* queue = test::make_queue();
  auto free_bytes = [] {
    std::size_t free = 0, total = 0;
    EXPECT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
    return free;
  };
  const std::size_t before = free_bytes();
  auto texture = TextureHolder::Make(queue, desc_of(64, 64, 1, TextureDesc::rgba_float));
  // Float RGBA takes 16 bytes a texel, so the free memory must drop by 65536 bytes.
  EXPECT_EQ(free_bytes(), before - 64 * 64 * 16);
  texture.reset();
  EXPECT_EQ(free_bytes(), before);
  CUcontext context = nullptr;
  // Popping an empty stack reports an invalid context. Had creation or destruction left a context
  // pushed, this call would succeed.
  EXPECT_EQ(cuCtxPopCurrent(&context), CUDA_ERROR_INVALID_CONTEXT);
}

TEST(Texture, DescriptionsIgnoreTheLabel) {
  TextureDesc a = desc_of(4, 4, 1, TextureDesc::rgba_float), b = a;
  b.label = "other";
  EXPECT_EQ(a, b);
  // Unlike the label, the flags take part in the comparison.
  b.mem_flags = 8;
  EXPECT_FALSE(a == b);
}

TEST(Texture, CommandMakesFloatTexturesOfEachDimensionality) {
  const Command command(test::make_queue(), false);
  EXPECT_EQ(command.make_texture(8, 1, 1)->get_type(), TextureDesc::type_1d);
  EXPECT_EQ(command.make_texture(8, 2, 1)->get_type(), TextureDesc::type_2d);
  const auto cube = command.make_texture(4, 4, 4);
  EXPECT_EQ(cube->get_type(), TextureDesc::type_3d);
  EXPECT_EQ(cube->get_pixel_format(), TextureDesc::rgba_float);
  EXPECT_EQ(cube->get_desc().mem_flags, 1);
}

}  // namespace
}  // namespace korvanta
