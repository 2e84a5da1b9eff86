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

#include "recording_module.h"

namespace korvanta::test {

inline const std::string recording_module = KORVANTA_RECORDING_MODULE;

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

/// The texture object of a texture, as the recording module records a texture parameter.
inline std::uint64_t texture_object(const std::shared_ptr<TextureHolder>& t) {
  std::uint64_t object;
  std::memcpy(&object, static_cast<const char*>(t->get_memory()) + 8, sizeof object);
  return object;
}

/// The first eight bytes of a recorded parameter: a texture object or a device address.
inline std::uint64_t recorded_object(const std::vector<unsigned char>& param) {
  std::uint64_t object;
  std::memcpy(&object, param.data(), sizeof object);
  return object;
}

/// A recorded 4-byte parameter.
template <class T>
T recorded(const std::vector<unsigned char>& param) {
  static_assert(sizeof(T) == 4);
  EXPECT_EQ(param.size(), 4u);
  T value{};
  std::memcpy(&value, param.data(), std::min(param.size(), sizeof value));
  return value;
}

/// The launches the recording module has seen, cleared by `take`.
inline std::vector<RecordedLaunch> take_launches() {
  void* handle = dlopen(recording_module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return {};
  using Log = std::vector<RecordedLaunch>* (*)();
  auto log = reinterpret_cast<Log>(dlsym(handle, "recorded_launches"));
  std::vector<RecordedLaunch> launches = std::move(*log());
  log()->clear();
  dlclose(handle);
  return launches;
}

}  // namespace korvanta::test
