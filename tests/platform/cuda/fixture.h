/*
 * Gives the tests their setup and cleanup, and wraps arrays in texture or surface objects. SetUp()
 * and later start() calls take the same path: destroy the held context, apply the configuration,
 * create a context on device 0. TearDown() destroys the context and restores the default
 * configuration. The caller destroys the objects the helpers return.
 */
#pragma once
// A fresh stand-in configuration and a current context for each test.

#include <gtest/gtest.h>

#include <korvanta/cuda_host/configure.h>

namespace korvanta::cuda_host::testing {

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override { start(default_config()); }

  void start(const Config& config) {
    // Without this, cuCtxCreate below would overwrite the only handle to the earlier context and
    // leave it alive.
    if (context_ != nullptr) {
      ASSERT_EQ(cuCtxDestroy(context_), CUDA_SUCCESS);
      context_ = nullptr;
    }
    configure(config);
    ASSERT_EQ(cuCtxCreate(&context_, 0, 0), CUDA_SUCCESS);
  }

  void TearDown() override {
    if (context_ != nullptr) {
      EXPECT_EQ(cuCtxDestroy(context_), CUDA_SUCCESS);
    }
    configure(default_config());
  }

  CUcontext context_ = nullptr;
};

inline cudaResourceDesc array_resource(cudaArray_t array) {
  cudaResourceDesc resource{};
  resource.resType = cudaResourceTypeArray;
  resource.res.array.array = array;
  return resource;
}

/// A texture object over a whole array: one address mode on every dimension, element-type reads.
inline cudaTextureObject_t texture_object(cudaArray_t array, cudaTextureAddressMode mode, cudaTextureFilterMode filter,
                                          bool normalized, float border = 0.0f) {
  const cudaResourceDesc resource = array_resource(array);
  cudaTextureDesc t{};
  t.addressMode[0] = t.addressMode[1] = t.addressMode[2] = mode;
  t.filterMode = filter;
  t.readMode = cudaReadModeElementType;
  t.normalizedCoords = normalized;
  // Only the first channel gets the border value; the others stay 0 from the initialisation.
  t.borderColor[0] = border;
  cudaTextureObject_t object = 0;
  EXPECT_EQ(cudaCreateTextureObject(&object, &resource, &t, nullptr), cudaSuccess);
  return object;
}

inline cudaSurfaceObject_t surface_object(cudaArray_t array) {
  const cudaResourceDesc resource = array_resource(array);
  cudaSurfaceObject_t object = 0;
  EXPECT_EQ(cudaCreateSurfaceObject(&object, &resource), cudaSuccess);
  return object;
}

}  // namespace korvanta::cuda_host::testing
