#pragma once
// Runs kernels of the built module on textures made the way the GPU layer makes them: a CUDA array
// with surface load/store, a texture object with mirror addressing and normalized coordinates
// (linear filtering for float texels, point filtering for half floats and integers), and the kernel
// record that points at both.

#include <gtest/gtest.h>

#include <vector>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/kernels/cuda/texture.h>

namespace korvanta::module::testing {

enum class Format { Float, Half, Unorm16, Unorm8 };

inline const char* name(Format f) {
  switch (f) {
    case Format::Float:
      return "float";
    case Format::Half:
      return "half";
    case Format::Unorm16:
      return "unorm16";
    default:
      return "unorm8";
  }
}

/// A pixel as it comes back from storage in the format: what a kernel reading it sees.
float4 stored(float4 v, Format f);

class Texture {
 public:
  Texture(int width, int height, Format format);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  void upload(const std::vector<float4>& pixels);
  std::vector<float4> download() const;

  int width() const { return static_cast<int>(record_.width); }
  int height() const { return static_cast<int>(record_.height); }
  cuda::device::Texture2DRecord* record() { return &record_; }

 private:
  Format format_;
  cudaArray_t array_ = nullptr;
  cuda::device::Texture2DRecord record_{};
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CUfunction function(const char* name);

  /// Launches over width x height with the layer's launch shape (16 x 16 blocks). `params` lists
  /// one pointer per argument.
  CUresult launch(const char* name, std::vector<void*> params, int width, int height);

  CUcontext context_ = nullptr;
  CUmodule module_ = nullptr;
};

/// A test image with distinct, half-representable values in every channel.
std::vector<float4> test_image(int width, int height);

}  // namespace korvanta::module::testing
