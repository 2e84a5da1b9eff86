#pragma once
// Shared set-up of the effect kernels' tests: a stand-in device, a queue, textures filled from
// pixels, and an encoder that keeps what a kernel's setup encodes.

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/device_cache.h>
#include <korvanta/gpu/texture_holder.h>

namespace korvanta::test {

struct Pixel {
  float r, g, b, a;
};

/// A queue of a fresh device cache over one stand-in device. Caches live to the end of the
/// process: a stream address must not come back while the layer's per-queue records hold it.
/// With `shuffle_blocks` the stand-in runs blocks in a random order, as a GPU may.
inline const void* make_queue(int major = 8, bool shuffle_blocks = false) {
  cuda_host::Config config = cuda_host::default_config();
  config.devices.front().major = major;
  config.shuffle_blocks = shuffle_blocks;
  config.workers = 2;
  cuda_host::configure(config);
  static std::vector<std::unique_ptr<gpu_device_cache>> caches;
  caches.push_back(std::make_unique<gpu_device_cache>());
  return caches.back()->get_default_command_queue();
}

/// A float RGBA 2-D texture of the pixels.
inline std::shared_ptr<TextureHolder> make_texture(const void* queue, std::size_t width, std::size_t height,
                                                   const std::vector<Pixel>& pixels = {},
                                                   TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.pixel_format = format;
  return desc.make(queue, pixels.empty() ? nullptr : pixels.data());
}

inline std::vector<Pixel> flat(std::size_t width, std::size_t height, Pixel p) {
  return std::vector<Pixel>(width * height, p);
}

inline std::vector<Pixel> read(const std::shared_ptr<TextureHolder>& texture) {
  std::vector<float> bytes;
  EXPECT_EQ(texture->get_bytes(bytes).code.value(), 0);
  std::vector<Pixel> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Pixel));
  return out;
}

/// Keeps every argument a setup encodes: raw bytes by index, textures by index.
struct RecordingEncoder : CommandEncoder {
  std::size_t get_block_max_size() const override { return 256; }
  void set(const void* bytes, std::size_t count, int index) override {
    const auto* p = static_cast<const unsigned char*>(bytes);
    values[index] = std::vector<unsigned char>(p, p + count);
  }
  void set(const std::shared_ptr<MemoryHolder>&, int index) override { values[index] = {}; }
  void set(const std::shared_ptr<TextureHolder>& texture, int index) override { textures[index] = texture; }
  using CommandEncoder::set;

  template <class T>
  T get(int index) const {
    const auto& v = values.at(index);
    EXPECT_EQ(v.size(), sizeof(T)) << "argument " << index;
    T out{};
    std::memcpy(&out, v.data(), std::min(v.size(), sizeof(T)));
    return out;
  }
  std::size_t count() const { return values.size() + textures.size(); }

  std::map<int, std::vector<unsigned char>> values;
  std::map<int, std::shared_ptr<TextureHolder>> textures;
};

}  // namespace korvanta::test
