#pragma once
// Shared set-up of the GPU layer's tests: stand-in devices, borrowed queues and the recording module.

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/device_cache.h>
#include <korvanta/gpu/texture_holder.h>

#include "recording.h"

namespace korvanta::test {

/// A device of the stand-in with `blocks` resident blocks per multiprocessor.
inline cudaDeviceProp device(int major = 8, int multiprocessors = 4, int blocks = 16) {
  cudaDeviceProp p = cuda_host::default_device();
  p.major = major;
  p.multiProcessorCount = multiprocessors;
  p.maxBlocksPerMultiProcessor = blocks;
  return p;
}

/// Configures the stand-in and makes a device cache over it. Caches live to the end of the process:
/// the layer's per-queue records outlive any one cache, and a stream address must not come back.
inline gpu_device_cache& make_cache(std::vector<cudaDeviceProp> devices, long fail_allocation_after = -1) {
  cuda_host::Config config = cuda_host::default_config();
  config.devices = std::move(devices);
  config.workers = 2;
  config.fail_allocation_after = fail_allocation_after;
  cuda_host::configure(config);
  static std::vector<std::unique_ptr<gpu_device_cache>> caches;
  caches.push_back(std::make_unique<gpu_device_cache>());
  return *caches.back();
}

/// A queue of a fresh cache over one device.
inline const void* make_queue(int major = 8, int blocks = 16) {
  return make_cache({device(major, 4, blocks)}).get_default_command_queue();
}

/// Sets the allocation countdown of the stand-in, keeping its devices.
inline void fail_allocations_after(long count) {
  cuda_host::Config config = cuda_host::current_config();
  config.fail_allocation_after = count;
  cuda_host::configure(config);
}

/// An encoder of no back end: the device-neutral defaults over overridable raw bytes.
struct BytesEncoder : CommandEncoder {
  std::size_t get_block_max_size() const override { return 256; }
  void set(const void*, std::size_t, int) override {}
  void set(const std::shared_ptr<MemoryHolder>&, int) override {}
  void set(const std::shared_ptr<TextureHolder>&, int) override {}
  using CommandEncoder::set;
};

/// The index of texel i of n under mirror addressing, the edge texel repeated.
inline int mirror(int i, int n) {
  while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
  return i;
}

/// An RGBA float image in host memory.
struct Image {
  std::size_t width, height;
  std::vector<float> values;  // RGBA
  float at(std::size_t x, std::size_t y, std::size_t c) const { return values[4 * (y * width + x) + c]; }
  float& at(std::size_t x, std::size_t y, std::size_t c) { return values[4 * (y * width + x) + c]; }
};

inline TextureDesc desc_of(std::size_t w, std::size_t h, TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
  TextureDesc desc;
  desc.width = w;
  desc.height = h;
  desc.pixel_format = format;
  return desc;
}

inline Image read(const std::shared_ptr<TextureHolder>& t) {
  Image image{t->get_width(), t->get_height(), {}};
  EXPECT_FALSE(t->get_bytes(image.values));
  return image;
}

inline std::shared_ptr<TextureHolder> upload(const void* queue, const Image& image,
                                             TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
  return TextureHolder::Make(queue, desc_of(image.width, image.height, format), image.values.data());
}


/// A test on a fresh queue over one stand-in device, with the launch record emptied.
class QueueTest : public testing::Test {
 protected:
  void SetUp() override {
    queue = make_queue();
    take_launches();
  }
  const void* queue = nullptr;
};

/// A `QueueTest` whose launches run in shuffled block order.
class ShuffledQueueTest : public QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    shuffle_blocks(true);
  }
  void TearDown() override { shuffle_blocks(false); }
};

}  // namespace korvanta::test
