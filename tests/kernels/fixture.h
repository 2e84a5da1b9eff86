#pragma once
// Shared set-up of the effect kernels' tests: a queue of the stand-in, textures made from host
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

using Texture = std::shared_ptr<TextureHolder>;

/// A queue of a fresh device cache over one device. Caches live to the end of the process, since
/// the layer's per-queue records outlive any one cache.
inline const void* make_queue(int major = 8, unsigned workers = 2) {
  cuda_host::Config config = cuda_host::default_config();
  config.devices.front().major = major;
  config.workers = workers;
  cuda_host::configure(config);
  static std::vector<std::unique_ptr<gpu_device_cache>> caches;
  caches.push_back(std::make_unique<gpu_device_cache>());
  return caches.back()->get_default_command_queue();
}

/// RGBA floats, row after row.
struct Image {
  std::size_t width = 0, height = 0;
  std::vector<float> values;
  float* at(std::size_t x, std::size_t y) { return &values[4 * (y * width + x)]; }
  const float* at(std::size_t x, std::size_t y) const { return &values[4 * (y * width + x)]; }
};

inline Image blank(std::size_t width, std::size_t height) { return {width, height, std::vector<float>(width * height * 4)}; }

inline TextureDesc desc_of(std::size_t width, std::size_t height, TextureDesc::PixelFormat format) {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.pixel_format = format;
  return desc;
}

inline Texture upload(const void* queue, const Image& image, TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
  return TextureHolder::Make(queue, desc_of(image.width, image.height, format), image.values.data());
}

inline Texture make_texture(const void* queue, std::size_t width, std::size_t height,
                            TextureDesc::PixelFormat format = TextureDesc::rgba_float) {
  return TextureHolder::Make(queue, desc_of(width, height, format));
}

inline Image download(const Texture& texture) {
  Image image{texture->get_width(), texture->get_height(), {}};
  EXPECT_FALSE(texture->get_bytes(image.values));
  return image;
}

/// Keeps the bytes and textures of every argument a kernel encodes.
struct RecordingEncoder : CommandEncoder {
  std::map<int, std::vector<unsigned char>> bytes;
  std::map<int, Texture> textures;

  std::size_t get_block_max_size() const override { return 256; }
  void set(const void* data, std::size_t count, int index) override {
    const auto* p = static_cast<const unsigned char*>(data);
    bytes[index].assign(p, p + count);
  }
  void set(const std::shared_ptr<MemoryHolder>&, int) override {}
  void set(const Texture& texture, int index) override { textures[index] = texture; }
  using CommandEncoder::set;

  template <class T>
  T value(int index) const {
    T out{};
    const std::vector<unsigned char>& b = bytes.at(index);
    EXPECT_EQ(b.size(), sizeof out) << "argument " << index;
    std::memcpy(&out, b.data(), std::min(b.size(), sizeof out));
    return out;
  }
};

}  // namespace korvanta::test
