/*
 * Backs each test picture with one CUDA array that a texture object and a surface object share,
 * and keeps the handles, size and format flags in the record that tests pass to kernels. upload
 * and download convert between float4 and the storage format with the conversions that stored
 * applies to a single pixel, so a test can predict what comes back. ModuleTest creates the context
 * before it loads the module, and launch looks a kernel up by name and runs it in whole blocks.
 */
#include "fixture.h"

#include <cmath>
#include <cstring>

namespace korvanta::module::testing {
namespace {

size_t element_size(Format f) { return f == Format::Float ? 16 : f == Format::Unorm8 ? 4 : 8; }

cudaChannelFormatDesc channel_format(Format f) {
  switch (f) {
    case Format::Float:
      return cudaCreateChannelDesc<float4>();
    case Format::Unorm8:
      return cudaCreateChannelDesc<uchar4>();
    // Half and Unorm16 share this ushort4 layout, so the array cannot tell them apart; the
    // record's half flag does.
    default:
      return cudaCreateChannelDesc<ushort4>();
  }
}

}  // namespace

float4 stored(float4 v, Format f) {
  using namespace cuda::device;
  switch (f) {
    case Format::Float:
      return v;
    case Format::Half:
      return from_half(to_half(v));
    case Format::Unorm16:
      return from_unorm16(to_unorm16(v));
    default:
      return from_unorm8(to_unorm8(v));
  }
}

Texture::Texture(int width, int height, Format format) : format_(format) {
  const cudaChannelFormatDesc desc = channel_format(format);
  // EXPECT, not ASSERT: GoogleTest's ASSERT macros return from the function, which a constructor
  // does not allow.
  EXPECT_EQ(cudaMallocArray(&array_, &desc, width, height, cudaArraySurfaceLoadStore), cudaSuccess);
  cudaResourceDesc resource{};
  resource.resType = cudaResourceTypeArray;
  resource.res.array.array = array_;
  cudaTextureDesc t{};
  t.addressMode[0] = t.addressMode[1] = cudaAddressModeMirror;
  // Element-type reads return 16-bit and 8-bit texels as raw integers, and CUDA filters linearly
  // only when the fetch returns floats.
  t.filterMode = format == Format::Float ? cudaFilterModeLinear : cudaFilterModePoint;
  t.readMode = cudaReadModeElementType;
  t.normalizedCoords = 1;
  EXPECT_EQ(cudaCreateTextureObject(&record_.texture, &resource, &t, nullptr), cudaSuccess);
  EXPECT_EQ(cudaCreateSurfaceObject(&record_.surface, &resource), cudaSuccess);
  record_.width = static_cast<unsigned long long>(width);
  record_.height = static_cast<unsigned long long>(height);
  record_.normalized = true;
  record_.half = format == Format::Half;
  record_.element_size = element_size(format);
}

Texture::~Texture() {
  // The texture and surface objects refer to the array, so they go before it is freed.
  EXPECT_EQ(cuTexObjectDestroy(record_.texture), CUDA_SUCCESS);
  EXPECT_EQ(cuSurfObjectDestroy(record_.surface), CUDA_SUCCESS);
  EXPECT_EQ(cudaFreeArray(array_), cudaSuccess);
}

void Texture::upload(const std::vector<float4>& pixels) {
  using namespace cuda::device;
  ASSERT_EQ(pixels.size(), static_cast<size_t>(width()) * height());
  std::vector<unsigned char> bytes(pixels.size() * record_.element_size);
  for (size_t i = 0; i < pixels.size(); ++i) {
    unsigned char* p = bytes.data() + i * record_.element_size;
    switch (format_) {
      case Format::Float:
        std::memcpy(p, &pixels[i], 16);
        break;
      case Format::Half: {
        const ushort4 h = to_half(pixels[i]);
        std::memcpy(p, &h, 8);
        break;
      }
      case Format::Unorm16: {
        const ushort4 u = to_unorm16(pixels[i]);
        std::memcpy(p, &u, 8);
        break;
      }
      case Format::Unorm8: {
        const uchar4 u = to_unorm8(pixels[i]);
        std::memcpy(p, &u, 4);
        break;
      }
    }
  }
  const size_t row = width() * record_.element_size;
  ASSERT_EQ(cudaMemcpy2DToArrayAsync(array_, 0, 0, bytes.data(), row, row, height(), cudaMemcpyHostToDevice, nullptr),
            cudaSuccess);
}

std::vector<float4> Texture::download() const {
  using namespace cuda::device;
  const size_t row = width() * record_.element_size;
  std::vector<unsigned char> bytes(row * height());
  EXPECT_EQ(cudaMemcpy2DFromArrayAsync(bytes.data(), row, array_, 0, 0, row, height(), cudaMemcpyDeviceToHost, nullptr),
            cudaSuccess);
  std::vector<float4> pixels(static_cast<size_t>(width()) * height());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const unsigned char* p = bytes.data() + i * record_.element_size;
    switch (format_) {
      case Format::Float:
        std::memcpy(&pixels[i], p, 16);
        break;
      case Format::Half:
      case Format::Unorm16: {
        ushort4 u;
        std::memcpy(&u, p, 8);
        pixels[i] = format_ == Format::Half ? from_half(u) : from_unorm16(u);
        break;
      }
      case Format::Unorm8: {
        uchar4 u;
        std::memcpy(&u, p, 4);
        pixels[i] = from_unorm8(u);
        break;
      }
    }
  }
  return pixels;
}

void ModuleTest::SetUp() {
  // Starts each test from the default configuration, so a shuffle_blocks setting left by an
  // earlier test does not carry over.
  cuda_host::configure(cuda_host::default_config());
  ASSERT_EQ(cuCtxCreate(&context_, 0, 0), CUDA_SUCCESS);
  ASSERT_EQ(cuModuleLoad(&module_, KORVANTA_MODULE_PATH), CUDA_SUCCESS);
}

void ModuleTest::TearDown() { EXPECT_EQ(cuCtxDestroy(context_), CUDA_SUCCESS); }

CUfunction ModuleTest::function(const char* name) {
  CUfunction f = nullptr;
  EXPECT_EQ(cuModuleGetFunction(&f, module_, name), CUDA_SUCCESS) << name;
  return f;
}

CUresult ModuleTest::launch(const char* name, std::vector<void*> params, int width, int height) {
  const unsigned b = 16;
  // Puts null in the slot after the last given argument, so a call with too few arguments meets a
  // null pointer there. params is a copy, so the caller's list stays as it was.
  params.push_back(nullptr);
  // Rounds up to whole blocks: a width of 37 gives (37 + 15) / 16 = 3 blocks, or 48 columns, so
  // the launch also covers positions outside the picture.
  return cuLaunchKernel(function(name), (width + b - 1) / b, (height + b - 1) / b, 1, b, b, 1, 0, nullptr,
                        params.data(), nullptr);
}

// The pattern repeats every 64 pixels each way and w is 1 everywhere; pixel (3, 2) holds (3/64,
// 2/64, 9/64, 1).
std::vector<float4> test_image(int width, int height) {
  std::vector<float4> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Multiples of 1/64 below 1 are exact in every format but 8-bit.
      pixels[y * width + x] = make_float4((x % 64) / 64.0f, (y % 64) / 64.0f, ((x + 3 * y) % 64) / 64.0f, 1.0f);
    }
  }
  return pixels;
}

}  // namespace korvanta::module::testing
