#pragma once
// The one CUDA header of the GPU back end: the real toolkit's driver and runtime APIs when the build
// uses the CUDA toolkit, otherwise the CPU stand-in that declares the same names.

#if KORVANTA_CUDA_TOOLKIT
#include <cuda.h>
#include <cuda_runtime.h>

#if CUDA_VERSION >= 13000
// CUDA 13 added a parameter record to context creation (cuCtxCreate names cuCtxCreate_v4); the
// three-argument form of earlier versions creates a context without one.
inline CUresult cuCtxCreate_v4(CUcontext* context, unsigned int flags, CUdevice device) {
  return cuCtxCreate_v4(context, nullptr, flags, device);
}
#endif

#else
#include <korvanta/cuda_host/api.h>
#endif
